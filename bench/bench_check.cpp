// bench_check [ROUNDS=10] [PRODUCTS...=10 1000 100000]: NR_CheckForPatch (not abortable, its
// progress window included) on a catalogue of that many products, the product asked for last,
// against one plain read of the same file, in interleaved pairs. Twice per size: from a folder
// feed, and from a loopback HTTP server with the catalogue signed by the build tree's key (the
// signature's fetch and check included). A catalogue of 100,000 products is about 14 MB. Every
// line says the check's result: a catalogue the library refuses is reported as refused, not
// timed as a check.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Paired.h"
#include "norvpatch/NorvPatch.h"
#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TestCertificates.h"
#include <fstream>
#include <openssl/evp.h>

using namespace testing_support;

namespace {

// products-1 other products of the usual shape, then the one asked for, newer than installed.
std::string MakeCatalogue(int products) {
    std::string text = "; generated for the check benchmark\n";
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    char line[160];
    for (int i = 1; i < products; ++i) {
        std::string digest;
        for (int k = 0; k < 4; ++k) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(x));
            digest += hex;
        }
        std::snprintf(line, sizeof line,
                      "[Product%06d]\nversion=%d.%d.%d\nfile=product%06d-patch.bin\nsize=%llu\n"
                      "sha256=%s\n",
                      i, i % 7 + 1, i % 13, i % 101, i,
                      static_cast<unsigned long long>(x % 500000000 + 1000), digest.c_str());
        text += line;
    }
    return text + CatalogueSection("NorvDemo", "9.0", "NorvDemoPatch", "the patch");
}

const char* ResultName(NR_RESULT r) {
    switch (r) {
    case NR_PATCH_FOUND:
        return "patch found";
    case NR_UP_TO_DATE:
        return "up to date";
    case NR_USER_ABORTED:
        return "cancelled";
    case NR_NO_CONNECTION:
        return "no server answered";
    default:
        return "unexpected";
    }
}

struct Line {
    std::string label;
    NR_RESULT result = NR_PATCH_FOUND;
    std::vector<double> ratio, checkMs, readMs;
};

Line Measure(const std::string& label, const std::string& server, const std::string& file,
             int rounds) {
    Line line;
    line.label = label;
    LibraryConfig config;
    config.parent = nullptr; // unattended: a refused catalogue must not wait for a person
    config.servers = {server};
    Configure(config);
    {
        const bench::Watchdog watchdog(60, "NR_CheckForPatch");
        NR_CheckForPatch(false); // unmeasured: the first window and the first transfer set up once
    }
    for (int round = 0; round < rounds; ++round) {
        double checkSeconds = 0, readSeconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer clock;
            if ((turn == 0) == (round % 2 == 0)) {
                clock.start();
                // Freed inside the time, as the check frees its copy before it returns.
                if (bench::ReadWholeFile(file.c_str()).size == 0)
                    std::fprintf(stderr, "cannot read %s\n", file.c_str());
                readSeconds = double(clock.nsecsElapsed()) / 1e9;
            } else {
                const bench::Watchdog watchdog(60, "NR_CheckForPatch"); // started untimed
                clock.start();
                const NR_RESULT r = NR_CheckForPatch(false);
                checkSeconds = double(clock.nsecsElapsed()) / 1e9;
                if (r != NR_PATCH_FOUND)
                    line.result = r;
            }
        }
        line.ratio.push_back(checkSeconds / readSeconds);
        line.checkMs.push_back(checkSeconds * 1e3);
        line.readMs.push_back(readSeconds * 1e3);
    }
    return line;
}

// The child's side of a first check: one NR_CheckForPatch in a fresh process, its time (ms) and
// result written to out.
int FirstCheck(const std::string& server, const std::string& out) {
    LibraryConfig config;
    config.parent = nullptr;
    config.servers = {server};
    Configure(config);
    const bench::Watchdog watchdog(60, "NR_CheckForPatch");
    QElapsedTimer clock;
    clock.start();
    const NR_RESULT r = NR_CheckForPatch(false);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::ofstream(out) << ms << " " << r << "\n";
    return 0;
}

double Sha512Seconds(const std::string& text) {
    QElapsedTimer clock;
    clock.start();
    unsigned char digest[64];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha512(), nullptr);
    return double(clock.nsecsElapsed()) / 1e9;
}

struct FirstLine {
    std::string label;
    NR_RESULT result = NR_PATCH_FOUND;
    std::vector<double> ratio, checkMs, curlMs, shaMs;
};

// The first check of a process (a child of this one, timed from the call to its return) against
// curl fetching the same file the same way plus one SHA-512 pass over it, in pairs.
FirstLine MeasureFirst(const std::string& label, const std::string& self, const std::string& url,
                       const std::vector<std::string>& curlOptions, const std::string& text,
                       const std::string& scratch, int rounds) {
    FirstLine line;
    line.label = label;
    const std::string out = scratch + "/first.txt";
    std::vector<std::string> curl = {"/usr/bin/curl", "-s", "-f", "-o", "/dev/null"};
    curl.insert(curl.end(), curlOptions.begin(), curlOptions.end());
    curl.push_back(url + "catalogue.ini");
    for (int round = 0; round < rounds; ++round) {
        double checkMs = 0, curlSeconds = 0, shaSeconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                const bench::ProcessRun c = bench::RunProcess(curl, 60);
                curlSeconds = c.seconds;
                shaSeconds = Sha512Seconds(text);
                if (!c.Ok())
                    std::fprintf(stderr, "curl failed (status %d)\n", c.status);
            } else {
                bench::RunProcess({self, "--first", url, out}, 60);
                std::ifstream in(out);
                int r = 0;
                in >> checkMs >> r;
                if (r != NR_PATCH_FOUND)
                    line.result = NR_RESULT(r);
            }
        }
        line.ratio.push_back(checkMs / ((curlSeconds + shaSeconds) * 1e3));
        line.checkMs.push_back(checkMs);
        line.curlMs.push_back(curlSeconds * 1e3);
        line.shaMs.push_back(shaSeconds * 1e3);
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseLoopbackEnvironment();
    for (const char* name : {"SSL_CERT_FILE", "SSL_CERT_DIR", "no_proxy", "NO_PROXY"})
        unsetenv(name);
    if (argc == 4 && std::string(argv[1]) == "--first") {
        QApplication app(argc, argv);
        return FirstCheck(argv[2], argv[3]);
    }
    unsetenv("CURL_CA_BUNDLE");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty())
        counts = {10, 1000, 100000};

    QTemporaryDir dir;
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    if (!certs.ok) {
        std::fprintf(stderr, "cannot make the https server's certificates\n");
        return 1;
    }
    setenv("CURL_CA_BUNDLE", certs.caFile.c_str(), 1); // the library's (and its children's)
    LoopbackServer server, https(certs.server);
    if (server.Port() == 0 || https.Port() == 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    // As most servers do: a signed catalogue's signature may follow it on its connection.
    server.KeepConnectionsOpen();
    https.KeepConnectionsOpen();
    std::vector<FirstLine> firsts;
    // The serials the checks accept are recorded here, not in the user's own state folder.
    QTemporaryDir state;
    setenv("XDG_STATE_HOME", state.path().toLocal8Bit().constData(), 1);
    std::vector<Line> lines;
    for (const int products : counts) {
        const std::string catalogue = MakeCatalogue(products);
        const std::string name = std::to_string(products);
        const std::string feed = dir.filePath(QString::fromStdString(name)).toStdString();
        const std::string file = feed + "/catalogue.ini";
        WriteFile(file, catalogue);
        const std::string signature = SignCatalogue(catalogue);
        if (signature.empty()) {
            std::fprintf(stderr, "cannot sign with the build tree's key\n");
            return 1;
        }
        server.Serve("/" + name + "/catalogue.ini", catalogue);
        server.Serve("/" + name + "/catalogue.ini.sig", signature);
        https.Serve("/" + name + "/catalogue.ini", catalogue);

        char size[64];
        std::snprintf(size, sizeof size, "%d products (%.2f MB)", products,
                      double(catalogue.size()) / 1e6);
        lines.push_back(Measure(std::string(size) + ", folder feed", feed, file, rounds));
        lines.push_back(Measure(std::string(size) + ", signed http feed",
                                server.Url("/" + name + "/"), file, rounds));
        lines.push_back(
            Measure(std::string(size) + ", https feed", https.Url("/" + name + "/"), file, rounds));
        if (products != counts.back())
            continue;
        // Only the largest: the first check of a process, against curl and one SHA-512 pass.
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        firsts.push_back(MeasureFirst(std::string(size) + ", signed http feed", self,
                                      server.Url("/" + name + "/"), {}, catalogue,
                                      dir.path().toStdString(), rounds));
        firsts.push_back(MeasureFirst(std::string(size) + ", https feed", self,
                                      https.Url("/" + name + "/"), {"--cacert", certs.caFile},
                                      catalogue, dir.path().toStdString(), rounds));
    }

    std::printf("NR_CheckForPatch against one plain read of the catalogue file, %d interleaved "
                "pairs, ratio = check / read\n",
                rounds);
    for (const Line& l : lines) {
        std::printf("\n%s\n", l.label.c_str());
        if (l.result != NR_PATCH_FOUND)
            std::printf("  REFUSED: the check returned %d (%s), not 1 (patch found); the times "
                        "below are of the refusal\n",
                        l.result, ResultName(l.result));
        else
            std::printf("  result 1 (patch found) in every round\n");
        std::printf("  ratio check/read   %s\n", bench::Describe(bench::SpreadOf(l.ratio)).c_str());
        std::printf("  check (ms)         %s\n",
                    bench::Describe(bench::SpreadOf(l.checkMs), "%.2f").c_str());
        std::printf("  read (ms)          %s\n",
                    bench::Describe(bench::SpreadOf(l.readMs), "%.3f").c_str());
    }
    std::printf("\nThe first NR_CheckForPatch of a process (from the call to its return) against "
                "curl -o /dev/null of the same catalogue (spawn to exit) plus one SHA-512 pass "
                "over it, %d interleaved pairs, ratio = check / (curl + SHA-512)\n",
                rounds);
    for (const FirstLine& l : firsts) {
        std::printf("\n%s, first check\n", l.label.c_str());
        if (l.result != NR_PATCH_FOUND)
            std::printf("  REFUSED: a check returned %d (%s)\n", l.result, ResultName(l.result));
        std::printf("  ratio              %s\n", bench::Describe(bench::SpreadOf(l.ratio)).c_str());
        std::printf("  check (ms)         %s\n",
                    bench::Describe(bench::SpreadOf(l.checkMs), "%.1f").c_str());
        std::printf("  curl (ms)          %s\n",
                    bench::Describe(bench::SpreadOf(l.curlMs), "%.1f").c_str());
        std::printf("  SHA-512 (ms)       %s\n",
                    bench::Describe(bench::SpreadOf(l.shaMs), "%.1f").c_str());
    }
    return 0;
}
