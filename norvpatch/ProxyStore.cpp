#include "norvpatch/ProxyStore.h"

#include <QString>

#include "norvpatch/IniText.h"
#include "norvpatch/LocalFile.h"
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
    return UserBaseFolder("XDG_CONFIG_HOME", ".config") + "/norvpatch/proxy.ini";
}

ProxySettings LoadProxy() {
    ProxySettings proxy;
    const std::string path = ProxyFilePath();
    const LocalRead file = ReadRegularFile(path, kProxyFileLimit);
    if (!file.ok) {
        if (!file.missing)
            Log("proxy settings not read from " + Quoted(path) + ": " + file.error +
                "; the defaults are used");
        return proxy;
    }
    for (const IniSection& s : ParseIni(file.text)) {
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
    Log("proxy settings read from " + Quoted(path) + ": " + proxy.Describe());
    return proxy;
}

std::string SaveProxy(const ProxySettings& proxy) {
    const std::string path = ProxyFilePath();
    std::string mode;
    for (const ModeName& m : kModes)
        if (proxy.mode == m.mode)
            mode = m.name;
    const std::string text = "; The patch library's proxy choice. The password is never stored.\n"
                             "[proxy]\nmode=" +
                             mode + "\nhost=" + OneLine(proxy.host) +
                             "\nport=" + std::to_string(proxy.port) +
                             "\nuser=" + OneLine(proxy.user) + "\n";
    std::string failure;
    WriteFileAtomically(path, text, failure);
    Log(failure.empty() ? "proxy settings saved to " + Quoted(path)
                        : "proxy settings not saved: " + failure);
    return failure;
}

} // namespace norvpatch
