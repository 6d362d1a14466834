#include "tests/norvpatch/Support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <cstdio>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

namespace testing_support {

int g_helpCalls = 0;

std::int32_t CountingHelp() {
    ++g_helpCalls;
    return 1;
}

QWidget* AttendedWindow() {
    static QWidget* window = [] {
        auto* w = new QWidget;
        w->setObjectName("DriverWindow");
        w->resize(200, 100);
        w->show();
        return w;
    }();
    return window;
}

void Configure(const LibraryConfig& s) {
    NR_SetParentWindow(reinterpret_cast<HWND>(s.parent));
    NR_SetProductName(s.product.c_str());
    NR_SetDisplayName(s.displayName.c_str());
    NR_SetPatchFolder(s.patchFolder.c_str());
    NR_SetCurrentVersion(s.currentVersion.c_str());
    NR_ClearDirectoryServers();
    for (const std::string& server : s.servers)
        NR_AddDirectoryServer(server.c_str());
    NR_SetSelectDlgImageFile(s.selectImage.c_str());
    NR_SetSelectDlgHelpCallback(s.selectHelp);
    NR_SetProxyDlgImageFile(s.proxyImage.c_str());
    NR_SetProxyDlgHelpCallback(s.proxyHelp);
    NR_SetDownloadDlgImageFile(s.downloadImage.c_str());
    NR_SetDownloadDlgHelpCallback(s.downloadHelp);
}

std::string PatchFile() {
    char buffer[NR_PATCH_FILE_BUFFER];
    NR_GetPatchFile(buffer, NR_PATCH_FILE_BUFFER);
    return buffer;
}

std::string Sha256Hex(const std::string& data) {
    return QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string CatalogueSection(const std::string& product, const std::string& version,
                             const std::string& file, const std::string& body) {
    return "[" + product + "]\nversion=" + version + "\nfile=" + file +
           "\nsize=" + std::to_string(body.size()) + "\nsha256=" + Sha256Hex(body) + "\n";
}

namespace {
std::string Sign(EVP_PKEY* key, const std::string& message) {
    unsigned char sig[64];
    size_t n = sizeof sig;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<const char*>(sig), qsizetype(n)).toBase64().toStdString();
}
} // namespace

std::string SignWithTrustedKey(const std::string& message) {
    FILE* f = std::fopen(NORVPATCH_BUILD_SIGNING_KEY, "r");
    if (!f)
        return "";
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    const std::string sig = key ? Sign(key, message) : "";
    EVP_PKEY_free(key);
    return sig;
}

std::string SignWithUntrustedKey(const std::string& message) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    const std::string sig = Sign(key, message);
    EVP_PKEY_free(key);
    return sig;
}

namespace {
EVP_PKEY* TrustedKey() {
    FILE* f = std::fopen(NORVPATCH_BUILD_SIGNING_KEY, "r");
    if (!f)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return key;
}

std::string IdOf(EVP_PKEY* key) {
    unsigned char raw[32];
    size_t n = sizeof raw;
    if (!key || EVP_PKEY_get_raw_public_key(key, raw, &n) != 1)
        return "";
    return QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(raw), qsizetype(n)),
                                    QCryptographicHash::Sha256)
        .left(8)
        .toHex()
        .toStdString();
}
} // namespace

std::string SignCatalogue(const std::string& catalogue, const Statement& st) {
    EVP_PKEY* trusted = TrustedKey();
    EVP_PKEY* key = st.trusted ? trusted : EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    const std::string id = IdOf(st.keyIdOfTrustedKey ? trusted : key);
    const std::string expires =
        QDateTime::currentDateTimeUtc().addSecs(st.expiresIn).toString(Qt::ISODate).toStdString();
    const std::string text = "norvpatch-catalogue-signature 1\nkey=" + id +
                             "\nserial=" + std::to_string(st.serial) + "\nexpires=" + expires +
                             "\nsha256=" + Sha256Hex(catalogue) + "\n";
    const std::string signature = key ? Sign(key, text) : "";
    if (key != trusted)
        EVP_PKEY_free(key);
    EVP_PKEY_free(trusted);
    return signature.empty() || id.empty() ? "" : text + "signature=" + signature + "\n";
}

void WriteFile(const std::string& path, const std::string& content) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content.data(), qint64(content.size()));
}

std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(folder))
                                .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        names.push_back(n.toStdString());
    return names;
}

QWidget* FindWindow(const char* objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(objectName))
            return w;
    return nullptr;
}

bool Click(QWidget* window, const char* buttonName) {
    auto* button = window ? window->findChild<QAbstractButton*>(buttonName) : nullptr;
    if (!button)
        return false;
    button->click();
    return true;
}

StandardErrorCapture::StandardErrorCapture() {
    char name[] = "/tmp/norvpatch-stderr-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return;
    m_path = name;
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
}

StandardErrorCapture::~StandardErrorCapture() {
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    unlink(m_path.c_str());
}

std::string StandardErrorCapture::Text() const {
    std::fflush(stderr);
    return m_path.empty() ? std::string() : ReadFile(m_path);
}

ReportReader::Seen ReadReport(QWidget* window) {
    ReportReader::Seen seen;
    seen.window = window->objectName().toStdString();
    if (auto* headline = window->findChild<QLabel*>("reportHeadline"))
        seen.headline = headline->text().toStdString();
    if (auto* list = window->findChild<QListWidget*>("reasonList"))
        for (int i = 0; i < list->count(); ++i)
            seen.lines.push_back(list->item(i)->text().toStdString());
    if (auto* details = window->findChild<QPlainTextEdit*>("detailsView"))
        seen.details = details->toPlainText().toStdString();
    return seen;
}

ReportReader::ReportReader() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(10);
}

ReportReader::~ReportReader() {
    m_timer.stop();
}

std::vector<std::string> ReportReader::Lines() const {
    std::vector<std::string> lines;
    for (const Seen& s : m_seen)
        lines.insert(lines.end(), s.lines.begin(), s.lines.end());
    return lines;
}

void ReportReader::Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QWidget* report = w->isVisible() ? w->findChild<QWidget*>("failureReport") : nullptr;
        // A dialog's report is also a (grand)child of the window that owns the dialog.
        if (!report || report->window() != w || !report->isVisible() ||
            report->property("read").toBool())
            continue;
        report->setProperty("read", true);
        m_seen.push_back(ReadReport(w));
        // Clicked from an event of its own: the report's loop may not have started yet.
        QTimer::singleShot(0, w, [w = QPointer<QWidget>(w)] {
            if (w)
                Click(w, "closeButton");
        });
    }
}

UserScript::UserScript() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(10);
}

UserScript::~UserScript() {
    m_timer.stop();
}

UserScript& UserScript::Then(const char* windowName, Action action) {
    m_steps.push_back({windowName, std::move(action)});
    return *this;
}

UserScript& UserScript::ThenReport(const char* windowName, Action action) {
    m_steps.push_back({windowName, std::move(action), true});
    return *this;
}

void UserScript::Poll() {
    if (m_busy || m_steps.empty())
        return;
    QWidget* w = FindWindow(m_steps.front().window.c_str());
    if (!w)
        return;
    if (m_steps.front().report) {
        auto* report = w->findChild<QWidget*>("failureReport");
        if (!report || !report->isVisible())
            return;
    }
    // Run from a fresh event: the polling timer does not fire again while its own slot is
    // still inside a modal window that an action opened.
    m_busy = true;
    QTimer::singleShot(0, w, [this, w = QPointer<QWidget>(w)] {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        m_busy = false;
        if (w)
            step.action(w);
    });
}

} // namespace testing_support
