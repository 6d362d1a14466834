// The settings file's load (fifteen reads) and save (fifteen writes) against what they cannot
// do without: one plain read and parse of the file, and fifteen atomic rewrites of it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/Paired.h"
#include "platform/profile.h"

namespace {

constexpr const char* kSection = "ApplicationInfo";
constexpr const char* kKeys[15] = {
    "ProductName",      "DisplayName",         "PatchFolder",           "CurrentVersion",
    "DirectoryServer1", "DirectoryServer2",    "DirectoryServer3",      "SelectDialogImage",
    "ProxyDialogImage", "DownloadDialogImage", "VersionCheckAbortable", "AutoDelete",
    "ShowSelectHelp",   "ShowProxyHelp",       "ShowDownloadHelp"};

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench-settings-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return pattern;
    }();
    return folder;
}

// A settings file of about size bytes: other sections before and after the driver's one.
std::string Contents(std::size_t size) {
    std::string ours = std::string("[") + kSection + "]\n";
    for (const char* key : kKeys)
        ours += std::string(key) + "=value of " + key + "\n";
    std::string others;
    for (int i = 0; others.size() + ours.size() < size; ++i)
        others += "[Tool " + std::to_string(i) + "]\nName=some other program\nPath = \"/opt/tool/" +
                  std::to_string(i) + "\"\n; a comment\nEnabled=1\n\n";
    const std::size_t half = others.find("[Tool", others.size() / 2);
    return half == std::string::npos ? others + ours
                                     : others.substr(0, half) + ours + others.substr(half);
}

std::string MakeFile(const std::string& name, const std::string& bytes) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

void Load(benchmark::State& state) {
    const std::string bytes = Contents(std::size_t(state.range(0)));
    // Two copies read in turn, so that every load finds the other file's parse in the cache and
    // reads and parses its file once, as the program's one load at start does.
    const std::string files[2] = {MakeFile("load-a.ini", bytes), MakeFile("load-b.ini", bytes)};
    char buffer[260];
    int turn = 0;
    for (auto _ : state) {
        const char* file = files[turn ^= 1].c_str();
        for (const char* key : kKeys) {
            GetPrivateProfileStringA(kSection, key, "", buffer, sizeof buffer, file);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The baseline: the file read once and every line split into section, key and value, as any
// plain reader of the format does; what it finds is only counted.
void ReadAndParse(benchmark::State& state) {
    const std::string path = MakeFile("plain.ini", Contents(std::size_t(state.range(0))));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = bench::ReadWholeFile(path.c_str());
        size = bytes.size();
        std::size_t sections = 0, keys = 0, text = 0;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const char* lf =
                static_cast<const char*>(std::memchr(bytes.data() + pos, '\n', bytes.size() - pos));
            const std::size_t end = lf ? std::size_t(lf - bytes.data()) : bytes.size();
            const std::string_view line = Trim(std::string_view(bytes).substr(pos, end - pos));
            pos = end + 1;
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[') {
                if (const std::size_t close = line.rfind(']'); close != std::string_view::npos) {
                    ++sections;
                    text += Trim(line.substr(1, close - 1)).size();
                }
                continue;
            }
            if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
                ++keys;
                text += Trim(line.substr(0, eq)).size() + Trim(line.substr(eq + 1)).size();
            }
        }
        benchmark::DoNotOptimize(sections);
        benchmark::DoNotOptimize(keys);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void Save(benchmark::State& state) {
    const std::string bytes = Contents(std::size_t(state.range(0)));
    const std::string file = MakeFile("save.ini", bytes);
    // Two sets of values of the same lengths in turn: every write changes its key, and the file
    // keeps its size.
    std::vector<std::string> values[2];
    for (const char* key : kKeys) {
        values[0].push_back(std::string("A value of ") + key);
        values[1].push_back(std::string("B value of ") + key);
    }
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        for (std::size_t k = 0; k < std::size(kKeys); ++k)
            if (!WritePrivateProfileStringA(kSection, kKeys[k], values[turn][k].c_str(),
                                            file.c_str()))
                state.SkipWithError("a write failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 15 * std::int64_t(bytes.size()));
}

// The baseline: what a write does besides the edit itself, fifteen times - take the writers'
// lock, open and stamp the file, write a temporary file with its bytes and permission bits,
// flush it, rename it over the file, give the lock up.
void AtomicRewrites(benchmark::State& state) {
    const std::string bytes = Contents(std::size_t(state.range(0)));
    const std::string file = MakeFile("rewrite.ini", bytes);
    const std::string lockPath = Folder() + "/.rewrite.ini.lock";
    const std::string temp = Folder() + "/.rewrite.ini.tmp";
    for (auto _ : state) {
        for (int k = 0; k < 15; ++k) {
            const int lock =
                open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
            flock(lock, LOCK_EX);
            struct stat held, named, st;
            fstat(lock, &held);
            lstat(lockPath.c_str(), &named);
            const int target = open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            fstat(target, &st);
            unlink(temp.c_str());
            const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            fchmod(fd, st.st_mode & 07777);
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) {
                    state.SkipWithError("a write failed");
                    break;
                }
                done += std::size_t(n);
            }
            fdatasync(fd);
            rename(temp.c_str(), file.c_str());
            fstat(fd, &st);
            close(fd);
            close(target);
            unlink(lockPath.c_str());
            close(lock);
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 15 * std::int64_t(bytes.size()));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(ReadAndParse)->Apply(Sizes);
BENCHMARK(Load)->Apply(Sizes);
BENCHMARK(AtomicRewrites)->Apply(Sizes);
BENCHMARK(Save)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
