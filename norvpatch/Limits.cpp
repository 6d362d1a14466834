#include "norvpatch/Limits.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "norvpatch/Log.h"

namespace norvpatch {

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lowest,
                                             std::int64_t highest) {
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Saturates rather than overflowing: past the range is past it, however many digits.
        const int digit = c - '0';
        value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
    }
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::int64_t LimitFromEnvironment(const EnvironmentLimit& limit, std::int64_t fallback) {
    const char* text = std::getenv(limit.name);
    if (!text || !*text)
        return fallback;
    if (const std::optional<std::int64_t> value =
            ParseWholeNumber(text, limit.lowest, limit.highest))
        return *value;
    // A value of any length could be set; the trace needs only its start.
    std::string shown(text);
    if (shown.size() > 40)
        shown = shown.substr(0, 40) + "...";
    Log(std::string(limit.name) + "=" + Quoted(shown) + " is not a whole number from " +
        std::to_string(limit.lowest) + " to " + std::to_string(limit.highest) + "; the default, " +
        std::to_string(fallback) + " " + limit.unit + ", is used");
    return fallback;
}

} // namespace norvpatch
