// Started by the tests: writes how it was started into the file that PROCESS_HELPER_MARKER
// names, then ends. With PROCESS_HELPER_RELEASE set, it first waits (up to 30 s) until that
// file exists, so that a test can see whether its starter waited for it.
//
// Marker format, written whole under a temporary name and then renamed into place:
//   pid <n>
//   fds <open descriptors above 2>
//   ignored <ignored signals>
//   blocked <blocked signals>
//   argv
// followed by every argv entry, each ended by a NUL byte.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <unistd.h>

namespace {

std::string open_descriptors() {
    std::string list;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr)
        return "unknown";
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const int fd = std::atoi(e->d_name);
        if (fd > 2 && fd != dirfd(d))
            list += " " + std::to_string(fd);
    }
    closedir(d);
    return list;
}

std::string signal_list(bool ignored) {
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::string list;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction sa {};
        const bool hit = ignored ? sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN
                                 : sigismember(&blocked, sig) == 1;
        if (hit)
            list += " " + std::to_string(sig);
    }
    return list;
}

} // namespace

int main(int argc, char** argv) {
    const char* marker = std::getenv("PROCESS_HELPER_MARKER");
    if (marker == nullptr)
        return 2;
    if (const char* release = std::getenv("PROCESS_HELPER_RELEASE")) {
        for (int i = 0; i < 3000 && access(release, F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::string report = "pid " + std::to_string(getpid()) + "\n";
    report += "fds" + open_descriptors() + "\n";
    report += "ignored" + signal_list(true) + "\n";
    report += "blocked" + signal_list(false) + "\n";
    report += "argv\n";
    for (int i = 0; i < argc; ++i)
        report.append(argv[i], std::strlen(argv[i]) + 1);

    const std::string partial = std::string(marker) + ".partial";
    FILE* f = std::fopen(partial.c_str(), "wb");
    if (f == nullptr)
        return 3;
    std::fwrite(report.data(), 1, report.size(), f);
    if (std::fclose(f) != 0 || std::rename(partial.c_str(), marker) != 0)
        return 4;
    return 0;
}
