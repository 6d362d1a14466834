// bench_settings [ROUNDS=20]: the settings file's load (fifteen reads) and save (fifteen
// writes) against what they cannot do without: one plain read and parse of the file, and
// fifteen atomic rewrites of it; on files of 1 KB, 1 MB and 16 MB, in interleaved pairs. Each
// side of a pair repeats its work for a batch sized so that the baseline takes a few
// milliseconds, and the pair's ratio is of the two batches.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

// Keeps a result alive for the optimiser without costing anything.
template <typename T> void Keep(T& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

using Work = std::function<bool()>; // one unit of work; false when it failed

Work Load(const std::string& bytes) {
    // Two copies read in turn, so that every load finds the other file's parse in the cache and
    // reads and parses its file once, as the program's one load at start does.
    auto files = std::make_shared<std::array<std::string, 2>>(
        std::array{MakeFile("load-a.ini", bytes), MakeFile("load-b.ini", bytes)});
    return [files, turn = 0]() mutable {
        char buffer[260];
        const char* file = (*files)[turn ^= 1].c_str();
        for (const char* key : kKeys) {
            GetPrivateProfileStringA(kSection, key, "", buffer, sizeof buffer, file);
            Keep(buffer);
        }
        return true;
    };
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
Work ReadAndParse(const std::string& contents) {
    return [path = MakeFile("plain.ini", contents)] {
        const bench::FileBytes file = bench::ReadWholeFile(path.c_str());
        const std::string_view bytes = file.View();
        std::size_t sections = 0, keys = 0, text = 0;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const char* lf =
                static_cast<const char*>(std::memchr(bytes.data() + pos, '\n', bytes.size() - pos));
            const std::size_t end = lf ? std::size_t(lf - bytes.data()) : bytes.size();
            const std::string_view line = Trim(bytes.substr(pos, end - pos));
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
        Keep(sections);
        Keep(keys);
        Keep(text);
        return !bytes.empty();
    };
}

Work Save(const std::string& bytes) {
    // Two sets of values of the same lengths in turn: every write changes its key, and the file
    // keeps its size.
    auto values = std::make_shared<std::array<std::vector<std::string>, 2>>();
    for (const char* key : kKeys) {
        (*values)[0].push_back(std::string("A value of ") + key);
        (*values)[1].push_back(std::string("B value of ") + key);
    }
    return [values, file = MakeFile("save.ini", bytes), turn = 0]() mutable {
        turn ^= 1;
        for (std::size_t k = 0; k < std::size(kKeys); ++k)
            if (!WritePrivateProfileStringA(kSection, kKeys[k], (*values)[turn][k].c_str(),
                                            file.c_str()))
                return false;
        return true;
    };
}

// The baseline: what a write does besides the edit itself, fifteen times - take the writers'
// lock, open and stamp the file, write a temporary file with its bytes and permission bits,
// flush it, rename it over the file, give the lock up.
Work AtomicRewrites(const std::string& bytes) {
    const std::string file = MakeFile("rewrite.ini", bytes);
    const std::string lockPath = Folder() + "/.rewrite.ini.lock";
    const std::string temp = Folder() + "/.rewrite.ini.tmp";
    return [bytes, file, lockPath, temp] {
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
                if (n <= 0)
                    return false;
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
        return true;
    };
}

// Seconds for count units of work, or a negative number when one failed.
double Time(const Work& work, int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        if (!work())
            return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Pairing {
    const char* name;
    Work subject, baseline;
};

// Pairs of batches, the order alternating; prints the ratios subject / baseline.
bool Measure(const Pairing& p, std::size_t size, int rounds) {
    // A batch takes the baseline about 5 ms, so that the clock's grain does not count.
    int batch = 1;
    for (double t; (t = Time(p.baseline, batch)) < 5e-3; batch *= 2)
        if (t < 0)
            return false;
    std::vector<double> ratio, subjectUs, baselineUs;
    for (int round = 0; round < rounds; ++round) {
        double subject, baseline;
        if (round % 2 == 0) {
            subject = Time(p.subject, batch);
            baseline = Time(p.baseline, batch);
        } else {
            baseline = Time(p.baseline, batch);
            subject = Time(p.subject, batch);
        }
        if (subject < 0 || baseline < 0)
            return false;
        ratio.push_back(subject / baseline);
        subjectUs.push_back(subject / batch * 1e6);
        baselineUs.push_back(baseline / batch * 1e6);
    }
    std::printf("%-5s %8zu bytes  ratio %s   (median %.1f us vs %.1f us)\n", p.name, size,
                bench::Describe(bench::SpreadOf(ratio)).c_str(), bench::SpreadOf(subjectUs).median,
                bench::SpreadOf(baselineUs).median);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::printf("Settings load against one read and parse, save against fifteen atomic rewrites: "
                "%d interleaved pairs of batches, ratio = ours / baseline\n",
                rounds);
    for (const std::size_t size :
         {std::size_t(1) << 10, std::size_t(1) << 20, std::size_t(16) << 20}) {
        const std::string bytes = Contents(size);
        if (!Measure({"load", Load(bytes), ReadAndParse(bytes)}, size, rounds) ||
            !Measure({"save", Save(bytes), AtomicRewrites(bytes)}, size, rounds)) {
            std::fprintf(stderr, "a read or write of the settings file failed\n");
            return 1;
        }
    }
    return 0;
}
