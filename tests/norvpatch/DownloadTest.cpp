// NR_DownloadPatch and NR_GetPatchFile: the verified file, and no file whenever anything fails.
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

const std::string kPatch = "#!/bin/sh\necho patched\n" + std::string(100000, '#') + "\n";

// A directory server in a folder whose host list points at the loopback server, where the
// patch lies under /mirror/.
class DownloadTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    LoopbackServer server;
    std::string feed = Path("feed");
    std::string patchFolder = Path("patches");

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(server.Port(), 0);
        WriteFile(feed + "/catalogue.ini",
                  CatalogueSection("NorvDemo", "1.1", "NorvDemoPatch", kPatch));
        WriteFile(feed + "/hosts.ini", "[Loopback]\nurl=" + server.Url("/mirror/") + "\n");
        server.Serve("/mirror/NorvDemoPatch", kPatch);
        g_helpCalls = 0;
    }

    LibraryConfig Basic() const {
        LibraryConfig s;
        s.servers = {feed};
        s.patchFolder = patchFolder;
        return s;
    }

    // Runs the download with a user who takes the first host.
    NR_RESULT Download(const LibraryConfig& s) {
        Configure(s);
        UserScript user;
        user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
        return NR_DownloadPatch();
    }
};

TEST_F(DownloadTest, VerifiedPatchLandsInThePatchFolderExecutableForItsOwner) {
    // No umask to take the others' bits away: the mode is the library's own doing.
    const mode_t umaskBefore = umask(0);
    const NR_RESULT result = Download(Basic());
    umask(umaskBefore);
    ASSERT_EQ(result, NR_PATCH_DOWNLOADED);
    const std::string expected = patchFolder + "/NorvDemoPatch";
    EXPECT_EQ(PatchFile(), expected);
    EXPECT_EQ(ReadFile(expected), kPatch);
    EXPECT_EQ(FilesIn(patchFolder), std::vector<std::string>{"NorvDemoPatch"});
    struct stat st {};
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    // Exactly the owner's read, write and execute, and nothing for anybody else.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700)) << std::oct << (st.st_mode & 07777);
}

TEST_F(DownloadTest, HostFromAFolderHostListIsResolvedAgainstTheServer) {
    WriteFile(feed + "/files/NorvDemoPatch", kPatch);
    WriteFile(feed + "/hosts.ini", "[Here]\nurl=files/\n");
    ASSERT_EQ(Download(Basic()), NR_PATCH_DOWNLOADED);
    EXPECT_EQ(ReadFile(PatchFile()), kPatch);
}

TEST_F(DownloadTest, ReplacesAnEarlierFileOfTheSameName) {
    WriteFile(patchFolder + "/NorvDemoPatch", "old");
    ASSERT_EQ(Download(Basic()), NR_PATCH_DOWNLOADED);
    EXPECT_EQ(ReadFile(patchFolder + "/NorvDemoPatch"), kPatch);
}

TEST_F(DownloadTest, MissingPatchFolderIsCreated) {
    LibraryConfig s = Basic();
    s.patchFolder = Path("a/b/c");
    ASSERT_EQ(Download(s), NR_PATCH_DOWNLOADED);
    EXPECT_EQ(PatchFile(), Path("a/b/c") + "/NorvDemoPatch");
}

TEST_F(DownloadTest, EmptyPatchFolderMeansTheUsersTemporaryFolder) {
    const std::string tmp = Path("tmp");
    QDir().mkpath(QString::fromStdString(tmp));
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    LibraryConfig s = Basic();
    s.patchFolder = "";
    const NR_RESULT r = Download(s);
    old ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
    ASSERT_EQ(r, NR_PATCH_DOWNLOADED);
    EXPECT_EQ(PatchFile(), tmp + "/NorvDemoPatch");
}

TEST_F(DownloadTest, UserChoosesTheSecondHost) {
    WriteFile(feed + "/hosts.ini", "[First]\nurl=" + server.Url("/one/") +
                                       "\n[Second mirror]\nurl=" + server.Url("/two/") + "\n");
    server.Serve("/one/NorvDemoPatch", kPatch);
    server.Serve("/two/NorvDemoPatch", kPatch);
    Configure(Basic());
    std::vector<std::string> shown;
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [&](QWidget* w) {
        auto* list = w->findChild<QListWidget*>("hostList");
        for (int i = 0; i < list->count(); ++i)
            shown.push_back(list->item(i)->text().toStdString());
        list->setCurrentRow(1);
        Click(w, "okButton");
    });
    ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    EXPECT_EQ(shown, (std::vector<std::string>{"First", "Second mirror"}));
    EXPECT_EQ(server.CountRequests("/one/NorvDemoPatch"), 0);
    EXPECT_EQ(server.CountRequests("/two/NorvDemoPatch"), 1);
}

TEST_F(DownloadTest, UpToDateAndNoServerEndBeforeAnyDialog) {
    LibraryConfig s = Basic();
    s.currentVersion = "1.1";
    Configure(s);
    ReportReader reader;
    EXPECT_EQ(NR_DownloadPatch(), NR_UP_TO_DATE);
    EXPECT_TRUE(reader.Reports().empty());
    s.servers = {Path("nowhere")};
    Configure(s);
    EXPECT_EQ(NR_DownloadPatch(), NR_NO_CONNECTION);
    ASSERT_EQ(reader.Reports().size(), 1u);
    EXPECT_EQ(reader.Reports()[0].window, "NorvPatchProgressDialog");
    EXPECT_EQ(PatchFile(), "");
    EXPECT_EQ(server.CountRequests("/mirror/NorvDemoPatch"), 0);
}

// ---- the host list ----

struct HostListCase {
    const char* name;
    std::function<void(const std::string& feed)> arrange;
    const char* reason; // after the host list's file:// URL
};
void PrintTo(const HostListCase& c, std::ostream* os) {
    *os << c.name;
}

class HostList : public DownloadTest, public ::testing::WithParamInterface<HostListCase> {};

TEST_P(HostList, WithoutAUsableHostListTheResultIsNoHostList) {
    GetParam().arrange(feed);
    Configure(Basic());
    ReportReader reader;
    EXPECT_EQ(NR_DownloadPatch(), NR_NO_HOST_LIST);
    EXPECT_EQ(reader.Lines(),
              std::vector<std::string>{"file://" + feed + "/hosts.ini: " + GetParam().reason});
    EXPECT_EQ(FindWindow("NorvPatchSelectHostDialog"), nullptr);
    EXPECT_EQ(PatchFile(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostList,
    ::testing::Values(
        HostListCase{
            "Missing",
            [](const std::string& f) { QFile::remove(QString::fromStdString(f + "/hosts.ini")); },
            "no such file"},
        HostListCase{"NoUrls",
                     [](const std::string& f) { WriteFile(f + "/hosts.ini", "[A]\nname=x\n"); },
                     "lists no host with a url"},
        HostListCase{"Empty", [](const std::string& f) { WriteFile(f + "/hosts.ini", ""); },
                     "lists no host with a url"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failures of the transfer or the verification leave nothing behind ----

struct FailureCase {
    const char* name;
    std::function<void(DownloadTest&, LoopbackServer&)> arrange;
    const char* reason; // after the patch's URL
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadFailure : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailure, GivesDownloadFailedSaysWhyAndLeavesNoFile) {
    GetParam().arrange(*this, server);
    ReportReader reader;
    EXPECT_EQ(Download(Basic()), NR_DOWNLOAD_FAILED);
    ASSERT_EQ(reader.Reports().size(), 1u);
    EXPECT_EQ(reader.Reports()[0].window, "NorvPatchDownloadDialog");
    const std::string host =
        GetParam().name == std::string("HostDown") ? "http://127.0.0.1:1/" : server.Url("/mirror/");
    EXPECT_EQ(reader.Lines(),
              std::vector<std::string>{host + "NorvDemoPatch: " + GetParam().reason});
    EXPECT_EQ(PatchFile(), "");
    EXPECT_EQ(FilesIn(patchFolder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailure,
    ::testing::Values(FailureCase{"NotFound",
                                  [](DownloadTest&, LoopbackServer& s) {
                                      s.SetFault("/mirror/NorvDemoPatch", Fault::NotFound);
                                  },
                                  "HTTP 404"},
                      FailureCase{"ServerError",
                                  [](DownloadTest&, LoopbackServer& s) {
                                      s.SetFault("/mirror/NorvDemoPatch", Fault::ServerError);
                                  },
                                  "HTTP 500"},
                      FailureCase{"Truncated",
                                  [](DownloadTest&, LoopbackServer& s) {
                                      s.SetFault("/mirror/NorvDemoPatch", Fault::Truncate);
                                  },
                                  "the connection closed before the end of the file"},
                      FailureCase{"Stalled",
                                  [](DownloadTest&, LoopbackServer& s) {
                                      s.SetFault("/mirror/NorvDemoPatch", Fault::Stall);
                                  },
                                  "no data within 2 s"},
                      FailureCase{"WrongHash",
                                  [](DownloadTest&, LoopbackServer& s) {
                                      std::string other = kPatch;
                                      other[10] ^= 1;
                                      s.Serve("/mirror/NorvDemoPatch", other);
                                  },
                                  "SHA-256 differs from the catalogue"},
                      FailureCase{"Longer",
                                  [](DownloadTest&, LoopbackServer& s) {
                                      s.Serve("/mirror/NorvDemoPatch", kPatch + "x");
                                  },
                                  "size differs from the catalogue"},
                      FailureCase{"Shorter",
                                  [](DownloadTest&, LoopbackServer& s) {
                                      s.Serve("/mirror/NorvDemoPatch",
                                              kPatch.substr(0, kPatch.size() - 1));
                                  },
                                  "size differs from the catalogue"},
                      FailureCase{"HostDown",
                                  [](DownloadTest& t, LoopbackServer&) {
                                      WriteFile(t.feed + "/hosts.ini",
                                                "[Dead]\nurl=http://127.0.0.1:1/\n");
                                  },
                                  "connection refused"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, RetryInTheDownloadDialogsReportFetchesAgain) {
    server.SetFault("/mirror/NorvDemoPatch", Fault::ServerError);
    Configure(Basic());
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); })
        .ThenReport("NorvPatchDownloadDialog", [&](QWidget* w) {
            server.SetFault("/mirror/NorvDemoPatch", Fault::None);
            Click(w, "retryButton");
        });
    ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
    EXPECT_EQ(ReadFile(PatchFile()), kPatch);
    EXPECT_EQ(server.CountRequests("/mirror/NorvDemoPatch"), 2);
    EXPECT_EQ(FilesIn(patchFolder), std::vector<std::string>{"NorvDemoPatch"});
}

TEST_F(DownloadTest, PathThatWouldNotFitTheDriversBufferFailsBeforeAnythingIsMade) {
    LibraryConfig s = Basic();
    s.patchFolder = Path(std::string(240, 'd'));
    ReportReader reader;
    EXPECT_EQ(Download(s), NR_DOWNLOAD_FAILED);
    EXPECT_EQ(reader.Lines(),
              std::vector<std::string>{s.patchFolder + "/NorvDemoPatch: the path is longer than "
                                                       "259 bytes"});
    EXPECT_EQ(server.CountRequests("/mirror/NorvDemoPatch"), 0);
    EXPECT_EQ(PatchFile(), "");
    EXPECT_FALSE(QDir(QString::fromStdString(s.patchFolder)).exists());
}

// A plain file where the patch folder, or a folder above it, should be: the reason names that
// file, and Details says it once, in the same words.
struct FolderInTheWay {
    const char* name;
    const char* file;   // the plain file, under the test's folder
    const char* folder; // the patch folder, under the test's folder
    const char* happened;
};

class PatchFolderBlocked : public DownloadTest,
                           public ::testing::WithParamInterface<FolderInTheWay> {};

TEST_P(PatchFolderBlocked, NamesTheFileInTheWayOnce) {
    const FolderInTheWay& c = GetParam();
    WriteFile(Path(c.file), "a file where a folder should be");
    LibraryConfig s = Basic();
    s.patchFolder = Path(c.folder);
    std::string happened = c.happened;
    if (const auto at = happened.find("{file}"); at != std::string::npos)
        happened.replace(at, 6, Path(c.file));
    const std::string line = s.patchFolder + ": " + happened;
    ReportReader reader;
    EXPECT_EQ(Download(s), NR_DOWNLOAD_FAILED);
    ASSERT_EQ(reader.Reports().size(), 1u);
    EXPECT_EQ(reader.Lines(), std::vector<std::string>{line});
    const std::string& details = reader.Reports()[0].details;
    EXPECT_NE(details.find("reason: " + line), std::string::npos) << details;
    EXPECT_EQ(details.find("reason: "), details.rfind("reason: ")) << details;
    EXPECT_EQ(details.find("cannot create"), std::string::npos) << details;
    EXPECT_EQ(server.CountRequests("/mirror/NorvDemoPatch"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatchFolderBlocked,
    ::testing::Values(FolderInTheWay{"FileAboveTheFolder", "in-the-way", "in-the-way/patches",
                                     "cannot be made: {file} is a file, not a folder"},
                      FolderInTheWay{"FileTwoLevelsUp", "in-the-way", "in-the-way/a/patches",
                                     "cannot be made: {file} is a file, not a folder"},
                      FolderInTheWay{"FolderIsAFile", "patches-file", "patches-file",
                                     "a file, not a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the earlier verified file outlives a failed or cancelled download ----

TEST_F(DownloadTest, AFailedDownloadKeepsTheEarlierPatch) {
    ASSERT_EQ(Download(Basic()), NR_PATCH_DOWNLOADED);
    const std::string path = PatchFile();
    ReportReader reader;
    server.SetFault("/mirror/NorvDemoPatch", Fault::Truncate);
    EXPECT_EQ(Download(Basic()), NR_DOWNLOAD_FAILED);
    EXPECT_EQ(PatchFile(), path);
    EXPECT_EQ(ReadFile(path), kPatch);
    EXPECT_EQ(FilesIn(patchFolder), std::vector<std::string>{"NorvDemoPatch"});
}

TEST_F(DownloadTest, ACancelledDownloadKeepsTheEarlierPatch) {
    ASSERT_EQ(Download(Basic()), NR_PATCH_DOWNLOADED);
    const std::string path = PatchFile();
    server.SetFault("/mirror/NorvDemoPatch", Fault::Stall);
    Configure(Basic());
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); })
        .Then("NorvPatchDownloadDialog", [](QWidget* w) { Click(w, "cancelButton"); });
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    EXPECT_EQ(PatchFile(), path);
    EXPECT_EQ(FilesIn(patchFolder), std::vector<std::string>{"NorvDemoPatch"});
}

struct ChangeCase {
    const char* name;
    std::function<void(const std::string& path)> change;
    bool stillKnown;
};
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class VerifiedPatchChanged : public DownloadTest,
                             public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(VerifiedPatchChanged, IsNamedOnlyWhileSizeAndHashStillMatch) {
    ASSERT_EQ(Download(Basic()), NR_PATCH_DOWNLOADED);
    const std::string path = PatchFile();
    GetParam().change(path);
    EXPECT_EQ(PatchFile(), GetParam().stillKnown ? path : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, VerifiedPatchChanged,
    ::testing::Values(
        ChangeCase{"Untouched", [](const std::string&) {}, true},
        ChangeCase{"RewrittenWithTheSameBytes", [](const std::string& p) { WriteFile(p, kPatch); },
                   true},
        ChangeCase{"SameSizeOtherBytes",
                   [](const std::string& p) {
                       std::string other = kPatch;
                       other[12] ^= 1;
                       WriteFile(p, other);
                   },
                   false},
        ChangeCase{"Shortened", [](const std::string& p) { WriteFile(p, "x"); }, false},
        ChangeCase{"Removed",
                   [](const std::string& p) { QFile::remove(QString::fromStdString(p)); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- NR_GetPatchFile never writes more than it may ----

struct BufferCase {
    const char* name;
    int extra; // buffer size relative to the path's length plus its terminator
    bool whole;
    int fixedSize = 0; // used instead when set
};
void PrintTo(const BufferCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchFileBuffer : public DownloadTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(PatchFileBuffer, AlwaysTerminatedAndNeverCut) {
    ASSERT_EQ(Download(Basic()), NR_PATCH_DOWNLOADED);
    const std::string path = patchFolder + "/NorvDemoPatch";
    const int size =
        GetParam().fixedSize ? GetParam().fixedSize : int(path.size()) + 1 + GetParam().extra;
    std::vector<char> buffer(std::size_t(size) + 16, 'X');
    NR_GetPatchFile(buffer.data(), size);
    EXPECT_EQ(std::string(buffer.data()), GetParam().whole ? path : "");
    EXPECT_EQ(buffer[std::size_t(size)], 'X') << "wrote past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Table, PatchFileBuffer,
                         ::testing::Values(BufferCase{"Roomy", 50, true},
                                           BufferCase{"ExactFit", 0, true},
                                           BufferCase{"OneShort", -1, false},
                                           BufferCase{"SizeOne", 0, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PatchFileBufferEdge, SizeZeroLeavesTheBufferAlone) {
    char buffer[4] = {'X', 'X', 'X', 'X'};
    NR_GetPatchFile(buffer, 0);
    EXPECT_EQ(buffer[0], 'X');
}

} // namespace
