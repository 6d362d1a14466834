#include "norvpatch/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace norvpatch {

namespace {
std::mutex g_logMutex;
TraceCapture* g_capture = nullptr; // guarded by g_logMutex

const char* LogPath() {
    const char* path = std::getenv("NORVPATCH_LOG");
    return path && *path ? path : nullptr;
}
} // namespace

std::string MaskUrlPasswords(std::string_view text) {
    std::string out(text);
    for (std::size_t scheme = out.find("://"); scheme != std::string::npos;
         scheme = out.find("://", scheme + 3)) {
        const std::size_t start = scheme + 3;
        const std::size_t end = std::min(out.find_first_of("/?# \t\"'", start), out.size());
        const std::size_t at = out.rfind('@', end - 1);
        if (at == std::string::npos || at < start || end == start)
            continue;
        const std::size_t colon = out.find(':', start);
        if (colon == std::string::npos || colon > at)
            continue;
        out.replace(colon + 1, at - colon - 1, "***");
    }
    return out;
}

bool LogEnabled() {
    std::lock_guard lock(g_logMutex);
    return LogPath() != nullptr || g_capture != nullptr;
}

TraceCapture::TraceCapture() {
    std::lock_guard lock(g_logMutex);
    g_capture = this;
}

TraceCapture::~TraceCapture() {
    std::lock_guard lock(g_logMutex);
    if (g_capture == this)
        g_capture = nullptr;
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard lock(g_logMutex);
    return m_lines;
}

void Log(std::string_view line) {
    const char* path = LogPath();
    if (!path && !LogEnabled())
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[40];
    const size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", now.tv_nsec / 1000000);

    // The Details view shows the same masked line as the file.
    const std::string masked = MaskUrlPasswords(line);
    std::lock_guard lock(g_logMutex);
    if (g_capture)
        g_capture->m_lines.push_back(std::string(stamp) + " " + masked);
    if (!path)
        return;
    // Opened per line so that a tester can move or truncate the file between calls.
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %s\n", stamp, masked.c_str());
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
