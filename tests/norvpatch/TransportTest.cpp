// The transfer layer under attack and under failure: the signature rule across redirects to a
// trusted HTTPS server, limits that end every operation, local names that are not regular
// files, passwords in server URLs, mirrors, resumed transfers and files left by killed runs.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TestCertificates.h"
#include "tests/norvpatch/TinyProxy.h" // FreeLoopbackPort

using namespace testing_support;

namespace {

const std::string kPatch = "#!/bin/sh\necho patched\n" + std::string(100000, '#') + "\n";

NR_RESULT DownloadTakingTheFirstHost(const LibraryConfig& s) {
    Configure(s);
    ReportReader reader; // closes the failure report of the rows that fail
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
    return NR_DownloadPatch();
}

// ---- a catalogue that passed through plain http needs a signature, wherever it ends ----

// An https server trusted only through a CA made for the test, and a plain http server.
class RedirectTrust : public ::testing::Test {
public:
    QTemporaryDir dir;
    TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    std::unique_ptr<LoopbackServer> https;
    LoopbackServer http;
    std::string catalogue = CatalogueSection("NorvDemo", "1.1", "NorvDemoPatch", kPatch);
    ScopedEnv noBundle{"CURL_CA_BUNDLE", nullptr};
    ScopedEnv noCertFile{"SSL_CERT_FILE", nullptr};

    void SetUp() override {
        ASSERT_TRUE(certs.ok);
        https = std::make_unique<LoopbackServer>(certs.server);
        ASSERT_NE(https->Port(), 0);
        ASSERT_NE(http.Port(), 0);
        // Unsigned on both: over https alone that is enough.
        https->Serve("/feed/catalogue.ini", catalogue);
        https->Serve("/feed/hosts.ini", "[Mirror]\nurl=" + https->Url("/mirror/") + "\n");
        https->Serve("/mirror/NorvDemoPatch", kPatch);
    }
};

struct TrustCase {
    const char* name;
    const char* caVariable;                             // names the test CA, or null
    std::function<std::string(RedirectTrust&)> arrange; // gives the directory server
    NR_RESULT expected;
};
void PrintTo(const TrustCase& c, std::ostream* os) {
    *os << c.name;
}

class RedirectTrustTable : public RedirectTrust, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(RedirectTrustTable, CheckCountsOnlyWhatTheRuleAllows) {
    const TrustCase& c = GetParam();
    std::optional<ScopedEnv> ca;
    if (c.caVariable)
        ca.emplace(c.caVariable, certs.caFile.c_str());
    LibraryConfig s;
    s.servers = {c.arrange(*this)};
    Configure(s);
    ReportReader reader; // closes the failure report of the rows that fail
    EXPECT_EQ(NR_CheckForPatch(false), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedirectTrustTable,
    ::testing::Values(
        TrustCase{"HttpsTrustedThroughSslCertFile", "SSL_CERT_FILE",
                  [](RedirectTrust& t) { return t.https->Url("/feed/"); }, NR_PATCH_FOUND},
        TrustCase{"HttpsTrustedThroughCurlCaBundle", "CURL_CA_BUNDLE",
                  [](RedirectTrust& t) { return t.https->Url("/feed/"); }, NR_PATCH_FOUND},
        TrustCase{"HttpsWithoutTheTestAuthorityIsNotTrusted", nullptr,
                  [](RedirectTrust& t) { return t.https->Url("/feed/"); }, NR_NO_CONNECTION},
        TrustCase{"HttpRedirectedToTrustedHttpsStillNeedsASignature", "SSL_CERT_FILE",
                  [](RedirectTrust& t) {
                      t.http.Redirect("/feed/catalogue.ini", t.https->Url("/feed/catalogue.ini"));
                      return t.http.Url("/feed/");
                  },
                  NR_NO_CONNECTION},
        TrustCase{"HttpRedirectedToHttpsSignedWhereTheCatalogueWasAskedFor", "SSL_CERT_FILE",
                  [](RedirectTrust& t) {
                      t.http.Redirect("/feed/catalogue.ini", t.https->Url("/feed/catalogue.ini"));
                      t.http.Serve("/feed/catalogue.ini.sig", SignWithTrustedKey(t.catalogue));
                      return t.http.Url("/feed/");
                  },
                  NR_PATCH_FOUND},
        TrustCase{"HttpsRedirectedThroughHttpBackToHttpsNeedsASignature", "SSL_CERT_FILE",
                  [](RedirectTrust& t) {
                      t.https->Redirect("/a/catalogue.ini", t.http.Url("/b/catalogue.ini"));
                      t.http.Redirect("/b/catalogue.ini", t.https->Url("/feed/catalogue.ini"));
                      return t.https->Url("/a/");
                  },
                  NR_NO_CONNECTION},
        TrustCase{"HttpsRedirectedToHttpsNeedsNoSignature", "SSL_CERT_FILE",
                  [](RedirectTrust& t) {
                      t.https->Redirect("/a/catalogue.ini", t.https->Url("/feed/catalogue.ini"));
                      return t.https->Url("/a/");
                  },
                  NR_PATCH_FOUND}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RedirectTrust, DownloadOfAnUnsignedRedirectedCatalogueWritesNoFile) {
    ScopedEnv ca("SSL_CERT_FILE", certs.caFile.c_str());
    http.Redirect("/feed/catalogue.ini", https->Url("/feed/catalogue.ini"));
    LibraryConfig s;
    s.servers = {http.Url("/feed/")};
    s.patchFolder = QDir(dir.path()).filePath("patches").toStdString();
    ReportReader reader;
    EXPECT_EQ(DownloadTakingTheFirstHost(s), NR_NO_CONNECTION);
    EXPECT_EQ(https->CountRequests("/mirror/NorvDemoPatch"), 0);
    EXPECT_EQ(FilesIn(s.patchFolder), std::vector<std::string>{});
}

// ---- no operation runs unbounded ----

class Limits : public ::testing::Test {
public:
    QTemporaryDir dir;
    LoopbackServer server;
    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    // The feed in the folder "feed", patches into "patches".
    LibraryConfig Basic() const {
        LibraryConfig s;
        s.servers = {Path("feed")};
        s.patchFolder = Path("patches");
        return s;
    }
};

TEST_F(Limits, ACatalogueSentAByteAtATimeEndsAtTheDeadline) {
    ScopedEnv deadline("NORVPATCH_DEADLINE", "1");
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "p", kPatch);
    server.Serve("/catalogue.ini", catalogue, Fault::Trickle);
    server.Serve("/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    LibraryConfig s;
    s.servers = {server.Url("/")};
    Configure(s);
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    EXPECT_EQ(reader.Lines(),
              std::vector<std::string>{server.Url("/catalogue.ini") + ": not complete within 1 s"});
}

TEST_F(Limits, APatchSlowerThanTheMinimumRateFailsAndLeavesNothing) {
    ScopedEnv rate("NORVPATCH_MIN_RATE", "1000");
    ScopedEnv window("NORVPATCH_RATE_WINDOW", "1");
    WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", "P", kPatch));
    WriteFile(Path("feed/hosts.ini"), "[Slow]\nurl=" + server.Url("/m/") + "\n");
    server.Serve("/m/P", kPatch, Fault::Trickle);
    ReportReader reader;
    EXPECT_EQ(DownloadTakingTheFirstHost(Basic()), NR_DOWNLOAD_FAILED);
    EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{});
    EXPECT_EQ(reader.Lines(),
              std::vector<std::string>{server.Url("/m/P") + ": slower than 1000 bytes/s over 1 s"});
}

// ---- a folder host's patch must be a regular file ----

struct LocalNameCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};
void PrintTo(const LocalNameCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalPatchName : public Limits, public ::testing::WithParamInterface<LocalNameCase> {};

TEST_P(LocalPatchName, ThatIsNotARegularFileIsAFailedDownload) {
    WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", "P", kPatch));
    WriteFile(Path("feed/hosts.ini"), "[Here]\nurl=files/\n");
    QDir().mkpath(QString::fromStdString(Path("feed/files")));
    GetParam().make(Path("feed/files/P"));
    ReportReader reader;
    EXPECT_EQ(DownloadTakingTheFirstHost(Basic()), NR_DOWNLOAD_FAILED);
    EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{});
    ASSERT_EQ(reader.Lines().size(), 1u);
    EXPECT_NE(reader.Lines()[0].find("not a regular file"), std::string::npos) << reader.Lines()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalPatchName,
    ::testing::Values(
        LocalNameCase{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        LocalNameCase{"Device",
                      [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        LocalNameCase{
            "Folder",
            [](const std::string& p) { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(p))); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a password in a server URL stays out of the trace ----

TEST_F(Limits, PasswordInAServerUrlIsMaskedInTheTrace) {
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "p", kPatch);
    server.Serve("/feed/catalogue.ini", catalogue);
    server.Serve("/feed/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    const std::string log = Path("trace.log");
    LibraryConfig s;
    s.servers = {"http://tester:s3cr3t@127.0.0.1:" + std::to_string(server.Port()) + "/feed/"};
    {
        ScopedEnv trace("NORVPATCH_LOG", log.c_str());
        Configure(s);
        EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    }
    const std::string text = ReadFile(log);
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_NE(text.find("tester:***@127.0.0.1"), std::string::npos) << text;
}

// ---- every failure says why, in the words the callers show ----

struct ReasonCase {
    const char* name;
    // Sets the scene; gives the directory server to ask.
    std::function<std::string(LoopbackServer& http, LoopbackServer& https, LoopbackServer& proxy)>
        arrange;
    const char* reason;
};
void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FailureReason, IsWrittenToTheTrace) {
    const ScopedEnv restoredProxy("http_proxy", nullptr); // rows may set one
    QTemporaryDir dir;
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    ASSERT_TRUE(certs.ok);
    LoopbackServer http, https(certs.server), proxy;
    // A proxy that wants a login and takes none.
    proxy.SetFault("/catalogue.ini", Fault::ProxyLogin);
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "p", kPatch);
    http.Serve("/catalogue.ini", catalogue);
    http.Serve("/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    const std::string log = QDir(dir.path()).filePath("trace.log").toStdString();
    LibraryConfig s;
    s.parent = nullptr; // unattended: no report, and no Proxy Configuration for a login
    s.servers = {GetParam().arrange(http, https, proxy)};
    {
        ScopedEnv trace("NORVPATCH_LOG", log.c_str());
        Configure(s);
        EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    }
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("error=\"" + std::string(GetParam().reason) + "\""), std::string::npos)
        << text;
}

std::string Via(LoopbackServer& proxy, const std::string& login) {
    return "http://" + login + "127.0.0.1:" + std::to_string(proxy.Port());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureReason,
    ::testing::Values(ReasonCase{"NothingListens",
                                 [](LoopbackServer&, LoopbackServer&, LoopbackServer&) {
                                     return "http://127.0.0.1:" +
                                            std::to_string(FreeLoopbackPort()) + "/";
                                 },
                                 "connection refused"},
                      ReasonCase{"NotFound",
                                 [](LoopbackServer& h, LoopbackServer&, LoopbackServer&) {
                                     return h.Url("/none/");
                                 },
                                 "HTTP 404"},
                      ReasonCase{"Stalled",
                                 [](LoopbackServer& h, LoopbackServer&, LoopbackServer&) {
                                     h.SetFault("/catalogue.ini", Fault::Stall);
                                     return h.Url("/");
                                 },
                                 "no data within 2 s"},
                      ReasonCase{"DroppedMidTransfer",
                                 [](LoopbackServer& h, LoopbackServer&, LoopbackServer&) {
                                     h.SetFault("/catalogue.ini", Fault::Truncate);
                                     return h.Url("/");
                                 },
                                 "the connection closed before the end of the file"},
                      ReasonCase{"ProxyWantsALogin",
                                 [](LoopbackServer& h, LoopbackServer&, LoopbackServer& p) {
                                     setenv("http_proxy", Via(p, "").c_str(), 1);
                                     return h.Url("/");
                                 },
                                 "the proxy asks for a login"},
                      ReasonCase{"ProxyRefusesTheLogin",
                                 [](LoopbackServer& h, LoopbackServer&, LoopbackServer& p) {
                                     setenv("http_proxy", Via(p, "tester:wrong@").c_str(), 1);
                                     return h.Url("/");
                                 },
                                 "the proxy refused the login"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the loopback server itself ----

TEST(LoopbackServerRobustness, ClientsThatSendNoRequestDoNotStopIt) {
    LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    for (const std::string junk : {"", "GET"}) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(std::uint16_t(server.Port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        close(fd);
    }
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "p", kPatch);
    server.Serve("/catalogue.ini", catalogue);
    server.Serve("/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    LibraryConfig s;
    s.servers = {server.Url("/")};
    Configure(s);
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
}

// ---- the automatic run: check, then download in the same configuration ----

enum class Between { Nothing, Configuration, NewCatalogue };
struct AfterCheckCase {
    const char* name;
    Between between;
    int catalogueRequests; // for check and download together
    const char* patchDownloaded;
};
void PrintTo(const AfterCheckCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadAfterCheck : public Limits, public ::testing::WithParamInterface<AfterCheckCase> {};

TEST_P(DownloadAfterCheck, FetchesThePatchTheCheckFoundUntilTheNextConfiguration) {
    const std::string older = "#!/bin/sh\necho 1.1\n", newer = "#!/bin/sh\necho 1.2\n";
    const auto publish = [&](const std::string& version, const std::string& file,
                             const std::string& patch) {
        const std::string catalogue = CatalogueSection("NorvDemo", version, file, patch);
        server.Serve("/catalogue.ini", catalogue);
        server.Serve("/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    };
    server.Serve("/hosts.ini", "[Here]\nurl=" + server.Url("/p/") + "\n");
    server.Serve("/p/P11", older);
    server.Serve("/p/P12", newer);
    publish("1.1", "P11", older);
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {server.Url("/")};
    s.patchFolder = Path("patches");
    Configure(s);
    ASSERT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    if (GetParam().between == Between::Configuration)
        Configure(s);
    if (GetParam().between != Between::Nothing)
        publish("1.2", "P12", newer);
    ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{GetParam().patchDownloaded});
    int catalogues = 0;
    for (const Request& r : server.Requests())
        catalogues += r.path == "/catalogue.ini";
    EXPECT_EQ(catalogues, GetParam().catalogueRequests);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadAfterCheck,
    ::testing::Values(AfterCheckCase{"RightAfter", Between::Nothing, 1, "P11"},
                      // What the user was told of is what arrives.
                      AfterCheckCase{"CatalogueChangedMeanwhile", Between::NewCatalogue, 1, "P11"},
                      AfterCheckCase{"ConfiguredAgain", Between::Configuration, 2, "P12"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- mirrors: the next host, resumed where the last one stopped ----

class Mirrors : public Limits {
public:
    void SetUp() override {
        ASSERT_NE(server.Port(), 0);
        WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", "P", kPatch));
        WriteFile(Path("feed/hosts.ini"), "[One]\nurl=" + server.Url("/one/") +
                                              "\n[Two]\nurl=" + server.Url("/two/") + "\n");
    }
};

struct ResumeCase {
    const char* name;
    bool honoursRanges;
    // A patch that never fills one of the writer's 256 KiB blocks is stored without its threads.
    std::size_t patchBytes;
};
void PrintTo(const ResumeCase& c, std::ostream* os) {
    *os << c.name;
}

class Resume : public Mirrors, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, AHostThatDropsMidTransferIsFollowedByTheNext) {
    std::string patch = "#!/bin/sh\necho patched\n";
    for (std::size_t i = 0; patch.size() < GetParam().patchBytes; ++i)
        patch += std::to_string(i) + "\n";
    WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", "P", patch));
    server.Serve("/one/P", patch, Fault::Truncate);
    std::string second = patch;
    if (GetParam().honoursRanges) {
        // Wrong only where the first host already delivered: the result verifies only if the
        // second host's part was appended to the first's.
        second[30] ^= 1;
        server.HonourRanges("/two/P", true);
    }
    server.Serve("/two/P", second);
    ASSERT_EQ(DownloadTakingTheFirstHost(Basic()), NR_PATCH_DOWNLOADED);
    EXPECT_EQ(ReadFile(PatchFile()), patch);
    EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{"P"});
    const std::vector<Request> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/two/P");
    EXPECT_NE(
        requests.back().headers.find("range: bytes=" + std::to_string(patch.size() / 2) + "-"),
        std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, Resume,
                         ::testing::Values(ResumeCase{"SmallHonoursRanges", true, 100000},
                                           ResumeCase{"SmallIgnoresRanges", false, 100000},
                                           ResumeCase{"LargeHonoursRanges", true, 3000000},
                                           ResumeCase{"LargeIgnoresRanges", false, 3000000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mirrors, AfterTheChosenHostComeTheOthersWrappingRound) {
    server.Serve("/one/P", kPatch);
    server.Serve("/two/P", kPatch, Fault::ServerError);
    Configure(Basic());
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) {
        w->findChild<QListWidget*>("hostList")->setCurrentRow(1);
        Click(w, "okButton");
    });
    ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    const std::vector<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/two/P");
    EXPECT_EQ(requests[1].path, "/one/P");
}

TEST_F(Mirrors, TheDownloadDialogSaysWhichHostFailedAndCancelStillEndsIt) {
    server.Serve("/one/P", kPatch, Fault::ServerError);
    server.Serve("/two/P", kPatch, Fault::Stall);
    Configure(Basic());
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
    std::string seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* w = FindWindow("NorvPatchDownloadDialog");
        auto* label = w ? w->findChild<QLabel*>("fileLabel") : nullptr;
        if (!label || !seen.empty() || !label->text().contains("trying the next host"))
            return;
        seen = label->text().toStdString();
        Click(w, "cancelButton");
    });
    watch.start(5);
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    EXPECT_EQ(seen, "P from Two\nOne: HTTP 500; trying the next host");
    EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{});
}

TEST_F(Mirrors, WhenEveryHostFailsNothingIsLeft) {
    server.Serve("/one/P", kPatch, Fault::Truncate);
    server.Serve("/two/P", kPatch, Fault::Truncate);
    ReportReader reader;
    EXPECT_EQ(DownloadTakingTheFirstHost(Basic()), NR_DOWNLOAD_FAILED);
    EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{});
    // One line per host tried.
    EXPECT_EQ(reader.Lines(),
              (std::vector<std::string>{
                  server.Url("/one/P") + ": the connection closed before the end of the file",
                  server.Url("/two/P") + ": the connection closed before the end of the file"}));
}

// ---- temporary files of a killed run ----

TEST_F(Mirrors, PartFilesOfProcessesThatAreGoneAreRemovedAndNoOthers) {
    server.Serve("/one/P", kPatch);
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0); // a pid nobody has now
    const std::string dead = std::to_string(child), alive = std::to_string(getpid());
    const std::vector<std::string> kept = {"Other.part-" + dead + "-abcdef",
                                           "P.part-" + alive + "-abcdef", "P.part-abcdef"};
    for (const std::string& name : kept)
        WriteFile(Path("patches/" + name), "x");
    WriteFile(Path("patches/P.part-" + dead + "-abcdef"), "x");
    ASSERT_EQ(DownloadTakingTheFirstHost(Basic()), NR_PATCH_DOWNLOADED);
    std::vector<std::string> expected = kept;
    expected.push_back("P");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(Path("patches")), expected);
}

} // namespace
