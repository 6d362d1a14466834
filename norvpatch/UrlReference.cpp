#include "norvpatch/UrlReference.h"

#include <cctype>
#include <cstdio>

namespace norvpatch {

namespace {
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char c) {
    return IsDigit(c) ? c - '0' : Lower(c) - 'a' + 10;
}
bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

void AppendEscape(std::string& out, unsigned char c) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    out += buf;
}

// text with each byte outside kept (and a '%' that starts no escape) percent-encoded; escapes
// already there are kept as they are, their hexadecimal digits in upper case.
// A '%' that starts no escape makes every '%' of the part a plain one: the part was not written
// with escapes in mind.
bool EscapesRead(std::string_view text) {
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1))
        if (!(i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])))
            return false;
    return true;
}

template <typename Keep> std::string Encoded(std::string_view text, Keep keep) {
    const bool escapes = EscapesRead(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && escapes && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            const char byte = char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            if (IsUnreserved(byte)) {
                out += byte; // "%7E" and "~" are one URL
            } else {
                out += '%';
                out += char(std::toupper(static_cast<unsigned char>(text[i + 1])));
                out += char(std::toupper(static_cast<unsigned char>(text[i + 2])));
            }
            i += 2;
        } else if (c != '%' && keep(c)) {
            out += c;
        } else {
            AppendEscape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

bool PathByte(char c) {
    return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '[' ||
           c == ']';
}
bool QueryByte(char c) {
    return PathByte(c) || c == '?';
}

struct Parts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// The five parts of a URL reference, split as the generic syntax splits them.
Parts Split(std::string_view text) {
    Parts p;
    const std::size_t end = text.find_first_of("/?#");
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0 && colon < end && IsAlpha(text[0])) {
        bool ok = true;
        for (std::size_t i = 1; i < colon; ++i)
            ok = ok && (IsAlpha(text[i]) || IsDigit(text[i]) || text[i] == '+' || text[i] == '-' ||
                        text[i] == '.');
        if (ok) {
            std::string scheme(text.substr(0, colon));
            for (char& c : scheme)
                c = Lower(c);
            p.scheme = scheme;
            text.remove_prefix(colon + 1);
        }
    }
    if (text.substr(0, 2) == "//") {
        const std::size_t stop = text.find_first_of("/?#", 2);
        p.authority =
            std::string(text.substr(2, stop == std::string_view::npos ? text.npos : stop - 2));
        text.remove_prefix(stop == std::string_view::npos ? text.size() : stop);
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        p.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        p.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    p.path = std::string(text);
    return p;
}

// The authority in its one spelling, or nothing when it names no host a URL can hold.
std::optional<std::string> NormalAuthority(std::string_view authority) {
    std::string out;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const auto keep = [](char c) { return IsUnreserved(c) || IsSubDelim(c); };
        const std::string_view login = authority.substr(0, at);
        const std::size_t colon = login.find(':');
        out = Encoded(login.substr(0, colon), keep);
        if (colon != std::string_view::npos)
            out += ":" + Encoded(login.substr(colon + 1), keep);
        out += "@";
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority, port;
    if (authority.substr(0, 1) == "[") {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && rest[0] != ':')
            return std::nullopt;
        port = rest.substr(rest.empty() ? 0 : 1);
        // An address, and after "%25" its zone ("[fe80::1%25eth0]").
        for (const char c : host.substr(1, host.size() - 2))
            if (!(IsUnreserved(c) || c == ':' || c == '%'))
                return std::nullopt;
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.substr(0, 1) != "[")
        for (const char c : host)
            if (!IsUnreserved(c) && !IsSubDelim(c))
                return std::nullopt;
    for (const char c : host)
        out += Lower(c);
    if (port.size() > 5)
        return std::nullopt;
    unsigned number = 0;
    for (const char c : port) {
        if (!IsDigit(c))
            return std::nullopt;
        number = number * 10 + unsigned(c - '0');
    }
    if (number > 65535)
        return std::nullopt;
    if (!port.empty())
        out += ":" + std::to_string(number);
    return out;
}

// A path without its "." and ".." segments, as resolution leaves it.
std::string WithoutDotSegments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.substr(0, 3) == "../")
            in.remove_prefix(3);
        else if (in.substr(0, 2) == "./")
            in.remove_prefix(2);
        else if (in.substr(0, 3) == "/./")
            in.remove_prefix(2);
        else if (in == "/.")
            in = "/";
        else if (in.substr(0, 4) == "/../" || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            const std::size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..")
            in = "";
        else {
            const std::size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            const std::size_t n = next == std::string_view::npos ? in.size() : next;
            out.append(in.substr(0, n));
            in.remove_prefix(n);
        }
    }
    return out;
}
} // namespace

std::optional<std::string> ResolveReference(std::string_view baseText, std::string_view reference) {
    const Parts base = Split(baseText);
    const Parts r = Split(reference);
    Parts t;
    if (r.scheme) {
        t = r;
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = r.path;
            t.query = r.query;
        } else {
            t.authority = base.authority;
            if (r.path.empty()) {
                t.path = base.path;
                t.query = r.query ? r.query : base.query;
            } else {
                if (r.path[0] == '/')
                    t.path = r.path;
                else if (base.authority && base.path.empty())
                    t.path = "/" + r.path;
                else {
                    const std::size_t slash = base.path.rfind('/');
                    t.path =
                        (slash == std::string::npos ? "" : base.path.substr(0, slash + 1)) + r.path;
                }
                t.query = r.query;
            }
        }
        t.scheme = base.scheme;
    }
    t.fragment = r.fragment;
    if (!t.scheme)
        return std::nullopt;
    std::string out = *t.scheme + ":";
    if (t.authority) {
        const auto authority = NormalAuthority(*t.authority);
        if (!authority)
            return std::nullopt;
        out += "//" + *authority;
    }
    out += Encoded(WithoutDotSegments(t.path), PathByte);
    if (t.query)
        out += "?" + Encoded(*t.query, QueryByte);
    if (t.fragment)
        out += "#" + Encoded(*t.fragment, QueryByte);
    return out;
}

namespace {
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
} // namespace

std::optional<UrlParts> SplitUrl(std::string_view url) {
    const Parts p = Split(url);
    if (!p.scheme || !p.authority)
        return std::nullopt;
    UrlParts out;
    out.scheme = *p.scheme;
    std::string_view authority = *p.authority;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view login = authority.substr(0, at);
        const std::size_t colon = login.find(':');
        out.user = PercentDecoded(login.substr(0, colon));
        if (colon != std::string_view::npos)
            out.password = PercentDecoded(login.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority, port;
    if (authority.substr(0, 1) == "[") {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && rest[0] != ':')
            return std::nullopt;
        port = rest.substr(rest.empty() ? 0 : 1);
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    for (const char c : host)
        out.host += Lower(c);
    if (port.size() > 5)
        return std::nullopt;
    int number = 0;
    for (const char c : port) {
        if (!IsDigit(c))
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number > 65535)
        return std::nullopt;
    if (!port.empty())
        out.port = number;
    return out;
}

std::optional<FileUrlParts> SplitFileUrl(std::string_view url) {
    const Parts p = Split(url);
    if (p.scheme != "file")
        return std::nullopt;
    FileUrlParts out{p.authority.value_or(""), PercentDecoded(p.path)};
    for (char& c : out.host)
        c = Lower(c);
    return out;
}

std::string FileUrlOfPath(std::string_view absolutePath) {
    std::string out = "file://";
    for (const char c : absolutePath) {
        if (PathByte(c))
            out += c;
        else
            AppendEscape(out, static_cast<unsigned char>(c));
    }
    return out;
}

std::string PercentEncoded(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (IsUnreserved(c))
            out += c;
        else
            AppendEscape(out, static_cast<unsigned char>(c));
    }
    return out;
}

} // namespace norvpatch
