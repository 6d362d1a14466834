// bench_download [ROUNDS=5] [MEGABYTES...=16 256 1024]: the library's NR_DownloadPatch against
// `curl -o`, both fetching the same file from the same loopback server into the same file of the
// same folder, in interleaved pairs. Each side is timed from the moment it is asked to the moment
// the file is complete: curl from its spawn to its exit, the library from the call to its
// return (catalogue, host list, Select Host answered the moment it shows, transfer, SHA-256,
// rename). The file each side replaces is an older copy left by the other side, flushed to disk
// beforehand. A 1 ms timer on the UI thread records the longest time the thread went without
// running its event loop, from the call up to its return. A size is skipped when the disk holds
// less than four times it.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "bench/Paired.h"
#include "norvpatch/NorvPatch.h"
#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

// Bytes that do not compress and differ per seed (an xorshift stream).
std::shared_ptr<const std::string> MakeBody(std::size_t size, std::uint64_t seed) {
    auto body = std::make_shared<std::string>(size, '\0');
    std::uint64_t x = seed;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(body->data() + i, &x, 8);
    }
    return body;
}

// The older copy each timed run replaces is on disk already, as it would be on a user's machine,
// so that neither side pays for writing back the other side's file.
void FlushToDisk(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fdatasync(fd);
        close(fd);
    }
}

std::uint64_t FreeBytes(const std::string& folder) {
    struct statvfs st {};
    return statvfs(folder.c_str(), &st) == 0 ? std::uint64_t(st.f_bavail) * st.f_frsize : 0;
}

// Answers Select Host with OK the moment it is shown: a person's reaction time is not the
// library's. Pressed() tells whether it has, since the last Reset().
class OkOnShow : public QObject {
public:
    void Reset() { m_pressed = false; }
    bool Pressed() const { return m_pressed; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType() &&
            o->objectName() == QLatin1String("NorvPatchSelectHostDialog")) {
            auto* w = static_cast<QWidget*>(o);
            QTimer::singleShot(0, w, [this, w] {
                m_pressed = true;
                Click(w, "okButton");
            });
        }
        return false;
    }

private:
    bool m_pressed = false;
};

struct LibraryRun {
    NR_RESULT result = NR_DOWNLOAD_FAILED;
    double seconds = 0;
    double longestBlockMs = 0;   // from the call to its return
    double longestAfterOkMs = 0; // from the OK in Select Host (the whole call without it)
};

LibraryRun RunLibrary(OkOnShow& ok) {
    LibraryRun run;
    QElapsedTimer clock, sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    const auto gap = [&] {
        const double ms = double(sinceTick.nsecsElapsed()) / 1e6;
        run.longestBlockMs = std::max(run.longestBlockMs, ms);
        if (ok.Pressed())
            run.longestAfterOkMs = std::max(run.longestAfterOkMs, ms);
    };
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gap();
        sinceTick.start();
    });
    const bench::Watchdog watchdog(600, "NR_DownloadPatch"); // started and ended untimed
    ok.Reset();
    ticker.start(1);
    clock.start();
    sinceTick.start();
    run.result = NR_DownloadPatch();
    gap(); // the stretch from the last tick to the return is the end of the download: it counts
    if (!ok.Pressed())
        run.longestAfterOkMs = run.longestBlockMs;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    return run;
}

struct SizeResult {
    std::vector<double> ratio, curlMBs, libraryMBs, blockMs, afterOkMs;
};

// Rounds of pairs for one size; false when a run failed (said on stderr).
bool MeasureSize(LoopbackServer& server, QWidget* parent, OkOnShow& ok, const std::string& curl,
                 const std::string& dir, std::size_t megabytes, int rounds, SizeResult& out) {
    const auto body = MakeBody(megabytes * 1000 * 1000, 0x9E3779B97F4A7C15ull);
    server.Serve("/m/patch.bin", body);
    const std::string feed = dir + "/feed";
    const std::string folder = dir + "/out";
    const std::string patch = folder + "/patch.bin";
    WriteFile(feed + "/catalogue.ini", CatalogueSection("NorvDemo", "9.0", "patch.bin", *body));
    WriteFile(feed + "/hosts.ini", "[Loopback]\nurl=" + server.Url("/m/") + "\n");
    WriteFile(patch, *MakeBody(body->size(), 0x2545F4914F6CDD1Dull)); // the older version
    LibraryConfig config;
    config.parent = parent;
    config.servers = {feed};
    config.patchFolder = folder;
    Configure(config);

    const double mb = double(body->size()) / 1e6;
    for (int round = 0; round < rounds; ++round) {
        double curlSeconds = 0;
        LibraryRun library;
        for (int turn = 0; turn < 2; ++turn) {
            FlushToDisk(patch);
            if ((turn == 0) == (round % 2 == 0)) {
                const bench::ProcessRun c = bench::RunProcess(
                    {curl, "-s", "-f", "-o", patch, server.Url("/m/patch.bin")}, 600);
                if (!c.Ok()) {
                    std::fprintf(stderr, "curl failed (status %d)\n", c.status);
                    return false;
                }
                curlSeconds = c.seconds;
            } else {
                // The older copy holds the same bytes as the patch after curl's turn: a library
                // that took it without a transfer would be timing nothing.
                const int fetched = server.CountRequests("/m/patch.bin");
                library = RunLibrary(ok);
                if (library.result != NR_PATCH_DOWNLOADED) {
                    std::fprintf(stderr, "NR_DownloadPatch returned %d\n", library.result);
                    return false;
                }
                if (server.CountRequests("/m/patch.bin") == fetched) {
                    std::fprintf(stderr, "NR_DownloadPatch did not fetch the patch\n");
                    return false;
                }
            }
        }
        out.ratio.push_back(curlSeconds / library.seconds);
        out.curlMBs.push_back(mb / curlSeconds);
        out.libraryMBs.push_back(mb / library.seconds);
        out.blockMs.push_back(library.longestBlockMs);
        out.afterOkMs.push_back(library.longestAfterOkMs);
        std::printf("  %4zu MB round %d: curl %.3f s, library %.3f s, longest UI block %.1f ms "
                    "(%.1f ms after OK)\n",
                    megabytes, round + 1, curlSeconds, library.seconds, library.longestBlockMs,
                    library.longestAfterOkMs);
        std::fflush(stdout);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseLoopbackEnvironment();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::size_t> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::size_t(std::atol(argv[i])));
    if (sizes.empty())
        sizes = {16, 256, 1024};

    const std::string curl = QStandardPaths::findExecutable("curl").toStdString();
    if (curl.empty()) {
        std::fprintf(stderr, "the curl program is not on PATH\n");
        return 1;
    }
    LoopbackServer server;
    if (server.Port() == 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    OkOnShow okOnShow;
    app.installEventFilter(&okOnShow);
    // A shown window as the library's parent: the download a person starts by hand, Select Host
    // and the Download dialog included.
    QWidget window;
    window.show();

    // Beside the build tree's binaries: a real disk, not a memory file system.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/bench-download-XXXXXX");
    std::vector<std::pair<std::size_t, SizeResult>> results;
    std::vector<std::string> skipped;
    for (const std::size_t megabytes : sizes) {
        const std::uint64_t free = FreeBytes(dir.path().toStdString());
        if (free < 4 * megabytes * 1000 * 1000) {
            skipped.push_back(std::to_string(megabytes) + " MB skipped: " +
                              std::to_string(free / 1000000) + " MB free on the disk");
            continue;
        }
        SizeResult r;
        const std::string sub = dir.filePath(QString::number(megabytes)).toStdString();
        if (!MeasureSize(server, &window, okOnShow, curl, sub, megabytes, rounds, r))
            return 1;
        results.emplace_back(megabytes, r);
        QDir(QString::fromStdString(sub)).removeRecursively();
    }

    std::printf("\nNR_DownloadPatch against curl -o, %d interleaved pairs per size\n", rounds);
    for (const auto& [megabytes, r] : results) {
        std::printf("\n%zu MB\n", megabytes);
        std::printf("  throughput ratio library/curl  %s\n",
                    bench::Describe(bench::SpreadOf(r.ratio)).c_str());
        std::printf("  curl MB/s                      %s\n",
                    bench::Describe(bench::SpreadOf(r.curlMBs), "%.0f").c_str());
        std::printf("  library MB/s                   %s\n",
                    bench::Describe(bench::SpreadOf(r.libraryMBs), "%.0f").c_str());
        std::printf("  longest UI block (ms)          %s\n",
                    bench::Describe(bench::SpreadOf(r.blockMs), "%.1f").c_str());
        std::printf("  longest after the OK (ms)      %s\n",
                    bench::Describe(bench::SpreadOf(r.afterOkMs), "%.1f").c_str());
    }
    for (const std::string& line : skipped)
        std::printf("\n%s\n", line.c_str());
    return 0;
}
