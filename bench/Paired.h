// What every benchmark here shares: whole processes run to their end (with a bound), and the
// spread of ratios from interleaved pairs of runs. The machine is shared and noisy, so a figure
// is only ever a ratio of two runs made one right after the other.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bench {

struct Spread {
    double min = 0, median = 0, max = 0;
};

// The spread of values (empty values give all zeros).
Spread SpreadOf(std::vector<double> values);

// "min 1.02  median 1.10  max 1.31" with the given printf format for each number.
std::string Describe(const Spread& s, const char* format = "%.2f");

struct ProcessRun {
    enum Ending { Exited, Failed, TimedOut, NotStarted } ending = NotStarted;
    int status = 0;     // the exit status when Exited or Failed (a signal number as 128+n)
    double seconds = 0; // wall time from the spawn to the end of the wait
    long peakRssKb = 0; // the process's peak resident set (and that of children it waited for)
    bool Ok() const { return ending == Exited; }
};

// Starts args[0] (a path) with args and the current environment, waits for its end at most
// timeoutSeconds; a process still running then is killed and reported as TimedOut. Exited means
// status 0, Failed any other ending.
ProcessRun RunProcess(const std::vector<std::string>& args, double timeoutSeconds);

// Ends the process with status 1, saying what did not end, unless destroyed within seconds: a
// library call that waits for a person would otherwise keep a benchmark running for ever.
class Watchdog {
public:
    Watchdog(double seconds, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

// The environment every benchmark runs in: Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise, no proxy (every server is on loopback), no library log.
void UseLoopbackEnvironment();

// A file's bytes, in a buffer of its size.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view View() const { return {data.get(), size}; }
};

// The whole file in one read (open, fstat, read, close) into a buffer left uninitialised, which
// the read fills: the plain reader a parser is held against. Empty when the file cannot be read.
FileBytes ReadWholeFile(const char* path);

// Makes this process the adopter of its orphaned descendants (a program the measured process
// starts and leaves running), so that KillOrphans can end them between runs.
void AdoptOrphans();
// Kills and reaps every child of this process that is still running but keep (a server the
// benchmark runs itself); returns how many.
int KillOrphans(int keep = -1);

} // namespace bench
