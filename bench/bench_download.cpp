// bench_download [ROUNDS=5] [MEGABYTES...=16 256 1024]: the library's NR_DownloadPatch against
// `curl -o`, both fetching the same file from the same loopback server into the same file of the
// same folder, over plain http, https and plain http through tinyproxy, in interleaved triples
// (each side over an older copy and to a fresh file, like with like). Each side is timed from the
// moment it is asked to the moment the file is complete: curl from its spawn to its exit, the
// library from the call to its return (catalogue, its signature and the host list from the same
// server, Select Host answered the moment it shows, transfer, SHA-256, rename). The older copy a
// run replaces is flushed to disk beforehand; a fresh file's older copy is removed untimed. The
// first round of each transport (its first call in this process) is reported apart. A 1 ms timer on
// the UI thread records the longest time the thread went without running its event loop, from the
// call up to its return. A size is skipped when the disk holds less than four times it.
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
#include "tests/norvpatch/TestCertificates.h"
#include "tests/norvpatch/TinyProxy.h"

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
    // Ratios against curl writing over an older copy and writing a fresh file; round 1 (the
    // first call over the transport in this process) apart from the rest.
    double firstOverOld = 0, firstFresh = 0;
    std::vector<double> overOld, fresh, curlMBs, libraryMBs, blockMs, afterOkMs;
};

// How the library and curl reach the loopback server: plain http, https with the run's CA, or
// plain http through tinyproxy.
struct Transport {
    std::string name;
    LoopbackServer* server;
    std::vector<std::string> curlOptions;
    std::string httpProxy; // for the library's system settings (http_proxy), or ""
};

void Remove(const std::string& path) {
    unlink(path.c_str());
}

// Rounds for one size, each side over an older copy and to a fresh file, the order turning from
// round to round; false when a run failed (said on stderr).
bool MeasureSize(const Transport& t, QWidget* parent, OkOnShow& ok, const std::string& curl,
                 const std::string& dir, std::size_t megabytes, int rounds, SizeResult& out) {
    LoopbackServer& server = *t.server;
    const auto body = MakeBody(megabytes * 1000 * 1000, 0x9E3779B97F4A7C15ull);
    const std::string folder = dir + "/out";
    const std::string patch = folder + "/patch.bin";
    const std::string catalogue = CatalogueSection("NorvDemo", "9.0", "patch.bin", *body);
    server.Serve("/m/patch.bin", body);
    server.Serve("/feed/catalogue.ini", catalogue);
    server.Serve("/feed/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    server.Serve("/feed/hosts.ini", "[Loopback]\nurl=" + server.Url("/m/") + "\n");
    WriteFile(patch, *MakeBody(body->size(), 0x2545F4914F6CDD1Dull)); // the older version
    LibraryConfig config;
    config.parent = parent;
    config.servers = {server.Url("/feed/")};
    config.patchFolder = folder;
    Configure(config);
    if (!t.httpProxy.empty())
        setenv("http_proxy", t.httpProxy.c_str(), 1);
    else
        unsetenv("http_proxy");

    std::vector<std::string> curlArgs = {curl, "-s", "-f", "-o", patch};
    curlArgs.insert(curlArgs.end(), t.curlOptions.begin(), t.curlOptions.end());
    curlArgs.push_back(server.Url("/m/patch.bin"));
    const double mb = double(body->size()) / 1e6;
    for (int round = 0; round < rounds; ++round) {
        // Each side once over an older copy and once to a fresh file (the older copy removed,
        // untimed): its removal, as curl's truncation, costs what it costs on this disk.
        double curlOver = 0, curlFresh = 0;
        LibraryRun over, fresh;
        for (int turn = 0; turn < 4; ++turn) {
            const int which = (turn + round) % 4; // library/curl over a copy, library/curl fresh
            const bool toFresh = which >= 2;
            if (toFresh)
                Remove(patch);
            else if (access(patch.c_str(), F_OK) != 0)
                WriteFile(patch, *MakeBody(body->size(), 0x2545F4914F6CDD1Dull));
            FlushToDisk(patch);
            if (which % 2 == 1) {
                const bench::ProcessRun c = bench::RunProcess(curlArgs, 600);
                if (!c.Ok()) {
                    std::fprintf(stderr, "curl failed (status %d)\n", c.status);
                    return false;
                }
                (toFresh ? curlFresh : curlOver) = c.seconds;
                continue;
            }
            // The older copy may hold the same bytes as the patch after curl's turn: a library
            // that took it without a transfer would be timing nothing.
            const int fetched = server.CountRequests("/m/patch.bin");
            LibraryRun& library = toFresh ? fresh : over;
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
        if (round == 0) {
            out.firstOverOld = curlOver / over.seconds;
            out.firstFresh = curlFresh / fresh.seconds;
        } else {
            out.overOld.push_back(curlOver / over.seconds);
            out.fresh.push_back(curlFresh / fresh.seconds);
        }
        out.curlMBs.push_back(mb / curlOver);
        out.libraryMBs.push_back(mb / over.seconds);
        for (const LibraryRun* l : {&over, &fresh}) {
            out.blockMs.push_back(l->longestBlockMs);
            out.afterOkMs.push_back(l->longestAfterOkMs);
        }
        std::printf("  %s %4zu MB round %d: over a copy curl %.3f s, library %.3f s; fresh curl "
                    "%.3f s, library %.3f s; longest UI block %.1f ms\n",
                    t.name.c_str(), megabytes, round + 1, curlOver, over.seconds, curlFresh,
                    fresh.seconds, std::max(over.longestBlockMs, fresh.longestBlockMs));
        std::fflush(stdout);
    }
    unsetenv("http_proxy");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseLoopbackEnvironment();
    for (const char* name :
         {"CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR", "no_proxy", "NO_PROXY"})
        unsetenv(name);
    // The proxy choice of a person's own settings does not apply: the system settings do.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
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
    const TestCertificates certs = MakeTestCertificates(config.path().toStdString());
    if (!certs.ok) {
        std::fprintf(stderr, "cannot make the https server's certificates\n");
        return 1;
    }
    setenv("CURL_CA_BUNDLE", certs.caFile.c_str(), 1); // the library's, as a user names it
    LoopbackServer http, https(certs.server);
    TinyProxy proxy;
    if (http.Port() == 0 || https.Port() == 0 || !proxy.Running()) {
        std::fprintf(stderr, "cannot listen on loopback or start tinyproxy %s\n",
                     proxy.Problem().c_str());
        return 1;
    }
    // As most servers do: the catalogue, the host list and the patch may share a connection.
    http.KeepConnectionsOpen();
    https.KeepConnectionsOpen();
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    const std::vector<Transport> transports = {
        {"http", &http, {}, ""},
        {"https", &https, {"--cacert", certs.caFile}, ""},
        {"proxy", &http, {"-x", proxyUrl}, proxyUrl},
    };
    OkOnShow okOnShow;
    app.installEventFilter(&okOnShow);
    // A shown window as the library's parent: the download a person starts by hand, Select Host
    // and the Download dialog included.
    QWidget window;
    window.show();

    // Beside the build tree's binaries: a real disk, not a memory file system.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/bench-download-XXXXXX");
    struct Row {
        std::string transport;
        std::size_t megabytes;
        SizeResult r;
    };
    std::vector<Row> results;
    std::vector<std::string> skipped;
    for (const Transport& t : transports) {
        for (const std::size_t megabytes : sizes) {
            const std::uint64_t free = FreeBytes(dir.path().toStdString());
            if (free < 4 * megabytes * 1000 * 1000) {
                skipped.push_back(t.name + " " + std::to_string(megabytes) + " MB skipped: " +
                                  std::to_string(free / 1000000) + " MB free on the disk");
                continue;
            }
            SizeResult r;
            const std::string sub =
                dir.filePath(QString::fromStdString(t.name + std::to_string(megabytes)))
                    .toStdString();
            if (!MeasureSize(t, &window, okOnShow, curl, sub, megabytes, rounds, r))
                return 1;
            results.push_back({t.name, megabytes, r});
            QDir(QString::fromStdString(sub)).removeRecursively();
        }
    }

    std::printf("\nNR_DownloadPatch against curl -o, %d interleaved rounds per size and "
                "transport (catalogue and host list from the same server); ratio = curl's time "
                "/ the library's\n",
                rounds);
    for (const Row& row : results) {
        const SizeResult& r = row.r;
        std::printf("\n%s, %zu MB\n", row.transport.c_str(), row.megabytes);
        std::printf("  round 1 (first calls): ratio %.2f over a copy, %.2f to a fresh file\n",
                    r.firstOverOld, r.firstFresh);
        std::printf("  ratio over an older copy       %s\n",
                    bench::Describe(bench::SpreadOf(r.overOld)).c_str());
        std::printf("  ratio to a fresh file          %s\n",
                    bench::Describe(bench::SpreadOf(r.fresh)).c_str());
        std::printf("  curl MB/s (over a copy)        %s\n",
                    bench::Describe(bench::SpreadOf(r.curlMBs), "%.0f").c_str());
        std::printf("  library MB/s (over a copy)     %s\n",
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
