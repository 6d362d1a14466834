#include "norvpatch/ProxyRule.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "norvpatch/UrlReference.h"

namespace norvpatch {

namespace {
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (std::string v = Env(name); !v.empty())
            return v;
    return {};
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r' || text.front() == '\v' || text.front() == '\f'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r' || text.back() == '\v' || text.back() == '\f'))
        text.remove_suffix(1);
    return text;
}

// An IP address as its bytes: 4 for IPv4, 16 for IPv6.
struct Address {
    int size = 0;
    unsigned char bytes[16] = {};
};

// Four decimal parts of 0 to 255, none with a leading zero: the one spelling every system's
// address parser accepts alike.
bool ParseIpv4(std::string_view text, unsigned char* out) {
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        const std::string_view digits = text.substr(0, part < 3 ? dot : text.npos);
        if ((part < 3) == (dot == std::string_view::npos) || digits.empty() || digits.size() > 3 ||
            (digits.size() > 1 && digits[0] == '0'))
            return false;
        int value = 0;
        for (const char c : digits) {
            if (!IsDigit(c))
                return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255)
            return false;
        out[part] = static_cast<unsigned char>(value);
        text.remove_prefix(part < 3 ? dot + 1 : text.size());
    }
    return true;
}

// Groups of up to four hexadecimal digits, one "::" for a run of zero groups, and an IPv4
// address in place of the last two groups.
bool ParseIpv6(std::string_view text, unsigned char* out) {
    std::vector<unsigned> head, tail;
    std::vector<unsigned>* groups = &head;
    bool gap = false;
    if (text.substr(0, 2) == "::") {
        gap = true;
        groups = &tail;
        text.remove_prefix(2);
    } else if (text.substr(0, 1) == ":") {
        return false;
    }
    unsigned char v4[4];
    bool withV4 = false;
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        const std::string_view group = text.substr(0, colon);
        if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
            if (!ParseIpv4(group, v4))
                return false;
            withV4 = true;
            break;
        }
        if (group.empty() || group.size() > 4)
            return false;
        unsigned value = 0;
        for (const char c : group) {
            const int digit = IsDigit(c)               ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0)
                return false;
            value = value * 16 + unsigned(digit);
        }
        groups->push_back(value);
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
        if (text.substr(0, 1) == ":") {
            if (gap)
                return false;
            gap = true;
            groups = &tail;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return false; // a group ends in a lone ':'
        }
    }
    const std::size_t written = head.size() + tail.size() + (withV4 ? 2 : 0);
    if (gap ? written > 7 : written != 8)
        return false;
    std::memset(out, 0, 16);
    std::size_t at = 0;
    for (const unsigned g : head) {
        out[at++] = static_cast<unsigned char>(g >> 8);
        out[at++] = static_cast<unsigned char>(g & 0xFF);
    }
    at = 16 - tail.size() * 2 - (withV4 ? 4 : 0);
    for (const unsigned g : tail) {
        out[at++] = static_cast<unsigned char>(g >> 8);
        out[at++] = static_cast<unsigned char>(g & 0xFF);
    }
    if (withV4)
        std::memcpy(out + 12, v4, 4);
    return true;
}

std::optional<Address> ParseAddress(std::string_view text) {
    Address a;
    if (ParseIpv4(text, a.bytes))
        a.size = 4;
    else if (ParseIpv6(text, a.bytes))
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
std::optional<int> ParsePort(std::string_view text) {
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

std::string_view WithoutFinalDot(std::string_view name) {
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    return name;
}

// One label outside ASCII in its "xn--" form (punycode, as hosts are written in URLs).
std::string Punycode(const std::u32string& label) {
    constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
    const auto digit = [](std::uint32_t d) { return char(d < 26 ? 'a' + d : '0' + (d - 26)); };
    const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
        delta = first ? delta / kDamp : delta / 2;
        delta += delta / points;
        std::uint32_t k = 0;
        while (delta > ((kBase - kTMin) * kTMax) / 2) {
            delta /= kBase - kTMin;
            k += kBase;
        }
        return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
    };
    std::string out;
    for (const char32_t c : label)
        if (c < 0x80)
            out += char(c);
    const std::uint32_t basic = std::uint32_t(out.size());
    std::uint32_t handled = basic;
    if (basic > 0)
        out += '-';
    std::uint32_t n = 0x80, delta = 0, bias = 72;
    while (handled < label.size()) {
        std::uint32_t m = 0xFFFFFFFF;
        for (const char32_t c : label)
            if (c >= n && c < m)
                m = c;
        delta += (m - n) * (handled + 1);
        n = m;
        for (const char32_t c : label) {
            if (c < n)
                ++delta;
            if (c != n)
                continue;
            std::uint32_t q = delta;
            for (std::uint32_t k = kBase;; k += kBase) {
                const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
                if (q < t)
                    break;
                out += digit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            out += digit(q);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return "xn--" + out;
}

// name (UTF-8, in lower case) with each label outside ASCII in its ASCII form; "" when it is
// not UTF-8.
std::string AsciiName(std::string_view name) {
    std::string out;
    std::u32string label;
    bool wide = false;
    const auto endLabel = [&] {
        if (wide)
            out += Punycode(label);
        else
            for (const char32_t c : label)
                out += char(c);
        label.clear();
        wide = false;
    };
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        const int more = b < 0x80         ? 0
                         : (b >> 5) == 6  ? 1
                         : (b >> 4) == 14 ? 2
                         : (b >> 3) == 30 ? 3
                                          : -1;
        if (more < 0 || i + std::size_t(more) > name.size() - 1)
            return "";
        char32_t c = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(name[i + std::size_t(k)]);
            if ((next >> 6) != 2)
                return "";
            c = (c << 6) | (next & 0x3F);
        }
        i += std::size_t(more) + 1;
        if (c == '.') {
            endLabel();
            out += '.';
        } else {
            wide = wide || c >= 0x80;
            label += c;
        }
    }
    endLabel();
    return out;
}

// One entry of the list (trimmed, in lower case) against the request.
bool EntryNames(std::string_view entry, std::string_view host,
                const std::optional<Address>& hostAddress, int port) {
    if (entry == "*")
        return true;
    if (const std::size_t slash = entry.find('/'); slash != std::string_view::npos) {
        std::string_view network = entry.substr(0, slash);
        if (network.size() >= 2 && network.front() == '[' && network.back() == ']')
            network = network.substr(1, network.size() - 2);
        const std::optional<Address> base = ParseAddress(network);
        const std::string_view bitsText = entry.substr(slash + 1);
        bool ok = !bitsText.empty() && bitsText.size() <= 3;
        int bits = 0;
        for (const char c : bitsText) {
            ok = ok && IsDigit(c);
            bits = bits * 10 + (c - '0');
        }
        return ok && base && hostAddress && bits <= base->size * 8 &&
               InRange(*hostAddress, *base, bits);
    }
    // The optional port: after "]" for a bracketed IPv6 address, after the only colon otherwise
    // (an address with more than one colon is IPv6 without a port).
    std::string_view name = entry;
    if (entry.substr(0, 1) == "[") {
        const std::size_t close = entry.find(']');
        if (close == std::string_view::npos)
            return false;
        name = entry.substr(1, close - 1);
        const std::string_view rest = entry.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':' || ParsePort(rest.substr(1)) != port)
                return false;
        }
    } else if (const std::size_t colon = entry.find(':');
               colon != std::string_view::npos && entry.find(':', colon + 1) == entry.npos) {
        name = entry.substr(0, colon);
        if (ParsePort(entry.substr(colon + 1)) != port)
            return false;
    }
    if (const std::optional<Address> address = ParseAddress(name)) {
        return hostAddress && hostAddress->size == address->size &&
               std::memcmp(hostAddress->bytes, address->bytes, std::size_t(address->size)) == 0;
    }
    // A name never matches an address by its letters ("0.1" is no domain of 127.0.0.1).
    if (hostAddress)
        return false;
    if (name.substr(0, 1) == ".")
        name.remove_prefix(1);
    name = WithoutFinalDot(name);
    if (name.empty())
        return false;
    const std::string ascii = AsciiName(name); // as the host is given
    if (ascii.empty())
        return false;
    return host == ascii ||
           (host.size() > ascii.size() && host.substr(host.size() - ascii.size()) == ascii &&
            host[host.size() - ascii.size() - 1] == '.');
}

int DefaultPort(const std::string& scheme) {
    return scheme == "https" ? 443 : 80;
}

bool Bypassed(const std::optional<UrlParts>& url) {
    const std::string list = FirstSet({"no_proxy", "NO_PROXY"});
    if (list.empty())
        return false;
    // An address that cannot be split has no host, as far as the list goes.
    const UrlParts parts = url.value_or(UrlParts{});
    return NoProxyLists(list, parts.host, parts.port >= 0 ? parts.port : DefaultPort(parts.scheme));
}

ProxyChoice FromEnvironment(const std::string& url) {
    const std::optional<UrlParts> target = SplitUrl(url);
    if (Bypassed(target))
        return {};
    std::string text = target && target->scheme == "https"
                           ? FirstSet({"https_proxy", "HTTPS_PROXY"})
                           : Env("http_proxy");
    if (text.empty())
        text = FirstSet({"all_proxy", "ALL_PROXY"});
    if (text.empty())
        return {};
    if (text.find("://") == std::string::npos)
        text = "http://" + text;
    // A proxy address that cannot be read is a proxy with no host: its transfers fail, rather
    // than going around it.
    const UrlParts p = SplitUrl(text).value_or(UrlParts{});
    return {p.scheme.compare(0, 6, "socks5") == 0 ? ProxyChoice::Kind::Socks5
                                                  : ProxyChoice::Kind::Http,
            p.host, std::uint16_t(p.port >= 0 ? p.port : 1080), p.user, p.password};
}
} // namespace

bool NoProxyLists(std::string_view list, std::string_view host, int port) {
    const std::string h = Lower(WithoutFinalDot(host));
    const std::optional<Address> hostAddress = ParseAddress(h);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string entry = Lower(Trimmed(list.substr(0, comma)));
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        if (!entry.empty() && EntryNames(entry, h, hostAddress, port))
            return true;
    }
    return false;
}

ProxyChoice ProxyFor(const ProxySettings& settings, const std::string& url) {
    switch (settings.mode) {
    case ProxySettings::Mode::None:
        break;
    case ProxySettings::Mode::System:
        return FromEnvironment(url);
    case ProxySettings::Mode::Manual:
        return {ProxyChoice::Kind::Http, settings.host, std::uint16_t(settings.port), settings.user,
                settings.Password()};
    }
    return {};
}

} // namespace norvpatch
