#include "norvpatch/HttpParse.h"

#include <algorithm>

namespace norvpatch::http {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// RFC 9110's tchar.
bool IsTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Visible characters, blanks, tabs and obs-text (bytes of 0x80 and above).
bool IsValueChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u != 0x7f);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// One line from `at`: its text without the line end in *line, and the offset after the line end;
// kIncomplete when no LF has come yet, kBad for a CR not followed by LF.
long NextLine(std::string_view buffer, std::size_t at, std::string_view& line) {
    const std::size_t lf = buffer.find('\n', at);
    if (lf == std::string_view::npos) {
        // A CR that is not the last byte must already be followed by its LF.
        const std::size_t cr = buffer.find('\r', at);
        return cr != std::string_view::npos && cr + 1 < buffer.size() ? kBad : kIncomplete;
    }
    std::size_t end = lf;
    if (end > at && buffer[end - 1] == '\r')
        --end;
    line = buffer.substr(at, end - at);
    if (line.find('\r') != std::string_view::npos)
        return kBad;
    return long(lf + 1);
}

// Decimal or hexadecimal digits, all of them, few enough not to overflow.
bool ParseNumber(std::string_view text, int base, std::uint64_t& value) {
    if (text.empty() || text.size() > 15)
        return false;
    value = 0;
    for (const char c : text) {
        int digit = -1;
        if (IsDigit(c))
            digit = c - '0';
        else if (base == 16 && Lower(c) >= 'a' && Lower(c) <= 'f')
            digit = Lower(c) - 'a' + 10;
        if (digit < 0)
            return false;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
    }
    return true;
}

bool ParseStatusLine(std::string_view line, ResponseHead& head) {
    // "HTTP/1.1 200" is 12 bytes; a reason phrase follows a blank.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || !IsDigit(line[7]) || line[8] != ' ' ||
        !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) || line[9] == '0')
        return false;
    if (line.size() > 12 && line[12] != ' ')
        return false;
    const std::string_view reason = line.size() > 12 ? line.substr(13) : std::string_view();
    if (!std::all_of(reason.begin(), reason.end(), IsValueChar))
        return false;
    head.minorVersion = line[7] - '0';
    head.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    head.reason = reason;
    return true;
}

bool ParseField(std::string_view line, Field& field) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), IsTokenChar))
        return false;
    const std::string_view value = line.substr(colon + 1);
    if (!std::all_of(value.begin(), value.end(), IsValueChar))
        return false;
    field = {name, TrimBlanks(value)};
    return true;
}

} // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

long ParseResponse(std::string_view buffer, ResponseHead& head) {
    head.fieldCount = 0;
    std::string_view line;
    long at = NextLine(buffer, 0, line);
    if (at < 0) {
        // A prefix that cannot begin a status line is refused before the line is whole.
        const std::string_view start = buffer.substr(0, 7);
        if (at == kIncomplete && std::string_view("HTTP/1.").substr(0, start.size()) != start)
            return kBad;
        return at;
    }
    if (!ParseStatusLine(line, head))
        return kBad;
    for (;;) {
        const long next = NextLine(buffer, std::size_t(at), line);
        if (next < 0)
            return next;
        at = next;
        if (line.empty())
            return at;
        if (head.fieldCount == kMaxFields || IsBlank(line.front()) ||
            !ParseField(line, head.fields[head.fieldCount]))
            return kBad;
        ++head.fieldCount;
    }
}

bool ReadFraming(const ResponseHead& head, Framing& framing) {
    framing = {};
    bool coded = false;
    for (std::size_t i = 0; i < head.fieldCount; ++i) {
        const Field& f = head.fields[i];
        if (SameName(f.name, "Content-Length")) {
            std::uint64_t length = 0;
            if (!ParseNumber(f.value, 10, length) ||
                (framing.contentLength >= 0 && std::uint64_t(framing.contentLength) != length))
                return false;
            framing.contentLength = std::int64_t(length);
        } else if (SameName(f.name, "Transfer-Encoding")) {
            // Chunked only when it is the last coding of the last such field.
            const std::size_t comma = f.value.rfind(',');
            coded = true;
            framing.chunked = SameName(
                TrimBlanks(comma == std::string_view::npos ? f.value : f.value.substr(comma + 1)),
                "chunked");
        } else if (SameName(f.name, "Location")) {
            framing.location = f.value;
        } else if (SameName(f.name, "Content-Range")) {
            framing.contentRange = f.value;
        }
    }
    if (coded)
        framing.contentLength = -1;
    framing.toTheEnd = !framing.chunked && framing.contentLength < 0;
    return true;
}

long ParseChunkSize(std::string_view buffer, std::uint64_t& size) {
    std::string_view line;
    const long end = NextLine(buffer.substr(0, kMaxChunkLine), 0, line);
    if (end == kIncomplete && buffer.size() >= kMaxChunkLine)
        return kBad;
    if (end < 0)
        return end;
    const std::size_t semicolon = std::min(line.find(';'), line.size());
    const std::string_view extensions = line.substr(semicolon);
    if (!std::all_of(extensions.begin(), extensions.end(), IsValueChar) ||
        !ParseNumber(TrimBlanks(line.substr(0, semicolon)), 16, size))
        return kBad;
    return end;
}

long ParseChunkEnd(std::string_view buffer) {
    if (buffer.empty())
        return kIncomplete;
    if (buffer[0] == '\n')
        return 1;
    if (buffer[0] != '\r')
        return kBad;
    if (buffer.size() < 2)
        return kIncomplete;
    return buffer[1] == '\n' ? 2 : kBad;
}

} // namespace norvpatch::http
