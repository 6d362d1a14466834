#include "norvpatch/ProxyRule.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace norvpatch {

namespace {
QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

QString FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (QString v = Env(name); !v.isEmpty())
            return v;
    return {};
}

// An IP address as its bytes: 4 for IPv4, 16 for IPv6.
struct Address {
    int size = 0;
    unsigned char bytes[16] = {};
};

std::optional<Address> ParseAddress(const QString& text) {
    const QByteArray latin = text.toLatin1();
    Address a;
    if (inet_pton(AF_INET, latin.constData(), a.bytes) == 1)
        a.size = 4;
    else if (inet_pton(AF_INET6, latin.constData(), a.bytes) == 1)
        a.size = 16;
    else
        return std::nullopt;
    return a;
}

// Whether address lies in the first `bits` bits of network (both of one family).
bool InRange(const Address& address, const Address& network, int bits) {
    if (address.size != network.size)
        return false;
    const int whole = bits / 8;
    if (std::memcmp(address.bytes, network.bytes, std::size_t(whole)) != 0)
        return false;
    if (bits % 8 == 0)
        return true;
    const unsigned mask = (0xFFu << (8 - bits % 8)) & 0xFFu;
    return (address.bytes[whole] & mask) == (network.bytes[whole] & mask);
}

// A port written after a name: 1 to 65535, digits only.
std::optional<int> ParsePort(const QString& text) {
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (QChar c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int port = text.toInt();
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

QString WithoutFinalDot(QString name) {
    if (name.endsWith('.'))
        name.chop(1);
    return name;
}

// One entry of the list (trimmed, in lower case) against the request.
bool EntryNames(QString entry, const QString& host, const std::optional<Address>& hostAddress,
                int port) {
    if (entry == "*")
        return true;
    if (const qsizetype slash = entry.indexOf('/'); slash >= 0) {
        QString network = entry.left(slash);
        if (network.startsWith('[') && network.endsWith(']'))
            network = network.mid(1, network.size() - 2);
        const std::optional<Address> base = ParseAddress(network);
        const QString bitsText = entry.mid(slash + 1);
        bool ok = !bitsText.isEmpty() && bitsText.size() <= 3;
        for (QChar c : bitsText)
            ok = ok && c >= '0' && c <= '9';
        const int bits = ok ? bitsText.toInt() : -1;
        return base && hostAddress && bits >= 0 && bits <= base->size * 8 &&
               InRange(*hostAddress, *base, bits);
    }
    // The optional port: after "]" for a bracketed IPv6 address, after the only colon otherwise
    // (an address with more than one colon is IPv6 without a port).
    QString name = entry;
    if (entry.startsWith('[')) {
        const qsizetype close = entry.indexOf(']');
        if (close < 0)
            return false;
        name = entry.mid(1, close - 1);
        const QString rest = entry.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':') || ParsePort(rest.mid(1)) != port)
                return false;
        }
    } else if (entry.count(':') == 1) {
        const qsizetype colon = entry.indexOf(':');
        name = entry.left(colon);
        if (ParsePort(entry.mid(colon + 1)) != port)
            return false;
    }
    if (const std::optional<Address> address = ParseAddress(name)) {
        return hostAddress && hostAddress->size == address->size &&
               std::memcmp(hostAddress->bytes, address->bytes, std::size_t(address->size)) == 0;
    }
    // A name never matches an address by its letters ("0.1" is no domain of 127.0.0.1).
    if (hostAddress)
        return false;
    if (name.startsWith('.'))
        name.remove(0, 1);
    name = WithoutFinalDot(name);
    if (name.isEmpty())
        return false;
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 0x7F; }))
        name = QString::fromLatin1(QUrl::toAce(name)); // as the host is given
    return host == name || host.endsWith("." + name);
}

bool Bypassed(const QUrl& url) {
    const QString list = FirstSet({"no_proxy", "NO_PROXY"});
    return !list.isEmpty() &&
           NoProxyLists(
               list, url.host(QUrl::FullyEncoded),
               url.port(url.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80));
}

ProxyChoice FromEnvironment(const QUrl& url) {
    if (Bypassed(url))
        return {};
    QString text =
        url.scheme() == "https" ? FirstSet({"https_proxy", "HTTPS_PROXY"}) : Env("http_proxy");
    if (text.isEmpty())
        text = FirstSet({"all_proxy", "ALL_PROXY"});
    if (text.isEmpty())
        return {};
    if (!text.contains("://"))
        text = "http://" + text;
    const QUrl p(text);
    return {p.scheme().toLower().startsWith("socks5") ? ProxyChoice::Kind::Socks5
                                                      : ProxyChoice::Kind::Http,
            p.host(), quint16(p.port(1080)), p.userName(QUrl::FullyDecoded),
            p.password(QUrl::FullyDecoded)};
}
} // namespace

bool NoProxyLists(const QString& list, const QString& host, int port) {
    const QString h = WithoutFinalDot(host.toLower());
    const std::optional<Address> hostAddress = ParseAddress(h);
    for (const QString& entry : list.split(',', Qt::SkipEmptyParts))
        if (EntryNames(entry.trimmed().toLower(), h, hostAddress, port))
            return true;
    return false;
}

ProxyChoice ProxyFor(const ProxySettings& settings, const QUrl& url) {
    switch (settings.mode) {
    case ProxySettings::Mode::None:
        break;
    case ProxySettings::Mode::System:
        return FromEnvironment(url);
    case ProxySettings::Mode::Manual:
        return {ProxyChoice::Kind::Http, QString::fromStdString(settings.host),
                quint16(settings.port), QString::fromStdString(settings.user),
                QString::fromStdString(settings.Password())};
    }
    return {};
}

} // namespace norvpatch
