#include "tests/norvpatch/Support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include "tests/support/Watchdog.h"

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

namespace {
bool ShowsReport(QWidget* w) {
    auto* report = w->findChild<QWidget*>("failureReport");
    return report && report->window() == w && report->isVisible();
}

bool IsLibraryWindow(QWidget* w) {
    return w->isVisible() && w->objectName().startsWith(QLatin1String("NorvPatch"));
}

double SecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
} // namespace

std::string OpenWindows() {
    std::string names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != AttendedWindow())
            names += (names.empty() ? "" : ", ") + w->objectName().toStdString() +
                     (ShowsReport(w) ? " (showing a failure report)" : "");
    return names.empty() ? "none" : names;
}

void EndWindow(QWidget* window) {
    if (ShowsReport(window) && Click(window, "closeButton"))
        return;
    if (Click(window, "cancelButton"))
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
}

namespace {
// The scripts alive now: while one still has steps to take, its own deadline decides, and its
// failure names the window it waits for rather than the one that happens to be open.
std::vector<const UserScript*>& LiveScripts() {
    static std::vector<const UserScript*> scripts;
    return scripts;
}

bool AScriptWaits() {
    return std::any_of(LiveScripts().begin(), LiveScripts().end(),
                       [](const UserScript* s) { return !s->Done(); });
}
} // namespace

UserScript::UserScript() : m_since(std::chrono::steady_clock::now()) {
    LiveScripts().push_back(this);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(10);
}

UserScript::~UserScript() {
    m_timer.stop();
    std::erase(LiveScripts(), this);
    Watchdog::SetWaitingFor("");
}

UserScript& UserScript::Then(const char* windowName, Action action) {
    m_steps.push_back({windowName, std::move(action)});
    Waiting();
    return *this;
}

UserScript& UserScript::ThenReport(const char* windowName, Action action) {
    m_steps.push_back({windowName, std::move(action), true});
    Waiting();
    return *this;
}

void UserScript::Waiting() {
    if (m_steps.empty())
        Watchdog::SetWaitingFor("");
    else
        Watchdog::SetWaitingFor("the window " + m_steps.front().window +
                                (m_steps.front().report ? " to show a failure report" : ""));
}

void UserScript::Poll() {
    if (m_busy || m_steps.empty())
        return;
    QWidget* w = FindWindow(m_steps.front().window.c_str());
    if (!w || (m_steps.front().report && !ShowsReport(w))) {
        if (SecondsSince(m_since) < kWaitSeconds)
            return;
        ADD_FAILURE() << "waited " << kWaitSeconds << " s for the window " << m_steps.front().window
                      << (m_steps.front().report ? " to show a failure report" : "")
                      << "; open: " << OpenWindows();
        m_steps.clear();
        Waiting();
        for (QWidget* open : QApplication::topLevelWidgets())
            if (IsLibraryWindow(open))
                EndWindow(open);
        return;
    }
    // Run from a fresh event: the polling timer does not fire again while its own slot is
    // still inside a modal window that an action opened. A window that went away meanwhile (a
    // short step's progress window on a loaded machine) leaves its step waiting for the next.
    m_busy = true;
    QTimer::singleShot(0, &m_timer, [this, w = QPointer<QWidget>(w)] {
        m_busy = false;
        if (!w || !w->isVisible())
            return;
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        m_since = std::chrono::steady_clock::now();
        Waiting();
        step.action(w);
    });
}

WindowGuard::WindowGuard() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(50);
}

WindowGuard::~WindowGuard() {
    m_timer.stop();
}

void WindowGuard::Poll() {
    std::erase_if(m_open, [](const Open& o) { return !o.window || !IsLibraryWindow(o.window); });
    if (AScriptWaits()) {
        m_open.clear(); // counted afresh once the script is done
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!IsLibraryWindow(w))
            continue;
        auto open = std::find_if(m_open.begin(), m_open.end(),
                                 [w](const Open& o) { return o.window == w; });
        if (open == m_open.end()) {
            m_open.push_back({w, std::chrono::steady_clock::now()});
            continue;
        }
        if (SecondsSince(open->since) < kWaitSeconds)
            continue;
        ADD_FAILURE() << "the window " << w->objectName().toStdString() << " stayed open for "
                      << kWaitSeconds << " s"
                      << (ShowsReport(w) ? ", showing a failure report nobody closed"
                                         : ", and nobody answered it or its work never ended")
                      << "; it is closed now";
        open->since = std::chrono::steady_clock::now(); // tried again if closing is not enough
        QTimer::singleShot(0, w, [w = QPointer<QWidget>(w)] {
            if (w)
                EndWindow(w);
        });
    }
}

} // namespace testing_support
