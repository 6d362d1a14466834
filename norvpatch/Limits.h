// The network limits a tester may set through the environment, each with the range it may take.
// A value outside its range, or one that is not a whole number, keeps the default, and the trace
// (Log.h) says so. The ranges keep every product the transfers form from them (milliseconds,
// bytes per window) far inside 64 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace norvpatch {

struct EnvironmentLimit {
    const char* name;
    std::int64_t lowest;
    std::int64_t highest;
    const char* unit; // as the trace writes it after the number
};

inline constexpr EnvironmentLimit kConnectTimeout{"NORVPATCH_CONNECT_TIMEOUT", 1, 3600, "s"};
inline constexpr EnvironmentLimit kStallTimeout{"NORVPATCH_STALL_TIMEOUT", 1, 3600, "s"};
inline constexpr EnvironmentLimit kDeadline{"NORVPATCH_DEADLINE", 1, 86400, "s"};
inline constexpr EnvironmentLimit kRateWindow{"NORVPATCH_RATE_WINDOW", 1, 86400, "s"};
inline constexpr EnvironmentLimit kMinRate{"NORVPATCH_MIN_RATE", 1, 1 << 30, "bytes/s"};
static_assert(kMinRate.highest * kRateWindow.highest < (std::int64_t(1) << 62) &&
              kDeadline.highest * 1000 < (std::int64_t(1) << 40));

// text as a whole number from lowest to highest: decimal digits only (no sign, no blanks), as
// many leading zeros as it likes; nothing for anything else, however many digits it has.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lowest,
                                             std::int64_t highest);

// The variable's value when it is set and fits; otherwise fallback (an unset or empty variable
// silently, any other value with a trace line naming the variable, its value and the range).
std::int64_t LimitFromEnvironment(const EnvironmentLimit& limit, std::int64_t fallback);

} // namespace norvpatch
