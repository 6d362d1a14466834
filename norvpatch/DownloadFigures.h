// What the Download window says of a download's progress, the same words on every system: the
// bytes received of the size, the rate and the time left, or that it waits for data and how
// long (DownloadFigures::kWaitShownMs after the last byte).
#pragma once

#include <cstdint>
#include <string>

namespace norvpatch {

struct DownloadFigures {
    static constexpr std::int64_t kWaitShownMs = 3000;

    int permille = 0; // of the size, for the progress bar
    std::string received;
    std::string rate;
    std::string timeLeft;
};

// msSinceStart: since the download (or the attempt) began; lastDataMs: when the last byte came,
// or the host last changed; stallLimitSeconds: how long a host may send nothing (0 when not
// known).
DownloadFigures FiguresAt(std::uint64_t received, std::uint64_t size, std::int64_t msSinceStart,
                          std::int64_t lastDataMs, long stallLimitSeconds);

// "12.3 MB" and the like (1 MB = 10^6 bytes).
std::string FormatBytes(double bytes);

} // namespace norvpatch
