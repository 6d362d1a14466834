#include "norvpatch/DownloadFigures.h"

#include <cstdio>

namespace norvpatch {

std::string FormatBytes(double bytes) {
    static const char* units[] = {"bytes", "kB", "MB", "GB", "TB"};
    int u = 0;
    while (bytes >= 1000 && u < 4) {
        bytes /= 1000;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
    return buf;
}

DownloadFigures FiguresAt(std::uint64_t received, std::uint64_t size, std::int64_t msSinceStart,
                          std::int64_t lastDataMs, long stallLimitSeconds) {
    DownloadFigures f;
    f.permille = size ? int(1000.0 * double(received) / double(size)) : 0;
    f.received = FormatBytes(double(received)) + " of " + FormatBytes(double(size));
    const std::int64_t waitedMs = msSinceStart - lastDataMs;
    if (waitedMs >= DownloadFigures::kWaitShownMs && received < size) {
        f.rate = "waiting for data: none for " + std::to_string(waitedMs / 1000) + " s";
        if (stallLimitSeconds > 0)
            f.rate += "; the limit is " + std::to_string(stallLimitSeconds) + " s";
        f.timeLeft = "-";
        return f;
    }
    const double seconds = double(msSinceStart) / 1000.0;
    if (seconds < 0.2 || received == 0) {
        f.rate = "-";
        f.timeLeft = "-";
        return f;
    }
    const double rate = double(received) / seconds;
    f.rate = FormatBytes(rate) + "/s";
    const double left = received >= size ? 0 : double(size - received) / rate;
    const long s = long(left + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    f.timeLeft = buf;
    return f;
}

} // namespace norvpatch
