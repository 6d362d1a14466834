// How transfers reach the network. The settings live in the process's memory only, for as
// long as the library is loaded; nothing here is ever written to disk or logged in full.
#pragma once

#include <string>

namespace norvpatch {

struct ProxySettings {
    enum class Mode { None, System, Manual };
    Mode mode = Mode::System; // http_proxy, https_proxy, all_proxy and no_proxy
    std::string host;
    int port = 8080;
    std::string user;

    ProxySettings() = default;
    ProxySettings(const ProxySettings& other);
    ProxySettings& operator=(const ProxySettings& other);
    ~ProxySettings();

    const std::string& Password() const { return m_password; }
    // Replaces the password, overwriting the old one's bytes first.
    void SetPassword(std::string password);

    // For the log: the mode, host, port and user; a password only as "***".
    std::string Describe() const;

private:
    std::string m_password;
};

} // namespace norvpatch
