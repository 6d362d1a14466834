// Whole-process start-up: the driver's unattended run (the download switch) against a patch
// library that finds and downloads at once a patch that does nothing, beside the minimal Qt
// program. Each iteration starts the process and waits for it; the counters give the peak
// resident memory of the last run.
//
//   BUILD_TYPE=Release BUILD_DIR=build-release scripts/build.sh
//   build-release/bench/bench_startup --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;

// Runs the program to its end; returns its peak resident set in kilobytes, or -1.
long Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// The driver beside the fake library, in a folder of its own so that its settings file is
// its own too.
fs::path DriverFolder() {
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / "patchdriver-bench-startup";
        fs::create_directories(dir);
        fs::copy_file(PATCHDRIVER_EXE, dir / "PatchDriver", fs::copy_options::overwrite_existing);
        fs::copy_file(FAKE_LIBRARY, dir / "libNorvPatch.so", fs::copy_options::overwrite_existing);
        return dir;
    }();
    return folder;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("FAKE_NORVPATCH_CHECK", "1", 1);
    setenv("FAKE_NORVPATCH_DOWNLOAD", "2", 1);
    setenv("FAKE_NORVPATCH_PATCH_FILE", "/bin/true", 1);
    long nPeakKb = 0;
    for (auto _ : state) {
        nPeakKb = Run(args);
        if (nPeakKb < 0) {
            state.SkipWithError("the program failed");
            return;
        }
    }
    state.counters["peak_rss_kb"] = double(nPeakKb);
}

void BM_DriverUnattendedRun(benchmark::State& state) {
    Measure(state, {(DriverFolder() / "PatchDriver").string(), "-download"});
}

void BM_MinimalQtProgram(benchmark::State& state) { Measure(state, {MINIMAL_QT_EXE}); }
} // namespace

BENCHMARK(BM_MinimalQtProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DriverUnattendedRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
