#include "norvpatch/Proxy.h"

#include "norvpatch/Crypto.h"
#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
void Wipe(std::string& s) {
    if (!s.empty())
        WipeBytes(s.data(), s.size());
    s.clear();
}
} // namespace

ProxySettings::ProxySettings(const ProxySettings& other)
    : mode(other.mode), host(other.host), port(other.port), user(other.user),
      m_password(other.m_password) {}

ProxySettings& ProxySettings::operator=(const ProxySettings& other) {
    if (this != &other) {
        mode = other.mode;
        host = other.host;
        port = other.port;
        user = other.user;
        SetPassword(other.m_password);
    }
    return *this;
}

ProxySettings::~ProxySettings() {
    Wipe(m_password);
}

void ProxySettings::SetPassword(std::string password) {
    Wipe(m_password);
    m_password = password; // a copy, so that the argument's own bytes can be wiped too
    Wipe(password);
}

std::string ProxySettings::Describe() const {
    switch (mode) {
    case Mode::None:
        return "proxy=none";
    case Mode::System:
        return "proxy=system";
    case Mode::Manual:
        break;
    }
    return "proxy=" + Quoted(host) + " port=" + std::to_string(port) + " user=" + Quoted(user) +
           " password=" + (m_password.empty() ? "\"\"" : "***");
}

} // namespace norvpatch
