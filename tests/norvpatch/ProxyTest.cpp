// Transfers through a real proxy on loopback (tinyproxy), configured in the Proxy Configuration
// dialog or taken from the environment, and the trace NORVPATCH_LOG asks for.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TinyProxy.h"

using namespace testing_support;

namespace {

const std::string kPatch = "proxied patch\n";

struct ProxyForm {
    const char* mode; // "noProxyRadio", "systemProxyRadio" or "manualProxyRadio"
    int port = 0;
    std::string user = "";
    std::string password = "";
};

class ProxyTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LoopbackServer server;

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    void SetUp() override {
        ASSERT_NE(server.Port(), 0);
        const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "P", kPatch);
        server.Serve("/catalogue.ini", catalogue);
        server.Serve("/catalogue.ini.sig", SignWithTrustedKey(catalogue));
        server.Serve("/hosts.ini", "[Loopback]\nurl=/m/\n");
        server.Serve("/m/P", kPatch);
        WriteFile(Path("local/catalogue.ini"), catalogue);
        WriteFile(Path("local/hosts.ini"), "[Here]\nurl=.\n");
    }

    // The proxy settings outlive a call; every test leaves the library as it found it.
    void TearDown() override {
        unsetenv("http_proxy");
        unsetenv("NORVPATCH_LOG");
        SetProxy({"systemProxyRadio"});
    }

    LibraryConfig Basic() const {
        LibraryConfig s;
        s.servers = {server.Url("/")};
        s.patchFolder = Path("patches");
        return s;
    }

    static void Fill(QWidget* w, const ProxyForm& form) {
        w->findChild<QRadioButton*>(form.mode)->setChecked(true);
        w->findChild<QLineEdit*>("hostEdit")->setText("127.0.0.1");
        if (form.port)
            w->findChild<QSpinBox*>("portSpin")->setValue(form.port);
        w->findChild<QLineEdit*>("userEdit")->setText(QString::fromStdString(form.user));
        w->findChild<QLineEdit*>("passwordEdit")->setText(QString::fromStdString(form.password));
        Click(w, "okButton");
    }

    // The user sets the proxy in the dialog, then either downloads or cancels.
    NR_RESULT DownloadWith(const ProxyForm& form, bool download = true) {
        UserScript user;
        user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "proxyButton"); })
            .Then("NorvPatchProxyDialog", [&](QWidget* w) { Fill(w, form); })
            .Then("NorvPatchSelectHostDialog",
                  [&](QWidget* w) { Click(w, download ? "okButton" : "cancelButton"); });
        const NR_RESULT r = NR_DownloadPatch();
        EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
        return r;
    }
    // Through a folder feed, which needs no network, so that any proxy can be set.
    void SetProxy(const ProxyForm& form) {
        LibraryConfig s = Basic();
        s.servers = {Path("local")};
        Configure(s);
        DownloadWith(form, false);
        Configure(Basic());
    }

    // Whether the patch request reached the server by way of tinyproxy.
    bool PatchCameThroughProxy() const {
        for (const Request& r : server.Requests())
            if (r.path == "/m/P" && r.headers.find("via:") != std::string::npos &&
                r.headers.find("tinyproxy") != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(ProxyTest, ManualProxyCarriesThePatch) {
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    Configure(Basic());
    ASSERT_EQ(DownloadWith({"manualProxyRadio", proxy.Port()}), NR_PATCH_DOWNLOADED);
    EXPECT_TRUE(PatchCameThroughProxy());
    EXPECT_EQ(ReadFile(PatchFile()), kPatch);
}

struct AuthCase {
    const char* name;
    const char* password;
    NR_RESULT expected;
    const char* why;    // the line of the Proxy dialog that opens by itself, "" when none does
    const char* reason; // the failure report's line after the patch's URL
};
void PrintTo(const AuthCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxyAuth : public ProxyTest, public ::testing::WithParamInterface<AuthCase> {};

// The user sets the proxy in Select Host and downloads; when the proxy turns the login down,
// Proxy Configuration opens by itself saying so, the user cancels it, and the failure report
// says the same.
TEST_P(ProxyAuth, BasicAuthenticationWithTheUsersCredentials) {
    TinyProxy proxy("tester", "s3cret-pw");
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    Configure(Basic());
    const std::string why = GetParam().why;
    std::string shownWhy;
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "proxyButton"); })
        .Then("NorvPatchProxyDialog",
              [&](QWidget* w) {
                  Fill(w, {"manualProxyRadio", proxy.Port(), "tester", GetParam().password});
              })
        .Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
    if (!why.empty())
        user.Then("NorvPatchProxyDialog", [&](QWidget* w) {
            shownWhy = w->findChild<QLabel*>("whyLabel")->text().toStdString();
            Click(w, "cancelButton");
        });
    ReportReader reader;
    EXPECT_EQ(NR_DownloadPatch(), GetParam().expected);
    EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
    EXPECT_EQ(shownWhy, why);
    EXPECT_EQ(PatchCameThroughProxy(), GetParam().expected == NR_PATCH_DOWNLOADED);
    if (!why.empty()) {
        EXPECT_EQ(reader.Lines(),
                  std::vector<std::string>{server.Url("/m/P") + ": " + GetParam().reason});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyAuth,
    ::testing::Values(
        AuthCase{"Right", "s3cret-pw", NR_PATCH_DOWNLOADED, "", ""},
        AuthCase{"Wrong", "guess", NR_DOWNLOAD_FAILED,
                 "The proxy refused the login. Enter the user name and password it expects.",
                 "the proxy refused the login"},
        AuthCase{"None", "", NR_DOWNLOAD_FAILED,
                 "The proxy refused the login. Enter the user name and password it expects.",
                 "the proxy refused the login"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProxyTest, ProxyChosenOnceServesTheNextCheckToo) {
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    SetProxy({"manualProxyRadio", proxy.Port()});
    const size_t before = server.Requests().size();
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    const auto requests = server.Requests();
    ASSERT_GT(requests.size(), before);
    EXPECT_NE(requests[before].headers.find("tinyproxy"), std::string::npos);
}

// ---- recovering from the proxy without a restart ----

TEST_F(ProxyTest, RefusedLoginOpensProxyConfigurationByItselfAndTheRightOneSucceeds) {
    TinyProxy proxy("tester", "s3cret-pw");
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    SetProxy({"manualProxyRadio", proxy.Port(), "tester", "guess"});
    std::string why;
    UserScript user;
    user.Then("NorvPatchProxyDialog", [&](QWidget* w) {
        why = w->findChild<QLabel*>("whyLabel")->text().toStdString();
        // The stored password is never shown back; the user types the right one.
        EXPECT_EQ(w->findChild<QLineEdit*>("passwordEdit")->text(), "");
        Fill(w, {"manualProxyRadio", proxy.Port(), "tester", "s3cret-pw"});
    });
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(true), NR_PATCH_FOUND);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(why, "The proxy refused the login. Enter the user name and password it expects.");
    EXPECT_TRUE(reader.Reports().empty());
    // The password lives on in memory: the next operation needs no dialog.
    Configure(Basic());
    UserScript select;
    select.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
    EXPECT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    EXPECT_TRUE(PatchCameThroughProxy());
}

TEST_F(ProxyTest, MissingLoginFromTheEnvironmentIsRecoveredFromTheFailureReport) {
    TinyProxy proxy("tester", "s3cret-pw");
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    Configure(Basic());
    std::string why;
    ReportReader::Seen report;
    UserScript user;
    user.Then("NorvPatchProxyDialog",
              [&](QWidget* w) {
                  why = w->findChild<QLabel*>("whyLabel")->text().toStdString();
                  Click(w, "cancelButton");
              })
        .ThenReport("NorvPatchProgressDialog",
                    [&](QWidget* w) {
                        report = ReadReport(w);
                        Click(w, "reportProxyButton");
                    })
        .Then("NorvPatchProxyDialog", [&](QWidget* w) {
            EXPECT_EQ(w->findChild<QWidget*>("whyLabel"), nullptr);
            Fill(w, {"manualProxyRadio", proxy.Port(), "tester", "s3cret-pw"});
        });
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
    EXPECT_EQ(why, "The proxy asks for a login. Enter the user name and password it expects.");
    EXPECT_EQ(report.lines, std::vector<std::string>{server.Url("/catalogue.ini") +
                                                     ": the proxy asks for a login"});
    EXPECT_EQ(report.headline, "No directory server gave an answer that counts:");
    EXPECT_NE(report.details.find("GET " + server.Url("/catalogue.ini") + " proxy=system"),
              std::string::npos)
        << report.details;
}

// The environment's proxy turns the login down (or wants one): Proxy Configuration opens on
// that same proxy as a manual one, its user kept, with the focus on the field still to fill,
// and the login typed there alone gets the check through.
struct EnvironmentLoginCase {
    const char* name;
    const char* login; // in http_proxy's URL, "" for none
    const char* why;
    const char* userShown;
    const char* focus; // the field the user types into
};

class EnvironmentLogin : public ProxyTest,
                         public ::testing::WithParamInterface<EnvironmentLoginCase> {};

TEST_P(EnvironmentLogin, OpensOnThatProxyWithTheFocusOnTheFieldToFill) {
    const EnvironmentLoginCase& c = GetParam();
    TinyProxy proxy("tester", "s3cret-pw");
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    setenv("http_proxy",
           ("http://" + std::string(c.login) + "127.0.0.1:" + std::to_string(proxy.Port())).c_str(),
           1);
    Configure(Basic());
    std::string why, host, user, focus;
    int port = 0;
    bool manual = false, fieldsEnabled = false;
    UserScript script;
    script.Then("NorvPatchProxyDialog", [&](QWidget* w) {
        why = w->findChild<QLabel*>("whyLabel")->text().toStdString();
        manual = w->findChild<QRadioButton*>("manualProxyRadio")->isChecked();
        host = w->findChild<QLineEdit*>("hostEdit")->text().toStdString();
        port = w->findChild<QSpinBox*>("portSpin")->value();
        auto* userEdit = w->findChild<QLineEdit*>("userEdit");
        auto* passwordEdit = w->findChild<QLineEdit*>("passwordEdit");
        user = userEdit->text().toStdString();
        fieldsEnabled = userEdit->isEnabled() && passwordEdit->isEnabled();
        focus = w->focusWidget() ? w->focusWidget()->objectName().toStdString() : "";
        // What the user still types: the user name when none was known, and the password.
        if (user.empty())
            userEdit->setText("tester");
        passwordEdit->setText("s3cret-pw");
        Click(w, "okButton");
    });
    // Should the login not get through, the dialog would open again and again: after a few
    // seconds every window the library holds open is dismissed, so that the check ends.
    QElapsedTimer clock;
    clock.start();
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (clock.elapsed() < 8000)
            return;
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    });
    dismiss.start(100);
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    EXPECT_LT(clock.elapsed(), 8000) << "the login typed in did not get through";
    EXPECT_TRUE(script.Done()) << "never saw " << script.Pending();
    EXPECT_EQ(why, c.why);
    EXPECT_TRUE(manual);
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, proxy.Port());
    EXPECT_EQ(user, c.userShown);
    EXPECT_TRUE(fieldsEnabled);
    EXPECT_EQ(focus, c.focus);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnvironmentLogin,
    ::testing::Values(
        EnvironmentLoginCase{
            "RefusedWithTheUserKnown", "tester:guess@",
            "The proxy refused the login. Enter the user name and password it expects.", "tester",
            "passwordEdit"},
        EnvironmentLoginCase{
            "AskedForWithNoUser", "",
            "The proxy asks for a login. Enter the user name and password it expects.", "",
            "userEdit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProxyTest, DetailsShowTheTraceWithThePasswordMasked) {
    TinyProxy proxy("tester", "s3cret-pw");
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    SetProxy({"manualProxyRadio", proxy.Port(), "tester", "guess-pw"});
    UserScript user;
    user.Then("NorvPatchProxyDialog", [](QWidget* w) { Click(w, "cancelButton"); });
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(true), NR_NO_CONNECTION);
    ASSERT_EQ(reader.Reports().size(), 1u);
    const std::string& details = reader.Reports()[0].details;
    EXPECT_NE(details.find("user=\"tester\" password=***"), std::string::npos) << details;
    EXPECT_NE(
        details.find("reason: " + server.Url("/catalogue.ini") + ": the proxy refused the login"),
        std::string::npos)
        << details;
    EXPECT_EQ(details.find("guess-pw"), std::string::npos) << details;
}

TEST_F(ProxyTest, ProxyChosenWhileTheCheckRunsStartsItOver) {
    server.SetFault("/catalogue.ini", Fault::Stall);
    Configure(Basic());
    UserScript user;
    user.Then("NorvPatchProgressDialog", [](QWidget* w) { Click(w, "proxyButton"); })
        .Then("NorvPatchProxyDialog", [&](QWidget* w) {
            server.SetFault("/catalogue.ini", Fault::None);
            Fill(w, {"noProxyRadio"});
        });
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
    EXPECT_TRUE(reader.Reports().empty());
    EXPECT_EQ(server.CountRequests("/catalogue.ini"), 2);
}

TEST_F(ProxyTest, ChoiceIsKeptPerUserWithoutThePassword) {
    SetProxy({"manualProxyRadio", 3128, "tester", "s3cret-pw"});
    const std::string file = std::string(getenv("XDG_CONFIG_HOME")) + "/norvpatch/proxy.ini";
    const std::string text = ReadFile(file);
    for (const char* line : {"mode=manual\n", "host=127.0.0.1\n", "port=3128\n", "user=tester\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("s3cret-pw"), std::string::npos) << text;
    // Nothing else is left beside it (the file is replaced, not written in place).
    EXPECT_EQ(FilesIn(std::string(getenv("XDG_CONFIG_HOME")) + "/norvpatch"),
              std::vector<std::string>{"proxy.ini"});
    SetProxy({"noProxyRadio"});
    EXPECT_NE(ReadFile(file).find("mode=none\n"), std::string::npos);
}

// ---- the file the choice is kept in ----

std::string ConfigFolder() {
    return std::string(getenv("XDG_CONFIG_HOME")) + "/norvpatch";
}

// The file, and the folders made for it, even when the file was open to everyone before.
TEST_F(ProxyTest, KeptChoiceIsForItsOwnerOnly) {
    const ScopedEnv home("XDG_CONFIG_HOME", Path("new/config").c_str());
    const std::string file = ConfigFolder() + "/proxy.ini";
    SetProxy({"noProxyRadio"});
    struct stat st {};
    for (const std::string& folder : {Path("new"), Path("new/config"), ConfigFolder()}) {
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    SetProxy({"manualProxyRadio", 3128, "tester"});
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ProxyTest, LinkInThePlaceOfTheFileIsReplacedAndWhereItLeadsIsLeftAlone) {
    const std::string file = ConfigFolder() + "/proxy.ini";
    const std::string target = Path("elsewhere/shared.ini");
    WriteFile(target, "someone else's file\n");
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    SetProxy({"noProxyRadio"});
    ASSERT_EQ(unlink(file.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);

    SetProxy({"manualProxyRadio", 3128, "tester"});
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "still a link";
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(ReadFile(file).find("user=tester\n"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "someone else's file\n");
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A folder where the file should be: a failure no permission can hide (the tests may run as
// root). The user is told why, and the choice still serves this run.
TEST_F(ProxyTest, ChoiceThatCannotBeKeptIsToldAndStillUsed) {
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    const std::string file = ConfigFolder() + "/proxy.ini";
    SetProxy({"noProxyRadio"});
    ASSERT_EQ(unlink(file.c_str()), 0);
    WriteFile(file + "/in-the-way", "");
    // Gone before TearDown saves a choice again, whatever fails here.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> inTheWay(
        &file, [](const std::string* f) { QDir(QString::fromStdString(*f)).removeRecursively(); });

    Configure(Basic());
    std::string told;
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "proxyButton"); })
        .Then("NorvPatchProxyDialog",
              [&](QWidget* w) {
                  Fill(w, {"manualProxyRadio", proxy.Port()});
              })
        .Then("NorvPatchProxyNotKept",
              [&](QWidget* w) {
                  told = static_cast<QMessageBox*>(w)->text().toStdString();
                  Click(w, "okButton");
              })
        .Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
    // Without the box Select Host would wait for ever: it is cancelled after 10 s.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* w = FindWindow("NorvPatchSelectHostDialog"))
            Click(w, "cancelButton");
    });
    giveUp.start(10000);
    EXPECT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    giveUp.stop();
    EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
    EXPECT_EQ(told, "The new proxy settings are used until the program ends, but could not be "
                    "kept for the next run: cannot replace " +
                        file + ": Is a directory");
    EXPECT_TRUE(PatchCameThroughProxy());
    EXPECT_EQ(FilesIn(file), std::vector<std::string>{"in-the-way"});
    EXPECT_EQ(FilesIn(ConfigFolder()), std::vector<std::string>{}) << "a temporary file was left";
}

TEST_F(ProxyTest, SystemSettingsComeFromTheEnvironmentAndNoProxyIgnoresThem) {
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    Configure(Basic());
    ASSERT_EQ(DownloadWith({"systemProxyRadio"}), NR_PATCH_DOWNLOADED);
    EXPECT_TRUE(PatchCameThroughProxy());

    // With a dead proxy in the environment only "no proxy" still gets through.
    ReportReader reader;
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(FreeLoopbackPort())).c_str(), 1);
    EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    SetProxy({"noProxyRadio"});
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    SetProxy({"systemProxyRadio"});
    EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
}

TEST_F(ProxyTest, LogTellsCallsAndNetworkStepsButNeverThePassword) {
    TinyProxy proxy("tester", "s3cret-pw");
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    const std::string log = Path("trace.log");
    setenv("NORVPATCH_LOG", log.c_str(), 1);
    Configure(Basic());
    const NR_RESULT r = DownloadWith({"manualProxyRadio", proxy.Port(), "tester", "s3cret-pw"});
    PatchFile();
    unsetenv("NORVPATCH_LOG");
    ASSERT_EQ(r, NR_PATCH_DOWNLOADED);
    const std::string text = ReadFile(log);
    for (const std::string& expected :
         {std::string("NR_SetProductName(\"NorvDemo\")"), std::string("NR_DownloadPatch()"),
          std::string("NR_DownloadPatch -> 2"), std::string("NR_GetPatchFile("),
          "GET " + server.Url("/m/P"), std::string("status=200 bytes=14 ok"),
          std::string("user=\"tester\" password=***"), std::string("catalogue signature verified")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("s3cret-pw"), std::string::npos) << text;

    // A failed step carries the error text.
    ReportReader reader;
    server.SetFault("/m/P", Fault::NotFound);
    setenv("NORVPATCH_LOG", log.c_str(), 1);
    Configure(Basic());
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
    EXPECT_EQ(NR_DownloadPatch(), NR_DOWNLOAD_FAILED);
    unsetenv("NORVPATCH_LOG");
    EXPECT_NE(ReadFile(log).find("status=404 bytes=0 error="), std::string::npos);
}

TEST_F(ProxyTest, NothingIsLoggedWithoutTheVariable) {
    const std::string log = Path("trace.log");
    Configure(Basic());
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); });
    ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log)));
    EXPECT_EQ(FilesIn(dir.path().toStdString()), std::vector<std::string>{});
    EXPECT_EQ(FilesIn(Path("local")), (std::vector<std::string>{"catalogue.ini", "hosts.ini"}));
}

} // namespace
