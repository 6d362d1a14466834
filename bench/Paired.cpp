#include "bench/Paired.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

Spread SpreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

std::string Describe(const Spread& s, const char* format) {
    char number[3][64];
    std::snprintf(number[0], sizeof number[0], format, s.min);
    std::snprintf(number[1], sizeof number[1], format, s.median);
    std::snprintf(number[2], sizeof number[2], format, s.max);
    return std::string("min ") + number[0] + "  median " + number[1] + "  max " + number[2];
}

ProcessRun RunProcess(const std::vector<std::string>& args, double timeoutSeconds) {
    ProcessRun run;
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    // A pidfd turns "ended, or the time is up" into one poll, without a sleep loop that would
    // add its own granularity to the wall time.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    bool ended = true;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int ready;
        do
            ready = poll(&p, 1, int(timeoutSeconds * 1000));
        while (ready < 0 && errno == EINTR);
        ended = ready > 0;
        close(pidfd);
    }
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakRssKb = usage.ru_maxrss;
    if (!ended) {
        run.ending = ProcessRun::TimedOut;
    } else if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
        run.ending = run.status == 0 ? ProcessRun::Exited : ProcessRun::Failed;
    } else {
        run.status = 128 + WTERMSIG(status);
        run.ending = ProcessRun::Failed;
    }
    return run;
}

Watchdog::Watchdog(double seconds, std::string what) {
    m_thread = std::thread([this, seconds, what = std::move(what)] {
        std::unique_lock lock(m_mutex);
        if (!m_ended.wait_for(lock, std::chrono::duration<double>(seconds),
                              [this] { return m_done; })) {
            std::fprintf(stderr, "%s did not end within %.0f s\n", what.c_str(), seconds);
            std::_Exit(1);
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_ended.notify_one();
    m_thread.join();
}

void UseLoopbackEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "NORVPATCH_LOG"})
        unsetenv(name);
}

FileBytes ReadWholeFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        return {};
    }
    const std::size_t size = std::size_t(st.st_size);
    FileBytes bytes{std::make_unique_for_overwrite<char[]>(size), 0};
    for (ssize_t n;
         bytes.size < size && (n = read(fd, bytes.data.get() + bytes.size, size - bytes.size)) > 0;)
        bytes.size += std::size_t(n);
    close(fd);
    return bytes;
}

void AdoptOrphans() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

int KillOrphans(int keep) {
    const pid_t self = getpid();
    std::vector<pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            // pid (comm) state ppid ...: the name may hold spaces and parentheses.
            const std::size_t nameEnd = line.rfind(')');
            if (nameEnd == std::string::npos)
                continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(line.c_str() + nameEnd + 1, " %c %d", &state, &ppid) == 2 &&
                ppid == self && pid != keep)
                children.push_back(pid);
        }
        closedir(proc);
    }
    for (const pid_t pid : children) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return int(children.size());
}

} // namespace bench
