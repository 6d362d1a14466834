#include "norvpatch/ProxyStore.h"

#include <algorithm>
#include <optional>
#include <string_view>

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
// A port as a person may have written it: blanks around it and a '+' allowed.
std::optional<int> PortNumber(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
    if (text[0] == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = std::min(port * 10 + (c - '0'), 65536); // leading zeros allowed, any number of them
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}
} // namespace

std::string ProxyFilePath() {
    return UserBaseFolder(UserFolder::Config) + "/norvpatch/proxy.ini";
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
        if (const auto port = PortNumber(s.Get("port").value_or("")))
            proxy.port = *port;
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
