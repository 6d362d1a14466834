#include "norvpatch/CatalogueSignature.h"

#include <cstdio>

#include "norvpatch/Base64.h"
#include "norvpatch/Crypto.h"

namespace norvpatch {

namespace {
constexpr std::string_view kHeader = "norvpatch-catalogue-signature 1\n";
constexpr std::size_t kSignatureSize = 64;

std::optional<std::string> StrictBase64(std::string_view text) {
    return DecodeBase64(text);
}

bool IsLowerHex(std::string_view text, std::size_t size) {
    if (text.size() != size)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Takes "name=value\n" off the front of text.
std::optional<std::string_view> TakeField(std::string_view& text, std::string_view name) {
    if (text.substr(0, name.size()) != name || text.substr(name.size(), 1) != "=")
        return std::nullopt;
    const std::size_t eol = text.find('\n');
    if (eol == std::string_view::npos)
        return std::nullopt;
    const std::string_view value = text.substr(name.size() + 1, eol - name.size() - 1);
    text.remove_prefix(eol + 1);
    return value;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {std::int64_t(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr std::int64_t kLastSecond = 253402300799; // 9999-12-31T23:59:59Z
} // namespace

std::optional<std::uint64_t> ParseSerial(std::string_view text) {
    if (text.empty() || text.size() > 20 || text[0] == '0')
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

std::string UtcText(std::int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    if (seconds > kLastSecond)
        seconds = kLastSecond;
    const std::int64_t days = seconds / 86400, rest = seconds % 86400;
    const Civil c = CivilFromDays(days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(c.year), c.month, c.day,
                  int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return text;
}

std::optional<std::int64_t> ParseUtc(std::string_view t) {
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (t.size() != shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !(t[i] >= '0' && t[i] <= '9') : t[i] != shape[i])
            return std::nullopt;
    const auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
    const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day));
    // A day past the month's end would name a date of the next month.
    const Civil back = CivilFromDays(days);
    if (back.month != unsigned(month) || back.day != unsigned(day))
        return std::nullopt;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::uint64_t SerialOfTime(std::int64_t seconds) {
    const std::string t = UtcText(seconds); // YYYY-MM-DDTHH:MM:SSZ
    std::uint64_t v = 0;
    for (const char c : t)
        if (c >= '0' && c <= '9')
            v = v * 10 + std::uint64_t(c - '0');
    return v;
}

std::string KeyId(std::string_view rawPublicKey) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::string digest = Sha256Bytes(rawPublicKey);
    std::string id;
    for (std::size_t i = 0; i < 8; ++i) {
        id += hex[static_cast<unsigned char>(digest[i]) >> 4];
        id += hex[static_cast<unsigned char>(digest[i]) & 15];
    }
    return id;
}

std::string StatementText(const std::string& keyId, std::uint64_t serial, std::int64_t expires,
                          const std::string& sha256) {
    return std::string(kHeader) + "key=" + keyId + "\nserial=" + std::to_string(serial) +
           "\nexpires=" + UtcText(expires) + "\nsha256=" + sha256 + "\n";
}

ParsedSignature ParseSignature(std::string_view text) {
    ParsedSignature p;
    if (text.substr(0, kHeader.size()) != kHeader) {
        // The older form: one base64 line.
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        const std::string_view line =
            first == std::string_view::npos ? "" : text.substr(first, last - first + 1);
        const auto raw = StrictBase64(line);
        if (raw && raw->size() == kSignatureSize) {
            p.form = ParsedSignature::Form::Bare;
            p.bare = *raw;
        } else {
            p.problem = "neither a signature statement nor a base64 signature";
        }
        return p;
    }
    std::string_view rest = text.substr(kHeader.size());
    const auto key = TakeField(rest, "key");
    const auto serial = TakeField(rest, "serial");
    const auto expires = TakeField(rest, "expires");
    const auto sha = TakeField(rest, "sha256");
    const std::size_t signedSize = text.size() - rest.size();
    const auto signature = TakeField(rest, "signature");
    if (!key || !serial || !expires || !sha || !signature) {
        p.problem = "a line is missing or out of order";
        return p;
    }
    // Nothing may follow but the signature line's end: any byte more would be unsigned.
    if (!rest.empty()) {
        p.problem = "text after the signature";
        return p;
    }
    SignatureStatement& s = p.statement;
    const auto serialValue = ParseSerial(*serial);
    const auto expiresValue = ParseUtc(*expires);
    const auto raw = StrictBase64(*signature);
    if (!IsLowerHex(*key, 16))
        p.problem = "key is not 16 hexadecimal digits";
    else if (!serialValue)
        p.problem = "serial is not a number from 1 up";
    else if (!expiresValue)
        p.problem = "expires is not a time YYYY-MM-DDTHH:MM:SSZ";
    else if (!IsLowerHex(*sha, 64))
        p.problem = "sha256 is not 64 lower-case hexadecimal digits";
    else if (!raw || raw->size() != kSignatureSize)
        p.problem = "signature is not base64 of 64 bytes";
    if (!p.problem.empty())
        return p;
    s.keyId = std::string(*key);
    s.serial = *serialValue;
    s.expires = *expiresValue;
    s.sha256 = std::string(*sha);
    s.signature = *raw;
    s.signedText = std::string(text.substr(0, signedSize));
    p.form = ParsedSignature::Form::Statement;
    return p;
}

} // namespace norvpatch
