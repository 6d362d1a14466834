// bench_startup [ROUNDS=20] [TIMEOUT_SECONDS=10]: the driver's unattended run (-download), a
// whole process from spawn to exit, beside the minimal Qt program, in interleaved pairs:
//   - with the recording fake library, which finds and downloads at once a patch that does
//     nothing (/bin/true);
//   - with the real library on the demo folder feed (build/demo-feed);
//   - with the real library on the same feed served by a loopback HTTP server in this process,
//     its catalogue signed with the build tree's key (by the build tree's signing tool);
//   - the same feed over https (a CA made for the run, named by CURL_CA_BUNDLE);
//   - the http feed through a local proxy (Debian's tinyproxy, named by http_proxy).
// Each driver runs from a folder of its own (copies of the driver and the library beside a
// settings file written for the purpose), so nothing in build/bin is touched. A run that has not
// ended within the timeout is killed and its line says it did not finish.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "bench/FileServer.h"
#include "bench/Paired.h"
#include "tests/norvpatch/TestCertificates.h"
#include "tests/norvpatch/TinyProxy.h"

namespace {
namespace fs = std::filesystem;
using bench::ProcessRun;

struct Subject {
    Subject(std::string name, fs::path driver,
            std::vector<std::pair<std::string, std::string>> environment = {})
        : name(std::move(name)), driver(std::move(driver)), environment(std::move(environment)) {}
    std::string name;
    fs::path driver;
    // Set for the driver's runs only (the minimal program runs without them).
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<double> wallRatio, rssRatio, wallMs, rssMib, floorWallMs, floorRssMib;
    std::string stopped; // why the subject was given up, or empty
};

fs::path MakeScratch() {
    std::string pattern = (fs::temp_directory_path() / "bench-startup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

// A driver folder as installed: the driver beside the fake library; or beside everything the
// real library's folder holds (the parts it loads later, its trusted keys) but a settings file,
// and a settings file of its own naming the feed.
fs::path DriverFolder(const fs::path& scratch, const std::string& name, const fs::path& library,
                      const std::string& feed) {
    const fs::path dir = scratch / name;
    fs::create_directories(dir);
    if (feed.empty()) {
        fs::copy_file(PATCHDRIVER_EXE, dir / "PatchDriver");
        fs::copy_file(library, dir / "libNorvPatch.so");
    } else {
        for (const fs::directory_entry& e : fs::directory_iterator(library.parent_path()))
            if (e.path().extension() != ".ini")
                fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::copy_symlinks);
        fs::copy_file(PATCHDRIVER_EXE, dir / "PatchDriver", fs::copy_options::overwrite_existing);
    }
    if (!feed.empty())
        std::ofstream(dir / "PatchDriver.ini")
            << "[ApplicationInfo]\n"
            << "ProductName=NorvDemo\n"
            << "DisplayName=Norv Demo\n"
            << "PatchFolder=" << (dir / "patches").string() << "\n"
            << "CurrentVersion=1.0\n"
            << "DirectoryServer1=" << feed << "\n"
            << "VersionCheckAbortable=1\n"
            << "AutoDelete=0\n";
    return dir / "PatchDriver";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo catalogue's signature by the build tree's key, made in scratch; empty on failure.
std::string SignDemoCatalogue(const fs::path& scratch) {
    const fs::path copy = scratch / "catalogue.ini";
    fs::copy_file(fs::path(NORVPATCH_DEMO_FEED) / "catalogue.ini", copy);
    if (!bench::RunProcess({NORVPATCH_SIGN_TOOL, "sign", NORVPATCH_SIGNING_KEY, copy.string()}, 30)
             .Ok())
        return {};
    return ReadFile(scratch / "catalogue.ini.sig");
}

ProcessRun RunFloor(double timeout) {
    return bench::RunProcess({MINIMAL_QT_EXE}, timeout);
}

int g_keep = -1; // the proxy, a child of this process that outlives every run

ProcessRun RunDriver(const Subject& s, double timeout) {
    for (const auto& [name, value] : s.environment)
        setenv(name.c_str(), value.c_str(), 1);
    const ProcessRun run = bench::RunProcess({s.driver.string(), "-download"}, timeout);
    for (const auto& [name, value] : s.environment)
        unsetenv(name.c_str());
    bench::KillOrphans(g_keep); // the patch the driver started, left running when it quit
    return run;
}

std::string WhyStopped(const ProcessRun& run, double timeout) {
    char text[128];
    if (run.ending == ProcessRun::TimedOut)
        std::snprintf(text, sizeof text, "did not finish within %.0f s (killed)", timeout);
    else if (run.ending == ProcessRun::NotStarted)
        std::snprintf(text, sizeof text, "could not be started");
    else
        std::snprintf(text, sizeof text, "ended with status %d", run.status);
    return text;
}

// "; the library's last log line: ..." when the library logged anything.
std::string LastLine(const fs::path& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last.empty() ? "" : "; the library's last log line: " + last;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const double timeout = argc > 2 ? std::atof(argv[2]) : 10;
    bench::UseLoopbackEnvironment();
    // What the fake library answers; the real library ignores these.
    setenv("FAKE_NORVPATCH_CHECK", "1", 1);
    setenv("FAKE_NORVPATCH_DOWNLOAD", "2", 1);
    setenv("FAKE_NORVPATCH_PATCH_FILE", "/bin/true", 1);
    bench::AdoptOrphans();

    const fs::path scratch = MakeScratch();
    // Qt's runtime folder, private as Qt wants it, rather than a fallback it warns about.
    fs::create_directory(scratch / "runtime");
    fs::permissions(scratch / "runtime", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
    // The catalogue serials the runs accept are recorded there too, not in the user's own.
    setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
    const std::string signature = SignDemoCatalogue(scratch);
    if (signature.empty()) {
        std::fprintf(stderr, "cannot sign the demo feed's catalogue with the build tree's key\n");
        return 1;
    }
    const bench::FileServer server("/demo-feed/", NORVPATCH_DEMO_FEED,
                                   {{"/demo-feed/catalogue.ini.sig", signature}});
    const testing_support::TestCertificates certs =
        testing_support::MakeTestCertificates(scratch.string());
    if (!certs.ok) {
        std::fprintf(stderr, "cannot make the https server's certificates\n");
        return 1;
    }
    const bench::FileServer https("/demo-feed/", NORVPATCH_DEMO_FEED, {},
                                  certs.server.certificateFile, certs.server.keyFile);
    // The same, for a server that closes each connection after its answer: every request of the
    // run then pays its own connection and handshake.
    const bench::FileServer httpsClosing("/demo-feed/", NORVPATCH_DEMO_FEED, {},
                                         certs.server.certificateFile, certs.server.keyFile,
                                         bench::FileServer::Connections::ClosedAfterEachAnswer);
    if (server.Port() == 0 || https.Port() == 0 || httpsClosing.Port() == 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const testing_support::TinyProxy proxy;
    if (!proxy.Running()) {
        std::fprintf(stderr, "cannot start tinyproxy: %s\n", proxy.Problem().c_str());
        return 1;
    }
    g_keep = proxy.Pid();
    // Whichever of the CA variables the machine sets, the run's CA is the one that counts.
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR"})
        unsetenv(name);
    std::vector<Subject> subjects = {
        {"fake library", DriverFolder(scratch, "fake", FAKE_LIBRARY, "")},
        {"real library, demo folder feed",
         DriverFolder(scratch, "folder", NORVPATCH_LIBRARY, NORVPATCH_DEMO_FEED)},
        {"real library, signed loopback http feed",
         DriverFolder(scratch, "http", NORVPATCH_LIBRARY, server.Url("/demo-feed/"))},
        {"real library, loopback https feed",
         DriverFolder(scratch, "https", NORVPATCH_LIBRARY, https.Url("/demo-feed/")),
         {{"CURL_CA_BUNDLE", certs.caFile}}},
        {"real library, loopback https feed, server closing each connection",
         DriverFolder(scratch, "https-closing", NORVPATCH_LIBRARY, httpsClosing.Url("/demo-feed/")),
         {{"CURL_CA_BUNDLE", certs.caFile}}},
        {"real library, signed http feed through a local proxy (tinyproxy)",
         DriverFolder(scratch, "proxy", NORVPATCH_LIBRARY, server.Url("/demo-feed/")),
         {{"http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port())}}},
    };

    // One run of each first, unmeasured: it fills the page cache, and a subject that cannot
    // finish is found out once rather than in every round.
    RunFloor(timeout);
    // The library logs this run only, so that a run that stops can say where.
    for (Subject& s : subjects) {
        const std::string log = (scratch / (s.driver.parent_path().filename().string() + ".log"));
        setenv("NORVPATCH_LOG", log.c_str(), 1);
        const ProcessRun run = RunDriver(s, timeout);
        unsetenv("NORVPATCH_LOG");
        if (!run.Ok())
            s.stopped = WhyStopped(run, timeout) + LastLine(log);
    }

    // Pairs alternate their order, so that a drift of the machine falls on both sides.
    for (int round = 0; round < rounds; ++round) {
        for (Subject& s : subjects) {
            if (!s.stopped.empty())
                continue;
            ProcessRun floor, driver;
            if (round % 2 == 0) {
                floor = RunFloor(timeout);
                driver = RunDriver(s, timeout);
            } else {
                driver = RunDriver(s, timeout);
                floor = RunFloor(timeout);
            }
            if (!floor.Ok()) {
                std::fprintf(stderr, "the minimal Qt program %s\n",
                             WhyStopped(floor, timeout).c_str());
                return 1;
            }
            if (!driver.Ok()) {
                s.stopped = WhyStopped(driver, timeout);
                continue;
            }
            s.wallRatio.push_back(driver.seconds / floor.seconds);
            s.rssRatio.push_back(double(driver.peakRssKb) / double(floor.peakRssKb));
            s.wallMs.push_back(driver.seconds * 1e3);
            s.floorWallMs.push_back(floor.seconds * 1e3);
            s.rssMib.push_back(double(driver.peakRssKb) / 1024);
            s.floorRssMib.push_back(double(floor.peakRssKb) / 1024);
        }
    }

    std::printf("Unattended run (PatchDriver -download) against the minimal Qt program: %d "
                "interleaved pairs, ratio = driver / minimal\n",
                rounds);
    for (const Subject& s : subjects) {
        std::printf("\n%s (%zu pairs)\n", s.name.c_str(), s.wallRatio.size());
        if (!s.wallRatio.empty()) {
            std::printf("  wall time ratio     %s\n",
                        bench::Describe(bench::SpreadOf(s.wallRatio)).c_str());
            std::printf("  peak RSS ratio      %s\n",
                        bench::Describe(bench::SpreadOf(s.rssRatio)).c_str());
            std::printf("  median wall         %.1f ms vs %.1f ms\n",
                        bench::SpreadOf(s.wallMs).median, bench::SpreadOf(s.floorWallMs).median);
            std::printf("  median peak RSS     %.1f MiB vs %.1f MiB\n",
                        bench::SpreadOf(s.rssMib).median, bench::SpreadOf(s.floorRssMib).median);
        }
        if (!s.stopped.empty())
            std::printf("  given up: the run %s\n", s.stopped.c_str());
    }
    // A child's peak is read as at least this process's own (posix_spawn shares the memory
    // until exec): the figures above hold only while this process stays below the floor's.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("\nthis process's own peak RSS: %.1f MiB (no child's reading can be lower)\n",
                double(self.ru_maxrss) / 1024);
    fs::remove_all(scratch);
    return 0;
}
