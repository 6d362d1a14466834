// bench_download [MEGABYTES] [ROUNDS]: the library's download of a patch (default 256 MB) from
// the loopback server, hash check included, beside the curl command-line tool fetching the
// same file from the same server into the same folder. Prints the best round of each, their
// ratio, and the longest time the UI thread went without running its event loop during the
// library's downloads. Targets: ratio >= 0.9, longest block <= 50 ms.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "norvpatch/NorvPatch.h"
#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

std::shared_ptr<const std::string> MakeBody(std::size_t size) {
    auto body = std::make_shared<std::string>(size, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(body->data() + i, &x, 8);
    }
    return body;
}

double CurlSeconds(const std::string& url, const std::string& out) {
    QElapsedTimer clock;
    clock.start();
    const int rc = QProcess::execute(
        "curl", {"-s", "-f", "-o", QString::fromStdString(out), QString::fromStdString(url)});
    const double s = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(QString::fromStdString(out));
    return rc == 0 ? s : -1;
}

struct LibraryRound {
    double seconds = -1;
    double longestBlockMs = 0;
};

// From the user's OK in Select Host to the verified file: the transfer, hash and rename.
LibraryRound LibrarySeconds(const std::string& feed, const std::string& folder) {
    LibraryConfig s;
    s.servers = {feed};
    s.patchFolder = folder;
    Configure(s);
    LibraryRound round;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    bool measuring = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (measuring)
            round.longestBlockMs =
                std::max(round.longestBlockMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.start();
    });
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [&](QWidget* w) {
        clock.start();
        sinceTick.start();
        ticker.start(1);
        measuring = true;
        Click(w, "okButton");
    });
    const NR_RESULT r = NR_DownloadPatch();
    measuring = false;
    if (r == NR_PATCH_DOWNLOADED)
        round.seconds = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(QString::fromStdString(PatchFile()));
    return round;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    QApplication app(argc, argv);
    const std::size_t megabytes = argc > 1 ? std::size_t(std::atol(argv[1])) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    LoopbackServer server;
    if (server.Port() == 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const auto body = MakeBody(megabytes * 1000 * 1000);
    server.Serve("/m/patch.bin", body);

    // Beside the build tree's binaries, so that both writers use the same file system.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/bench-download-XXXXXX");
    const std::string feed = dir.filePath("feed").toStdString();
    const std::string folder = dir.filePath("out").toStdString();
    QDir().mkpath(QString::fromStdString(folder));
    WriteFile(feed + "/catalogue.ini", CatalogueSection("NorvDemo", "9.0", "patch.bin", *body));
    WriteFile(feed + "/hosts.ini", "[Loopback]\nurl=" + server.Url("/m/") + "\n");

    double bestCurl = 1e30, bestLib = 1e30, longestBlock = 0;
    for (int i = 0; i < rounds; ++i) {
        const double c = CurlSeconds(server.Url("/m/patch.bin"), folder + "/curl.bin");
        const LibraryRound l = LibrarySeconds(feed, folder);
        if (c < 0 || l.seconds < 0) {
            std::fprintf(stderr, "round %d failed (curl %.3f s, library %.3f s)\n", i + 1, c,
                         l.seconds);
            return 1;
        }
        bestCurl = std::min(bestCurl, c);
        bestLib = std::min(bestLib, l.seconds);
        longestBlock = std::max(longestBlock, l.longestBlockMs);
        std::printf("round %d: curl %.3f s, library %.3f s, UI thread longest block %.1f ms\n",
                    i + 1, c, l.seconds, l.longestBlockMs);
    }
    const double mb = double(body->size()) / 1e6;
    const double ratio = bestCurl / bestLib;
    std::printf("%zu MB, best of %d\n", megabytes, rounds);
    std::printf("curl command line : %8.1f MB/s\n", mb / bestCurl);
    std::printf("libNorvPatch      : %8.1f MB/s (SHA-256 included)\n", mb / bestLib);
    std::printf("ratio             : %8.2f x   (target >= 0.90: %s)\n", ratio,
                ratio >= 0.9 ? "met" : "missed");
    std::printf("UI thread blocked : %8.1f ms (longest; target <= 50 ms: %s)\n", longestBlock,
                longestBlock <= 50 ? "met" : "missed");
    return 0;
}
