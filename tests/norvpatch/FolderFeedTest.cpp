// The check and the download over folder feeds and folder hosts, with no window and no network:
// the library's questions go to a recording fake (RecordingUi.h), and each case compares the
// whole conversation, the result, the reasons and what is left in the patch folder. Standard
// C++ only, so that the Windows run compiles this same file against the Windows files.
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "norvpatch/Crypto.h"
#include "norvpatch/Operations.h"
#include "norvpatch/Session.h"
#include "tests/norvpatch/RecordingUi.h"

namespace fs = std::filesystem;
using namespace testing_support;
using norvpatch::Session;
using Choice = RecordingUi::Choice;
using Lines = std::vector<std::string>;

namespace {

// Larger than the part of a download done on the calling thread, so that the file work runs
// beside it too.
const std::string kPatch = "#!/bin/sh\necho patched\n" + std::string(300000, '#') + "\n";

// A process id no process has: above Linux's largest, and a multiple of four as Windows gives
// them.
constexpr const char* kGoneProcess = "2147483644";

std::uint64_t ThisProcess() {
#ifdef _WIN32
    return std::uint64_t(_getpid());
#else
    return std::uint64_t(getpid());
#endif
}

// Paths as the library spells them on every system: '/' between the names.
std::string Spelt(const fs::path& path) {
    return path.generic_string();
}

void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(file) << path;
    file << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "(no file)";
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string Sha256(const std::string& data) {
    norvpatch::Sha256 hash;
    hash.Update(data.data(), data.size());
    return hash.Hex();
}

std::string CatalogueFor(const std::string& body, const std::string& version = "1.1") {
    return "[NorvDemo]\nversion=" + version +
           "\nfile=NorvDemoPatch\nsize=" + std::to_string(body.size()) +
           "\nsha256=" + Sha256(body) + "\n";
}

Lines Then(Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// A feed folder whose hosts A and B are its folders a/ and b/, each holding the patch.
class FolderFeed : public ::testing::Test {
public:
    std::string dir;
    RecordingUi ui;
    Session session;
    std::string feed, patchFolder, missing;

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // A host's file as a URL, as the reasons name it.
    std::string HostFile(const std::string& host) const {
        const std::string path = Path("feed/" + host + "/NorvDemoPatch");
        return "file://" + std::string(path[0] == '/' ? "" : "/") + path;
    }

    void SetUp() override {
        std::random_device random;
        const fs::path made =
            fs::temp_directory_path() / ("norvpatch-folder-feed-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directories(made));
        dir = Spelt(fs::canonical(made));
        feed = Path("feed");
        patchFolder = Path("patches");
        missing = Path("not-there");
        WriteFile(feed + "/catalogue.ini", CatalogueFor(kPatch));
        WriteFile(feed + "/hosts.ini", "[A]\nurl=a/\n[B]\nurl=b/\n");
        WriteFile(feed + "/a/NorvDemoPatch", kPatch);
        WriteFile(feed + "/b/NorvDemoPatch", kPatch);
        norvpatch::Configuration& c = session.config;
        c.product = "NorvDemo";
        c.displayName = "Norv Demo";
        c.currentVersion = "1.0";
        c.patchFolder = patchFolder;
        c.servers = {feed};
        // Direct, whatever the machine's environment or the user's proxy settings say.
        session.proxy.mode = norvpatch::ProxySettings::Mode::None;
        session.proxyLoaded = true;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string Asking(const std::string& server) const {
        return "status \"Asking " + server + " for the newest version of Norv Demo...\"";
    }

    Lines PatchFolderEntries() const {
        Lines names;
        std::error_code error;
        for (const fs::directory_entry& e : fs::directory_iterator(patchFolder, error))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The lines up to the Download window, for a lookup that finds the patch in the feed and a
    // user (when there is one) who picks A.
    Lines LookedUp(bool attended = true) const {
        Lines lines{"lookup window \"Looking for a patch for Norv Demo\", cancellable", "appear",
                    Asking(feed), "status \"Getting the list of download hosts...\""};
        if (attended)
            lines.push_back("select host for 1.1: A B");
        lines.push_back("download window NorvDemoPatch (" + std::to_string(kPatch.size()) +
                        " bytes) from A");
        lines.push_back("appear");
        return lines;
    }
};

// One conversation: the setup, the result, every line the fake wrote down, the reasons the
// report showed and, after a download, what the patch folder holds.
struct Case {
    const char* name;
    std::function<void(FolderFeed&)> arrange;
    NR_RESULT result;
    std::function<Lines(FolderFeed&)> record;
    std::function<Lines(FolderFeed&)> reasons = [](FolderFeed&) { return Lines{}; };
    std::function<Lines(FolderFeed&)> left = [](FolderFeed&) { return Lines{}; };
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class FolderCheck : public FolderFeed, public ::testing::WithParamInterface<Case> {};

TEST_P(FolderCheck, AsksAndShowsWhatTheCaseSays) {
    GetParam().arrange(*this);
    const NR_RESULT result = norvpatch::CheckForPatch(session, true, ui);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(ui.record, GetParam().record(*this));
    EXPECT_EQ(ui.reasonsShown, GetParam().reasons(*this));
    EXPECT_EQ(session.checked.has_value(), result == NR_PATCH_FOUND);
}

const Lines kCheckWindow = {"lookup window \"Checking for Norv Demo\", cancellable", "appear"};

INSTANTIATE_TEST_SUITE_P(
    Table, FolderCheck,
    ::testing::Values(
        Case{"NewerVersionIsFound", [](FolderFeed&) {}, NR_PATCH_FOUND,
             [](FolderFeed& t) { return Then(kCheckWindow, {t.Asking(t.feed)}); }},
        Case{"SameVersionIsUpToDate",
             [](FolderFeed& t) {
                 WriteFile(t.feed + "/catalogue.ini", CatalogueFor(kPatch, "1.0"));
             },
             NR_UP_TO_DATE, [](FolderFeed& t) { return Then(kCheckWindow, {t.Asking(t.feed)}); }},
        Case{"MissingFolderIsPassedOverForTheNext",
             [](FolderFeed& t) {
                 t.session.config.servers = {t.missing, t.feed};
             },
             NR_PATCH_FOUND, [](FolderFeed& t) { return Then(kCheckWindow, {t.Asking(t.feed)}); }},
        Case{"FolderWithoutCatalogueFailsAndRetryAsksAgain",
             [](FolderFeed& t) {
                 fs::remove(t.feed + "/catalogue.ini");
                 t.ui.reportAnswers = {Choice::Retry};
                 t.ui.beforeAnswer = [&t] {
                     WriteFile(t.feed + "/catalogue.ini", CatalogueFor(kPatch));
                 };
             },
             NR_PATCH_FOUND,
             [](FolderFeed& t) {
                 return Then(kCheckWindow,
                             {t.Asking(t.feed),
                              "report \"No directory server gave an answer that counts:\": retry",
                              "working again", t.Asking(t.feed)});
             },
             [](FolderFeed& t) {
                 return Lines{"file://" + std::string(t.feed[0] == '/' ? "" : "/") + t.feed +
                              "/catalogue.ini: no such file"};
             }},
        Case{"NoFolderAtAllIsReportedInWords",
             [](FolderFeed& t) { t.session.config.servers = {t.missing}; }, NR_NO_CONNECTION,
             [](FolderFeed&) {
                 return Then(kCheckWindow,
                             {"report \"No directory server gave an answer that counts:\": close"});
             },
             [](FolderFeed& t) {
                 return Lines{t.missing +
                              ": not a URL (http://, https:// or file://) and no such folder"};
             }}),
    CaseName);

class FolderDownload : public FolderFeed, public ::testing::WithParamInterface<Case> {};

TEST_P(FolderDownload, AsksAndShowsWhatTheCaseSays) {
    GetParam().arrange(*this);
    const NR_RESULT result = norvpatch::DownloadPatch(session, ui);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(ui.record, GetParam().record(*this));
    EXPECT_EQ(ui.reasonsShown, GetParam().reasons(*this));
    // The verified patch is all a download adds to the patch folder: no part file is left.
    EXPECT_EQ(PatchFolderEntries(), GetParam().left(*this));
    if (result == NR_PATCH_DOWNLOADED) {
        EXPECT_EQ(session.patchFile.Current(), patchFolder + "/NorvDemoPatch");
        EXPECT_EQ(ReadFile(patchFolder + "/NorvDemoPatch"), kPatch);
    } else {
        EXPECT_EQ(session.patchFile.Current(), "");
    }
}

const auto kJustThePatch = [](FolderFeed&) { return Lines{"NorvDemoPatch"}; };

INSTANTIATE_TEST_SUITE_P(
    Table, FolderDownload,
    ::testing::Values(
        Case{"FromTheChosenHost", [](FolderFeed&) {}, NR_PATCH_DOWNLOADED,
             [](FolderFeed& t) { return Then(t.LookedUp(), {"host A"}); },
             [](FolderFeed&) { return Lines{}; }, kJustThePatch},
        Case{"HostWithoutTheFileGivesWayToTheNext",
             [](FolderFeed& t) { fs::remove(t.feed + "/a/NorvDemoPatch"); }, NR_PATCH_DOWNLOADED,
             [](FolderFeed& t) {
                 return Then(t.LookedUp(),
                             {"host A", "host B \"A: no such file; trying the next host\""});
             },
             [](FolderFeed&) { return Lines{}; }, kJustThePatch},
        Case{"FolderInThePatchsPlaceIsNoPatch",
             [](FolderFeed& t) {
                 fs::remove(t.feed + "/a/NorvDemoPatch");
                 fs::create_directories(t.feed + "/a/NorvDemoPatch");
                 fs::remove(t.feed + "/b/NorvDemoPatch");
             },
             NR_DOWNLOAD_FAILED,
             [](FolderFeed& t) {
                 return Then(t.LookedUp(),
                             {"host A", "host B \"A: not a regular file; trying the next host\"",
                              "report \"The patch could not be downloaded:\": close"});
             },
             [](FolderFeed& t) {
                 return Lines{t.HostFile("a") + ": not a regular file",
                              t.HostFile("b") + ": no such file"};
             }},
        Case{"WrongBytesOnEveryHostLeaveNothing",
             [](FolderFeed& t) {
                 std::string changed = kPatch;
                 changed[30] = '!';
                 WriteFile(t.feed + "/a/NorvDemoPatch", changed);
                 WriteFile(t.feed + "/b/NorvDemoPatch", kPatch.substr(0, 1000));
             },
             NR_DOWNLOAD_FAILED,
             [](FolderFeed& t) {
                 return Then(t.LookedUp(),
                             {"host A",
                              "host B \"A: SHA-256 differs from the catalogue; trying the next "
                              "host\"",
                              "report \"The patch could not be downloaded:\": close"});
             },
             [](FolderFeed& t) {
                 return Lines{t.HostFile("a") + ": SHA-256 differs from the catalogue",
                              t.HostFile("b") + ": size differs from the catalogue"};
             }},
        Case{"RetryAtTheReportFetchesAgain",
             [](FolderFeed& t) {
                 fs::remove(t.feed + "/a/NorvDemoPatch");
                 fs::remove(t.feed + "/b/NorvDemoPatch");
                 t.ui.reportAnswers = {Choice::Retry};
                 t.ui.beforeAnswer = [&t] { WriteFile(t.feed + "/a/NorvDemoPatch", kPatch); };
             },
             NR_PATCH_DOWNLOADED,
             [](FolderFeed& t) {
                 return Then(t.LookedUp(),
                             {"host A", "host B \"A: no such file; trying the next host\"",
                              "report \"The patch could not be downloaded:\": retry",
                              "working again", "host A"});
             },
             [](FolderFeed& t) {
                 return Lines{t.HostFile("a") + ": no such file",
                              t.HostFile("b") + ": no such file"};
             },
             kJustThePatch},
        Case{"PartFilesOfGoneProcessesAreRemovedAndLiveOnesKept",
             [](FolderFeed& t) {
                 WriteFile(t.patchFolder + "/NorvDemoPatch.part-" + kGoneProcess + "-a1B2c3", "x");
                 WriteFile(t.patchFolder + "/NorvDemoPatch.part-" + std::to_string(ThisProcess()) +
                               "-a1B2c3",
                           "x");
                 // Not a name the library makes: left alone.
                 WriteFile(t.patchFolder + "/NorvDemoPatch.part-0" + kGoneProcess + "-a1B2c3", "x");
             },
             NR_PATCH_DOWNLOADED, [](FolderFeed& t) { return Then(t.LookedUp(), {"host A"}); },
             [](FolderFeed&) { return Lines{}; },
             [](FolderFeed&) {
                 Lines left{"NorvDemoPatch",
                            "NorvDemoPatch.part-" + std::to_string(ThisProcess()) + "-a1B2c3",
                            std::string("NorvDemoPatch.part-0") + kGoneProcess + "-a1B2c3"};
                 std::sort(left.begin(), left.end());
                 return left;
             }},
        Case{"PatchFolderThatIsAFileIsSaidSo",
             [](FolderFeed& t) { WriteFile(t.patchFolder, "not a folder"); }, NR_DOWNLOAD_FAILED,
             [](FolderFeed& t) {
                 return Then(t.LookedUp(),
                             {"report \"The patch could not be downloaded:\": close"});
             },
             [](FolderFeed& t) { return Lines{t.patchFolder + ": a file, not a folder"}; },
             [](FolderFeed&) { return Lines{}; }},
        Case{"UnattendedTakesTheFirstHostAndAsksNothing",
             [](FolderFeed& t) {
                 t.ui.attended = false;
                 fs::remove(t.feed + "/a/NorvDemoPatch");
             },
             NR_PATCH_DOWNLOADED,
             [](FolderFeed& t) {
                 return Then(t.LookedUp(false),
                             {"host A", "host B \"A: no such file; trying the next host\""});
             },
             [](FolderFeed&) { return Lines{}; }, kJustThePatch}),
    CaseName);

} // namespace
