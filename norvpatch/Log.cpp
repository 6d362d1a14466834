#include "norvpatch/Log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace norvpatch {

namespace {
std::mutex g_logMutex;

const char* LogPath() {
    const char* path = std::getenv("NORVPATCH_LOG");
    return path && *path ? path : nullptr;
}
} // namespace

bool LogEnabled() {
    return LogPath() != nullptr;
}

void Log(std::string_view line) {
    const char* path = LogPath();
    if (!path)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[40];
    const size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", now.tv_nsec / 1000000);

    // Opened per line so that a tester can move or truncate the file between calls.
    std::lock_guard lock(g_logMutex);
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %.*s\n", stamp, int(line.size()), line.data());
        std::fclose(f);
    }
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

} // namespace norvpatch
