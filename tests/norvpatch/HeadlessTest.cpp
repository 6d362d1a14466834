// The check and the download as the library's core runs them, with no window at all: its
// questions go to a recording fake (RecordingUi.h), and each case compares the whole
// conversation, the result, and what is left in the patch folder. A folder feed keeps the
// catalogue unsigned; the servers that refuse, drop, trickle or resume are on loopback.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "norvpatch/Operations.h"
#include "norvpatch/Session.h"
#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/RecordingUi.h"

using namespace testing_support;
using norvpatch::Session;
using Choice = RecordingUi::Choice;
using Lines = std::vector<std::string>;

namespace {

// Larger than the part of a download done on the UI thread, so that the file work runs beside
// it too.
const std::string kPatch = "#!/bin/sh\necho patched\n" + std::string(300000, '#') + "\n";

void WriteFile(const std::string& path, const std::string& content) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
    file.write(content.data(), qint64(content.size()));
}

std::string ReadFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(no file)";
}

std::string CatalogueFor(const std::string& body) {
    return "[NorvDemo]\nversion=1.1\nfile=NorvDemoPatch\nsize=" + std::to_string(body.size()) +
           "\nsha256=" +
           QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256)
               .toHex()
               .toStdString() +
           "\n";
}

Lines Then(Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// A feed folder whose hosts A and B are folders /a/ and /b/ of the loopback server.
class CoreTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    LoopbackServer server;
    LoopbackServer proxy; // asks for a login whatever it is given
    RecordingUi ui;
    Session session;
    std::string feed = Path("feed");
    std::string patchFolder = Path("patches");
    std::string refused; // a directory server where nothing listens

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(server.Port(), 0);
        ASSERT_NE(proxy.Port(), 0);
        // Proxy settings accepted in a case are kept here, never in the user's proxy.ini.
        if (const char* home = std::getenv("XDG_CONFIG_HOME"))
            m_configHome = home;
        setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        {
            LoopbackServer gone;
            refused = gone.Url("/");
        }
        WriteFeed();
        server.Serve("/a/NorvDemoPatch", kPatch);
        server.Serve("/b/NorvDemoPatch", kPatch);
        norvpatch::Configuration& c = session.config;
        c.product = "NorvDemo";
        c.displayName = "Norv Demo";
        c.currentVersion = "1.0";
        c.patchFolder = patchFolder;
        c.servers = {feed};
        // Direct, whatever the machine's environment or the user's proxy.ini say.
        session.proxy.mode = norvpatch::ProxySettings::Mode::None;
        session.proxyLoaded = true;
    }

    void TearDown() override {
        if (m_configHome)
            setenv("XDG_CONFIG_HOME", m_configHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    norvpatch::ProxySettings ManualProxy(const std::string& user = "") const {
        norvpatch::ProxySettings p;
        p.mode = norvpatch::ProxySettings::Mode::Manual;
        p.host = "127.0.0.1";
        p.port = proxy.Port();
        p.user = user;
        if (!user.empty())
            p.SetPassword("secret");
        return p;
    }

    void WriteFeed() {
        WriteFile(feed + "/catalogue.ini", CatalogueFor(kPatch));
        WriteFile(feed + "/hosts.ini",
                  "[A]\nurl=" + server.Url("/a/") + "\n[B]\nurl=" + server.Url("/b/") + "\n");
    }

    std::string Asking(const std::string& server) const {
        return "status \"Asking " + server + " for the newest version of Norv Demo...\"";
    }

    std::vector<std::string> PatchFolderEntries() const {
        std::vector<std::string> names;
        for (const QString& name : QDir(QString::fromStdString(patchFolder))
                                       .entryList(QDir::Files | QDir::Hidden | QDir::System))
            names.push_back(name.toStdString());
        return names;
    }

    // The lines up to the Download window, for a check that finds the patch in the feed and a
    // user (when there is one) who picks A.
    Lines LookedUp(bool attended = true) {
        Lines lines{"lookup window \"Looking for a patch for Norv Demo\", cancellable", "appear",
                    Asking(feed), "status \"Getting the list of download hosts...\""};
        if (attended)
            lines.push_back("select host for 1.1: A B");
        lines.push_back("download window NorvDemoPatch (" + std::to_string(kPatch.size()) +
                        " bytes) from A");
        lines.push_back("appear");
        return lines;
    }

private:
    std::optional<std::string> m_configHome;
};

// One conversation: the setup (servers, faults, the fake's script), the result, and every line
// the fake wrote down.
struct Case {
    const char* name;
    std::function<void(CoreTest&)> arrange;
    NR_RESULT result;
    std::function<Lines(CoreTest&)> record;
    std::function<Lines(CoreTest&)> reasons = [](CoreTest&) { return Lines{}; };
    std::function<void(CoreTest&)> also = [](CoreTest&) {}; // further checks, after the run
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class Check : public CoreTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Check, AsksAndShowsWhatTheCaseSays) {
    GetParam().arrange(*this);
    const NR_RESULT result = norvpatch::CheckForPatch(session, true, ui);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(ui.record, GetParam().record(*this));
    EXPECT_EQ(ui.reasonsShown, GetParam().reasons(*this));
    // Only a found patch is kept for the download that follows.
    ASSERT_EQ(session.checked.has_value(), result == NR_PATCH_FOUND);
    if (session.checked) {
        EXPECT_EQ(session.checked->entry.size, kPatch.size());
    }
    GetParam().also(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Check,
    ::testing::Values(
        Case{"RefusedServerThenAGoodOne",
             [](CoreTest& t) {
                 t.session.config.servers = {t.refused, t.feed};
             },
             NR_PATCH_FOUND,
             [](CoreTest& t) {
                 return Lines{"lookup window \"Checking for Norv Demo\", cancellable", "appear",
                              t.Asking(t.refused), t.Asking(t.feed)};
             }},
        Case{"EveryServerRefusesAndTheReportIsClosed",
             [](CoreTest& t) { t.session.config.servers = {t.refused}; }, NR_NO_CONNECTION,
             [](CoreTest& t) {
                 return Lines{"lookup window \"Checking for Norv Demo\", cancellable", "appear",
                              t.Asking(t.refused),
                              "report \"No directory server gave an answer that counts:\": close"};
             },
             [](CoreTest& t) { return Lines{t.refused + "catalogue.ini: connection refused"}; }},
        Case{"RetryAtTheReportAsksAgain",
             [](CoreTest& t) {
                 QDir(QString::fromStdString(t.feed)).removeRecursively();
                 t.ui.reportAnswers = {Choice::Retry};
                 t.ui.beforeAnswer = [&t] { t.WriteFeed(); };
             },
             NR_PATCH_FOUND,
             [](CoreTest& t) {
                 return Lines{"lookup window \"Checking for Norv Demo\", cancellable", "appear",
                              "report \"No directory server gave an answer that counts:\": retry",
                              "working again", t.Asking(t.feed)};
             },
             [](CoreTest& t) {
                 return Lines{t.feed +
                              ": not a URL (http://, https:// or file://) and no such folder"};
             }},
        Case{"CancelWhileAServerKeepsItWaiting",
             [](CoreTest& t) {
                 t.server.Serve("/quiet/catalogue.ini", "", Fault::Silent);
                 t.session.config.servers = {t.server.Url("/quiet/")};
                 t.ui.cancelAtWait = 1;
             },
             NR_USER_ABORTED,
             [](CoreTest& t) {
                 return Lines{"lookup window \"Checking for Norv Demo\", cancellable", "appear",
                              t.Asking(t.server.Url("/quiet/")), "user cancels"};
             }},
        Case{"ProxyThatWantsALoginOpensProxyConfigurationByItself",
             [](CoreTest& t) {
                 t.session.proxy = t.ManualProxy();
                 t.proxy.SetFault("/feed/catalogue.ini", Fault::ProxyLogin);
                 t.session.config.servers = {t.server.Url("/feed/")};
                 // The login given is refused too; then the user gives up.
                 t.ui.proxyAnswers = {t.ManualProxy("me"), std::nullopt};
                 // Where proxy.ini's folder would be made, a file.
                 WriteFile(t.Path("config/norvpatch"), "");
             },
             NR_NO_CONNECTION,
             [](CoreTest& t) {
                 const std::string proxy = " for 127.0.0.1:" + std::to_string(t.proxy.Port());
                 return Lines{
                     "lookup window \"Checking for Norv Demo\", cancellable",
                     "appear",
                     t.Asking(t.server.Url("/feed/")),
                     "proxy configuration \"The proxy asks for a login. Enter the user name and "
                     "password it expects.\"" +
                         proxy + ": accepted",
                     "proxy not kept: cannot make a file in " + t.Path("config/norvpatch") +
                         ": Not a directory",
                     t.Asking(t.server.Url("/feed/")),
                     "proxy configuration \"The proxy refused the login. Enter the user name and "
                     "password it expects.\"" +
                         proxy + ": cancelled",
                     "report \"No directory server gave an answer that counts:\": close"};
             },
             [](CoreTest& t) {
                 return Lines{t.server.Url("/feed/catalogue.ini") +
                              ": the proxy refused the login"};
             }},
        Case{"UnattendedAsksNobody",
             [](CoreTest& t) {
                 t.ui.attended = false;
                 t.session.config.servers = {t.refused};
             },
             NR_NO_CONNECTION,
             [](CoreTest& t) {
                 return Lines{"lookup window \"Checking for Norv Demo\", cancellable", "appear",
                              t.Asking(t.refused)};
             }}),
    CaseName);

class Download : public CoreTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Download, AsksAndShowsWhatTheCaseSays) {
    GetParam().arrange(*this);
    const NR_RESULT result = norvpatch::DownloadPatch(session, ui);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(ui.record, GetParam().record(*this));
    EXPECT_EQ(ui.reasonsShown, GetParam().reasons(*this));
    // The verified patch, and nothing else, is all a download leaves in the patch folder.
    if (result == NR_PATCH_DOWNLOADED) {
        EXPECT_EQ(session.patchFile.Current(), patchFolder + "/NorvDemoPatch");
        EXPECT_EQ(ReadFile(patchFolder + "/NorvDemoPatch"), kPatch);
        EXPECT_EQ(PatchFolderEntries(), Lines{"NorvDemoPatch"});
    } else {
        EXPECT_EQ(session.patchFile.Current(), "");
        EXPECT_EQ(PatchFolderEntries(), Lines{});
    }
    GetParam().also(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Download,
    ::testing::Values(
        Case{"FirstHostDropsMidTransferAndTheNextResumesIt",
             [](CoreTest& t) {
                 t.server.SetFault("/a/NorvDemoPatch", Fault::Truncate);
                 t.server.HonourRanges("/b/NorvDemoPatch", true);
             },
             NR_PATCH_DOWNLOADED,
             [](CoreTest& t) {
                 return Then(t.LookedUp(),
                             {"host A",
                              "host B \"A: the connection closed before the end of the file; "
                              "trying the next host\""});
             },
             [](CoreTest&) { return Lines{}; },
             [](CoreTest& t) {
                 // B is asked once, and only for the half that A did not send.
                 Lines asked;
                 for (const Request& r : t.server.Requests())
                     if (r.path == "/b/NorvDemoPatch") {
                         const auto at = r.headers.find("range: ");
                         asked.push_back(at == std::string::npos
                                             ? "no range"
                                             : r.headers.substr(at, r.headers.find('\r', at) - at));
                     }
                 EXPECT_EQ(asked, Lines{"range: bytes=" + std::to_string(kPatch.size() / 2) + "-"});
             }},
        Case{"RetryAtTheReportFetchesAgain",
             [](CoreTest& t) {
                 t.server.SetFault("/a/NorvDemoPatch", Fault::NotFound);
                 t.server.SetFault("/b/NorvDemoPatch", Fault::NotFound);
                 t.ui.reportAnswers = {Choice::Retry};
                 t.ui.beforeAnswer = [&t] { t.server.SetFault("/a/NorvDemoPatch", Fault::None); };
             },
             NR_PATCH_DOWNLOADED,
             [](CoreTest& t) {
                 return Then(t.LookedUp(),
                             {"host A", "host B \"A: HTTP 404; trying the next host\"",
                              "report \"The patch could not be downloaded:\": retry",
                              "working again", "host A"});
             },
             [](CoreTest& t) {
                 return Lines{t.server.Url("/a/NorvDemoPatch") + ": HTTP 404",
                              t.server.Url("/b/NorvDemoPatch") + ": HTTP 404"};
             }},
        Case{"ClosedReportEndsAsFailedAndLeavesNoFile",
             [](CoreTest& t) {
                 t.server.SetFault("/a/NorvDemoPatch", Fault::Truncate);
                 t.server.SetFault("/b/NorvDemoPatch", Fault::ServerError);
             },
             NR_DOWNLOAD_FAILED,
             [](CoreTest& t) {
                 return Then(t.LookedUp(),
                             {"host A",
                              "host B \"A: the connection closed before the end of the file; "
                              "trying the next host\"",
                              "report \"The patch could not be downloaded:\": close"});
             },
             [](CoreTest& t) {
                 return Lines{t.server.Url("/a/NorvDemoPatch") +
                                  ": the connection closed before the end of the file",
                              t.server.Url("/b/NorvDemoPatch") + ": HTTP 500"};
             }},
        Case{"CancelMidTransferLeavesNoFile",
             [](CoreTest& t) {
                 t.server.SetFault("/a/NorvDemoPatch", Fault::Trickle);
                 // The catalogue and the host list are the first two waits; the patch the third.
                 t.ui.cancelAtWait = 3;
                 t.ui.cancelOnceReceived = 1;
             },
             NR_USER_ABORTED,
             [](CoreTest& t) {
                 return Then(t.LookedUp(), {"host A", "user cancels"});
             }},
        Case{"UnattendedTakesTheFirstHostAndAsksNothing",
             [](CoreTest& t) {
                 t.ui.attended = false;
                 t.server.SetFault("/a/NorvDemoPatch", Fault::NotFound);
             },
             NR_PATCH_DOWNLOADED,
             [](CoreTest& t) {
                 return Then(t.LookedUp(false),
                             {"host A", "host B \"A: HTTP 404; trying the next host\""});
             }}),
    CaseName);

} // namespace
