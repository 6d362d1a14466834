#include "norvpatch/ProxyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdlib>

#include "norvpatch/IniText.h"
#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
constexpr const char* kSection = "proxy";

struct ModeName {
    ProxySettings::Mode mode;
    const char* name;
};
constexpr ModeName kModes[] = {
    {ProxySettings::Mode::None, "none"},
    {ProxySettings::Mode::System, "system"},
    {ProxySettings::Mode::Manual, "manual"},
};

// A line-based file must not let a value start a line of its own.
std::string OneLine(const std::string& value) {
    std::string out;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    return out;
}
} // namespace

std::string ProxyFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative value.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + "/.config";
    return (base + "/norvpatch/proxy.ini").toStdString();
}

ProxySettings LoadProxy() {
    ProxySettings proxy;
    QFile file(QString::fromStdString(ProxyFilePath()));
    if (!file.open(QIODevice::ReadOnly))
        return proxy;
    const QByteArray text = file.read(64 * 1024);
    for (const IniSection& s : ParseIni(text.toStdString())) {
        if (s.name != kSection)
            continue;
        const std::string mode = s.Get("mode").value_or("");
        for (const ModeName& m : kModes)
            if (mode == m.name)
                proxy.mode = m.mode;
        proxy.host = s.Get("host").value_or("");
        bool ok = false;
        const int port = QString::fromStdString(s.Get("port").value_or("")).toInt(&ok);
        if (ok && port >= 1 && port <= 65535)
            proxy.port = port;
        proxy.user = s.Get("user").value_or("");
    }
    Log("proxy settings read from " + Quoted(ProxyFilePath()) + ": " + proxy.Describe());
    return proxy;
}

bool SaveProxy(const ProxySettings& proxy) {
    const QString path = QString::fromStdString(ProxyFilePath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::string mode;
    for (const ModeName& m : kModes)
        if (proxy.mode == m.mode)
            mode = m.name;
    const std::string text = "; The patch library's proxy choice. The password is never stored.\n"
                             "[proxy]\nmode=" +
                             mode + "\nhost=" + OneLine(proxy.host) +
                             "\nport=" + std::to_string(proxy.port) +
                             "\nuser=" + OneLine(proxy.user) + "\n";
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.write(text.data(), qint64(text.size())) == qint64(text.size()) &&
                       file.commit();
    Log(std::string(saved ? "proxy settings saved to " : "cannot save the proxy settings to ") +
        Quoted(path.toStdString()));
    return saved;
}

} // namespace norvpatch
