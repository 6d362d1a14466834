// Both sides of the library's limits, and inputs with more than one of a thing: the patch path
// at the driver's buffer, every small file at its 64 MiB cap, the minimum rate over each of its
// windows, a resumed download answered with another range, the part files of other runs that
// must stay, the file names of a catalogue, and the trace of a line with two logins.
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

const std::string kPatch = "#!/bin/sh\necho patched\n" + std::string(100000, '#') + "\n";
constexpr std::size_t kSmallFileLimit = std::size_t(64) << 20;

template <typename Row> std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// text, filled with comment lines before it to exactly bytes.
std::string PaddedTo(const std::string& text, std::size_t bytes) {
    std::string out;
    out.reserve(bytes);
    const std::string line = ";" + std::string(98, 'x') + "\n";
    while (out.size() + line.size() + text.size() + 2 < bytes)
        out += line;
    out += ";" + std::string(bytes - out.size() - text.size() - 2, 'x') + "\n";
    return out + text;
}

// A folder feed ("feed") whose host list points at the loopback server, patches into
// "patches", and a user who takes the first host.
class Feed : public ::testing::Test {
public:
    QTemporaryDir dir;
    LoopbackServer server;

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(server.Port(), 0);
        Publish(kPatch);
    }
    void Publish(const std::string& patch, const std::string& file = "P") {
        WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", file, patch));
        WriteFile(Path("feed/hosts.ini"), "[One]\nurl=" + server.Url("/one/") + "\n");
    }
    LibraryConfig Basic() const {
        LibraryConfig s;
        s.servers = {Path("feed")};
        s.patchFolder = Path("patches");
        return s;
    }
    NR_RESULT Download(const LibraryConfig& s) {
        Configure(s);
        UserScript user;
        user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
        return NR_DownloadPatch();
    }
};

// ---- the patch's path and the driver's 260-byte buffer ----

class PatchPathLength : public Feed, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PatchPathLength, FitsTheDriversBufferOrIsRefusedBeforeAnyTransfer) {
    const std::size_t length = GetParam();
    server.Serve("/one/NorvDemoPatch", kPatch);
    Publish(kPatch, "NorvDemoPatch");
    const std::string tail = "/NorvDemoPatch";
    const std::string base = Path("") + "/";
    ASSERT_LT(base.size() + tail.size(), length);
    LibraryConfig s = Basic();
    s.patchFolder = base + std::string(length - base.size() - tail.size(), 'd');
    const std::string path = s.patchFolder + tail;
    ASSERT_EQ(path.size(), length);
    ReportReader reader;
    const NR_RESULT result = Download(s);
    if (length < NR_PATCH_FILE_BUFFER) {
        ASSERT_EQ(result, NR_PATCH_DOWNLOADED);
        EXPECT_EQ(PatchFile(), path);
        EXPECT_EQ(ReadFile(path), kPatch);
        return;
    }
    // Never "downloaded" with a file the driver cannot be told of (an earlier row's patch is
    // still the last one verified).
    EXPECT_EQ(result, NR_DOWNLOAD_FAILED);
    EXPECT_NE(PatchFile(), path);
    EXPECT_EQ(server.CountRequests("/one/NorvDemoPatch"), 0);
    ASSERT_EQ(reader.Lines().size(), 1u);
    EXPECT_NE(reader.Lines()[0].find("longer than 259 bytes"), std::string::npos)
        << reader.Lines()[0];
}

INSTANTIATE_TEST_SUITE_P(Table, PatchPathLength, ::testing::Values(259, 260, 261),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

// ---- every small file the library reads stops at 64 MiB, wherever it comes from ----

enum class SmallFile { Catalogue, HostList, Signature };
enum class From { Folder, Http };
struct CapCase {
    const char* name;
    SmallFile file;
    From from;
    std::size_t bytes;
};
void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

class SmallFileCap : public Feed, public ::testing::WithParamInterface<CapCase> {};

TEST_P(SmallFileCap, TakesTheLimitAndRefusesAByteMore) {
    const CapCase& c = GetParam();
    const bool over = c.bytes > kSmallFileLimit;
    server.Serve("/one/P", kPatch);
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "P", kPatch);
    const std::string hosts = "[One]\nurl=" + server.Url("/one/") + "\n";
    std::string feed, url;
    if (c.from == From::Folder) {
        feed = Path("feed");
        WriteFile(feed + "/catalogue.ini", catalogue);
        WriteFile(feed + "/hosts.ini",
                  c.file == SmallFile::HostList ? PaddedTo(hosts, c.bytes) : hosts);
        url = "file://" + feed + "/" +
              (c.file == SmallFile::HostList ? "hosts.ini" : "catalogue.ini");
    } else {
        feed = server.Url("/feed/");
        std::string text =
            c.file == SmallFile::Catalogue ? PaddedTo(catalogue, c.bytes) : catalogue;
        server.Serve("/feed/hosts.ini",
                     c.file == SmallFile::HostList ? PaddedTo(hosts, c.bytes) : hosts);
        // A signature of 64 MiB is read and judged: it is no signature of the catalogue.
        server.Serve("/feed/catalogue.ini.sig", c.file == SmallFile::Signature
                                                    ? std::string(c.bytes, 'A')
                                                    : SignWithTrustedKey(text));
        server.Serve("/feed/catalogue.ini", std::make_shared<const std::string>(std::move(text)));
        url = feed + (c.file == SmallFile::HostList    ? "hosts.ini"
                      : c.file == SmallFile::Signature ? "catalogue.ini.sig"
                                                       : "catalogue.ini");
    }
    LibraryConfig s = Basic();
    s.servers = {feed};
    ReportReader reader;
    const NR_RESULT result = Download(s);
    const std::string refused = url + ": more data than expected, or it could not be stored";
    switch (c.file) {
    case SmallFile::HostList:
        EXPECT_EQ(result, over ? NR_NO_HOST_LIST : NR_PATCH_DOWNLOADED);
        EXPECT_EQ(reader.Lines(),
                  over ? std::vector<std::string>{refused} : std::vector<std::string>{});
        break;
    case SmallFile::Catalogue:
        EXPECT_EQ(result, over ? NR_NO_CONNECTION : NR_PATCH_DOWNLOADED);
        EXPECT_EQ(reader.Lines(),
                  over ? std::vector<std::string>{refused} : std::vector<std::string>{});
        break;
    case SmallFile::Signature:
        EXPECT_EQ(result, NR_NO_CONNECTION);
        EXPECT_EQ(reader.Lines(), std::vector<std::string>{
                                      over ? refused : url + ": is not a catalogue signature"});
        break;
    }
    EXPECT_EQ(server.CountRequests("/one/P"), result == NR_PATCH_DOWNLOADED ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmallFileCap,
    ::testing::Values(
        CapCase{"FolderHostListOf64MiB", SmallFile::HostList, From::Folder, kSmallFileLimit},
        CapCase{"FolderHostListOneByteOver", SmallFile::HostList, From::Folder,
                kSmallFileLimit + 1},
        CapCase{"HttpHostListOf64MiB", SmallFile::HostList, From::Http, kSmallFileLimit},
        CapCase{"HttpHostListOneByteOver", SmallFile::HostList, From::Http, kSmallFileLimit + 1},
        CapCase{"HttpCatalogueOf64MiB", SmallFile::Catalogue, From::Http, kSmallFileLimit},
        CapCase{"HttpCatalogueOneByteOver", SmallFile::Catalogue, From::Http, kSmallFileLimit + 1},
        CapCase{"HttpSignatureOf64MiB", SmallFile::Signature, From::Http, kSmallFileLimit},
        CapCase{"HttpSignatureOneByteOver", SmallFile::Signature, From::Http, kSmallFileLimit + 1}),
    RowName<CapCase>);

// ---- the minimum rate holds over each window, not only the first ----

struct RateCase {
    const char* name;
    Fault pace;
    bool kept;
};
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class MinimumRate : public Feed, public ::testing::WithParamInterface<RateCase> {};

TEST_P(MinimumRate, IsAskedOfEveryWindow) {
    ScopedEnv rate("NORVPATCH_MIN_RATE", "1000");
    ScopedEnv window("NORVPATCH_RATE_WINDOW", "1");
    server.Serve("/one/P", kPatch, GetParam().pace);
    ReportReader reader;
    const NR_RESULT result = Download(Basic());
    if (GetParam().kept) {
        EXPECT_EQ(result, NR_PATCH_DOWNLOADED);
        EXPECT_EQ(reader.Lines(), std::vector<std::string>{});
        return;
    }
    EXPECT_EQ(result, NR_DOWNLOAD_FAILED);
    EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{});
    EXPECT_EQ(reader.Lines(), std::vector<std::string>{server.Url("/one/P") +
                                                       ": slower than 1000 bytes/s over 1 s"});
}

INSTANTIATE_TEST_SUITE_P(Table, MinimumRate,
                         ::testing::Values(
                             // Half the patch in the first window, then three bytes a second.
                             RateCase{"QuickFirstWindowThenTrickle", Fault::QuickThenTrickle,
                                      false},
                             // Some 50,000 bytes a second in pauses of 100 ms, over two windows.
                             RateCase{"SteadilyAboveTheMinimum", Fault::Paced, true}),
                         RowName<RateCase>);

// ---- a wait shorter than its timeout is no failure (the longer ones are rows elsewhere) ----

struct WaitCase {
    const char* name;
    const char* variable; // the timeout set to 2 s
    Fault pace;
};
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class WaitWithinItsTimeout : public Feed, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitWithinItsTimeout, IsWaitedFor) {
    const ScopedEnv timeout(GetParam().variable, "2");
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "P", kPatch);
    server.Serve("/feed/catalogue.ini", catalogue, GetParam().pace);
    server.Serve("/feed/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    LibraryConfig s = Basic();
    s.parent = nullptr;
    s.servers = {server.Url("/feed/")};
    const std::string log = Path("trace.log");
    const ScopedEnv trace("NORVPATCH_LOG", log.c_str());
    Configure(s);
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND) << ReadFile(log);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitWithinItsTimeout,
    ::testing::Values(
        // Answered after 500 ms: the connect timeout covers the wait for the answer.
        WaitCase{"AnswerWithinTheConnectTimeout", "NORVPATCH_CONNECT_TIMEOUT", Fault::LateAnswer},
        // Silent for 1 s halfway through the body.
        WaitCase{"PauseWithinTheStallTimeout", "NORVPATCH_STALL_TIMEOUT", Fault::PauseMidway}),
    RowName<WaitCase>);

// ---- a resumed download needs the very range it asked for ----

struct RangeCase {
    const char* name;
    // The Content-Range of the answer to "Range: bytes=N-" for a file of size bytes, or "" for
    // none; from: the first byte of the body sent.
    std::function<std::string(std::size_t n, std::size_t size)> contentRange;
    std::function<std::size_t(std::size_t n)> from;
    bool continued;
};
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ResumedRange : public Feed, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ResumedRange, ContinuesOnlyOnTheExactRange) {
    WriteFile(Path("feed/hosts.ini"),
              "[One]\nurl=" + server.Url("/one/") + "\n[Two]\nurl=" + server.Url("/two/") + "\n");
    server.Serve("/one/P", kPatch, Fault::Truncate); // half, then the connection closes
    const std::size_t n = kPatch.size() / 2, size = kPatch.size();
    const std::string range = GetParam().contentRange(n, size);
    const std::string body = kPatch.substr(GetParam().from(n));
    server.ServeRaw("/two/P", "HTTP/1.1 206 Partial Content\r\n" +
                                  (range.empty() ? "" : "Content-Range: " + range + "\r\n") +
                                  "Content-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
    ReportReader reader;
    const NR_RESULT result = Download(Basic());
    const std::vector<Request> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().headers.find("range: bytes=" + std::to_string(n) + "-"),
              std::string::npos);
    if (GetParam().continued) {
        ASSERT_EQ(result, NR_PATCH_DOWNLOADED);
        EXPECT_EQ(ReadFile(PatchFile()), kPatch);
        return;
    }
    EXPECT_EQ(result, NR_DOWNLOAD_FAILED);
    EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{});
    EXPECT_EQ(reader.Lines(),
              (std::vector<std::string>{
                  server.Url("/one/P") + ": the connection closed before the end of the file",
                  server.Url("/two/P") + ": the host's answer to a range request does not match"}));
}

std::string Bytes(std::size_t first, std::size_t last, const std::string& total) {
    return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + total;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResumedRange,
    ::testing::Values(RangeCase{"Exact",
                                [](std::size_t n, std::size_t size) {
                                    return Bytes(n, size - 1, std::to_string(size));
                                },
                                [](std::size_t n) { return n; }, true},
                      RangeCase{"StartsAByteLater",
                                [](std::size_t n, std::size_t size) {
                                    return Bytes(n + 1, size - 1, std::to_string(size));
                                },
                                [](std::size_t n) { return n + 1; }, false},
                      RangeCase{"StartsAByteEarlier",
                                [](std::size_t n, std::size_t size) {
                                    return Bytes(n - 1, size - 1, std::to_string(size));
                                },
                                [](std::size_t n) { return n - 1; }, false},
                      RangeCase{"TheWholeFile",
                                [](std::size_t, std::size_t size) {
                                    return Bytes(0, size - 1, std::to_string(size));
                                },
                                [](std::size_t) { return std::size_t(0); }, false},
                      RangeCase{"EndsAByteEarly",
                                [](std::size_t n, std::size_t size) {
                                    return Bytes(n, size - 2, std::to_string(size));
                                },
                                [](std::size_t n) { return n; }, false},
                      RangeCase{"OfAnotherTotal",
                                [](std::size_t n, std::size_t size) {
                                    return Bytes(n, size - 1, std::to_string(size + 1));
                                },
                                [](std::size_t n) { return n; }, false},
                      RangeCase{
                          "OfAnUnknownTotal",
                          [](std::size_t n, std::size_t size) { return Bytes(n, size - 1, "*"); },
                          [](std::size_t n) { return n; }, false},
                      RangeCase{"Missing", [](std::size_t, std::size_t) { return std::string(); },
                                [](std::size_t n) { return n; }, false}),
    RowName<RangeCase>);

// ---- part files the library must leave alone ----

struct PartCase {
    const char* name;
    // The name in the patch folder for the patch "P", given a pid that no process has now.
    std::function<std::string(const std::string& deadPid)> file;
    bool folder = false; // a folder of that name instead of a file
};
void PrintTo(const PartCase& c, std::ostream* os) {
    *os << c.name;
}

class PartFileLeftAlone : public Feed, public ::testing::WithParamInterface<PartCase> {};

TEST_P(PartFileLeftAlone, OutlivesTheNextDownload) {
    server.Serve("/one/P", kPatch);
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0); // a pid nobody has now
    const std::string dead = std::to_string(child);
    const std::string name = GetParam().file(dead);
    const std::string path = Path("patches/" + name);
    if (GetParam().folder)
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    else
        WriteFile(path, "x");
    // The control: the one form that is removed.
    WriteFile(Path("patches/P.part-" + dead + "-abcdef"), "x");
    ASSERT_EQ(Download(Basic()), NR_PATCH_DOWNLOADED);
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << name << " was removed";
    EXPECT_EQ(lstat(Path("patches/P.part-" + dead + "-abcdef").c_str(), &st), -1)
        << "the dead run's own part file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PartFileLeftAlone,
    ::testing::Values(
        PartCase{"OfAnotherPatch",
                 [](const std::string& d) { return "Other.part-" + d + "-abcdef"; }},
        PartCase{"OfAPatchWhoseNameEndsSo",
                 [](const std::string& d) { return "xP.part-" + d + "-abcdef"; }},
        PartCase{"OfThePatchInAnotherCase",
                 [](const std::string& d) { return "p.part-" + d + "-abcdef"; }},
        PartCase{
            "OfARunningProcess",
            [](const std::string&) { return "P.part-" + std::to_string(getpid()) + "-abcdef"; }},
        PartCase{"WithoutAPid", [](const std::string&) { return std::string("P.part-abcdef"); }},
        PartCase{"WithoutASuffix", [](const std::string& d) { return "P.part-" + d; }},
        PartCase{"WithAnEmptySuffix", [](const std::string& d) { return "P.part-" + d + "-"; }},
        PartCase{"WithAFiveLetterSuffix",
                 [](const std::string& d) { return "P.part-" + d + "-abcde"; }},
        PartCase{"WithASevenLetterSuffix",
                 [](const std::string& d) { return "P.part-" + d + "-abcdefg"; }},
        PartCase{"WithLettersInThePid",
                 [](const std::string& d) { return "P.part-" + d + "x-abcdef"; }},
        PartCase{"WithAPlusBeforeThePid",
                 [](const std::string& d) { return "P.part-+" + d + "-abcdef"; }},
        PartCase{"WithABlankBeforeThePid",
                 [](const std::string& d) { return "P.part- " + d + "-abcdef"; }},
        PartCase{"WithAZeroBeforeThePid",
                 [](const std::string& d) { return "P.part-0" + d + "-abcdef"; }},
        PartCase{"WithAPidBeyondAnyProcess",
                 [](const std::string& d) {
                     return "P.part-" + std::to_string(std::stoll(d) + (1LL << 32)) + "-abcdef";
                 }},
        PartCase{"AFolder", [](const std::string& d) { return "P.part-" + d + "-ghijkl"; }, true}),
    RowName<PartCase>);

// ---- a catalogue's file name: no control character, whichever ----

struct NameByteCase {
    std::string name;
    char byte;
    bool allowed;
};
void PrintTo(const NameByteCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<NameByteCase> NameBytes() {
    std::vector<NameByteCase> rows;
    for (int b = 0; b < 0x20; ++b) {
        if (b == '\n') // ends the line: the name is then "a", which is allowed
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "Control%02X", b);
        rows.push_back({name, char(b), false});
    }
    rows.push_back({"Delete7F", '\x7f', false});
    // Their neighbours are ordinary characters.
    rows.push_back({"Space20", ' ', true});
    rows.push_back({"Tilde7E", '~', true});
    rows.push_back({"Byte80", '\x80', true});
    return rows;
}

class CatalogueFileName : public ::testing::TestWithParam<NameByteCase> {};

TEST_P(CatalogueFileName, WithTheByteInsideIsUsableOnlyWhenItIsNoControlCharacter) {
    QTemporaryDir dir;
    const std::string a = QDir(dir.path()).filePath("a").toStdString();
    const std::string b = QDir(dir.path()).filePath("b").toStdString();
    // The first server's entry is newer, the next one's is current: which decided shows.
    WriteFile(a + "/catalogue.ini", "[NorvDemo]\nversion=9.0\nfile=a" +
                                        std::string(1, GetParam().byte) +
                                        "b\nsize=1\nsha256=" + std::string(64, 'a') + "\n");
    WriteFile(b + "/catalogue.ini", CatalogueSection("NorvDemo", "1.0", "p", kPatch));
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {a, b};
    Configure(s);
    EXPECT_EQ(NR_CheckForPatch(false), GetParam().allowed ? NR_PATCH_FOUND : NR_UP_TO_DATE);
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueFileName, ::testing::ValuesIn(NameBytes()),
                         RowName<NameByteCase>);

// ---- a trace line with two URLs, each with a login ----

TEST_F(Feed, ALoginInARedirectsLocationIsMaskedBesideTheServersOwn) {
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "P", kPatch);
    const std::string at = "127.0.0.1:" + std::to_string(server.Port());
    server.Redirect("/feed/catalogue.ini", "http://mirror:pa55word@" + at + "/real/catalogue.ini");
    server.Serve("/real/catalogue.ini", catalogue);
    server.Serve("/feed/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    const std::string log = Path("trace.log");
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {"http://tester:s3cr3t@" + at + "/feed/"};
    {
        ScopedEnv trace("NORVPATCH_LOG", log.c_str());
        Configure(s);
        ASSERT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND) << ReadFile(log);
    }
    const std::string text = ReadFile(log);
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_EQ(text.find("pa55word"), std::string::npos) << text;
    // The redirect's own line names both.
    bool both = false;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        both = both || (line.find("tester:***@" + at) != std::string::npos &&
                        line.find("mirror:***@" + at) != std::string::npos);
    }
    EXPECT_TRUE(both) << text;
}

} // namespace
