// The library's three dialogs on the offscreen platform: cancel in each, the Help button and
// the configured bitmap, the owner window.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

const std::string kPatch(300000, 'p');

enum class Which { Select, Proxy, Download };

class DialogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LoopbackServer server;

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    void SetUp() override {
        ASSERT_NE(server.Port(), 0);
        WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", "P", kPatch));
        WriteFile(Path("feed/hosts.ini"), "[Loopback]\nurl=" + server.Url("/m/") + "\n");
        // Stalled, so that the Download dialog stays up until the user acts.
        server.Serve("/m/P", kPatch, Fault::Stall);
        QImage image(17, 23, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(QString::fromStdString(Path("image.bmp")), "BMP");
        WriteFile(Path("broken.bmp"), "not a bitmap");
        g_helpCalls = 0;
    }

    LibraryConfig Basic() const {
        LibraryConfig s;
        s.servers = {Path("feed")};
        s.patchFolder = Path("patches");
        return s;
    }

    // Runs a download in which the user reaches the dialog, lets inspect look at it, and then
    // cancels it (and the Select Host dialog behind a Proxy dialog).
    NR_RESULT CancelIn(Which which, const std::function<void(QWidget*)>& inspect) {
        UserScript user;
        switch (which) {
        case Which::Select:
            user.Then("NorvPatchSelectHostDialog", [&](QWidget* w) {
                inspect(w);
                Click(w, "cancelButton");
            });
            break;
        case Which::Proxy:
            user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "proxyButton"); })
                .Then("NorvPatchProxyDialog",
                      [&](QWidget* w) {
                          inspect(w);
                          Click(w, "cancelButton");
                      })
                .Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "cancelButton"); });
            break;
        case Which::Download:
            user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); })
                .Then("NorvPatchDownloadDialog", [&](QWidget* w) {
                    inspect(w);
                    Click(w, "cancelButton");
                });
            break;
        }
        const NR_RESULT r = NR_DownloadPatch();
        EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
        return r;
    }
};

struct LookCase {
    const char* name;
    Which which;
    bool help;
    const char* image; // "" none, else a file name in the test folder
    bool imageShown;
};
void PrintTo(const LookCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogLook : public DialogTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(DialogLook, HelpButtonOnlyWithACallbackAndBitmapOnlyWhenItLoads) {
    const LookCase& c = GetParam();
    LibraryConfig s = Basic();
    const NR_HelpCallback help = c.help ? &CountingHelp : nullptr;
    const std::string image = *c.image ? Path(c.image) : "";
    // Only the dialog under test gets the help callback and the image: the others must not
    // borrow them.
    switch (c.which) {
    case Which::Select:
        s.selectHelp = help;
        s.selectImage = image;
        break;
    case Which::Proxy:
        s.proxyHelp = help;
        s.proxyImage = image;
        break;
    case Which::Download:
        s.downloadHelp = help;
        s.downloadImage = image;
        break;
    }
    Configure(s);
    bool hadHelp = false;
    QString helpText;
    QSize imageSize;
    int callsAfterClick = 0;
    EXPECT_EQ(CancelIn(c.which,
                       [&](QWidget* w) {
                           if (auto* label = w->findChild<QLabel*>("imageLabel"))
                               imageSize = label->pixmap().size();
                           if (auto* help = w->findChild<QAbstractButton*>("helpButton"))
                               helpText = help->text();
                           hadHelp = Click(w, "helpButton");
                           callsAfterClick = g_helpCalls;
                       }),
              NR_USER_ABORTED);
    EXPECT_EQ(hadHelp, c.help);
    EXPECT_EQ(helpText, c.help ? "&Help" : "");
    EXPECT_EQ(callsAfterClick, c.help ? 1 : 0);
    EXPECT_EQ(imageSize, c.imageShown ? QSize(17, 23) : QSize());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogLook,
    ::testing::Values(LookCase{"SelectPlain", Which::Select, false, "", false},
                      LookCase{"SelectHelpAndImage", Which::Select, true, "image.bmp", true},
                      LookCase{"SelectBrokenImage", Which::Select, true, "broken.bmp", false},
                      LookCase{"SelectMissingImage", Which::Select, false, "absent.bmp", false},
                      LookCase{"ProxyPlain", Which::Proxy, false, "", false},
                      LookCase{"ProxyHelpAndImage", Which::Proxy, true, "image.bmp", true},
                      LookCase{"ProxyBrokenImage", Which::Proxy, false, "broken.bmp", false},
                      LookCase{"DownloadPlain", Which::Download, false, "", false},
                      LookCase{"DownloadHelpAndImage", Which::Download, true, "image.bmp", true},
                      LookCase{"DownloadBrokenImage", Which::Download, true, "broken.bmp", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, CancelInEachDialogGivesUserAbortedAndLeavesNoFile) {
    for (Which which : {Which::Select, Which::Proxy, Which::Download}) {
        Configure(Basic());
        EXPECT_EQ(CancelIn(which, [](QWidget*) {}), NR_USER_ABORTED) << int(which);
        EXPECT_EQ(PatchFile(), "");
        EXPECT_EQ(FilesIn(Path("patches")), std::vector<std::string>{});
    }
}

TEST_F(DialogTest, CancelWhileLookingForThePatchGivesUserAborted) {
    const std::string catalogue = ReadFile(Path("feed/catalogue.ini"));
    server.Serve("/catalogue.ini", catalogue, Fault::Stall);
    LibraryConfig s = Basic();
    s.servers = {server.Url("/")};
    Configure(s);
    UserScript user;
    user.Then("NorvPatchProgressDialog", [](QWidget* w) { Click(w, "cancelButton"); });
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    EXPECT_TRUE(user.Done());
}

TEST_F(DialogTest, DownloadDialogShowsProgressWhileTheTransferRuns) {
    Configure(Basic());
    std::string bytes;
    int progress = -1;
    UserScript user;
    std::function<void(QWidget*)> look = [&](QWidget* w) {
        // Half the body arrives before the server stalls; look again until the dialog says so.
        const QString text = w->findChild<QLabel*>("bytesLabel")->text();
        if (!text.startsWith("150.0 kB")) {
            user.Then("NorvPatchDownloadDialog", look);
            return;
        }
        bytes = text.toStdString();
        progress = w->findChild<QWidget*>("progressBar")->property("value").toInt();
        Click(w, "cancelButton");
    };
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); })
        .Then("NorvPatchDownloadDialog", look);
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    EXPECT_EQ(bytes, "150.0 kB of 300.0 kB");
    EXPECT_EQ(progress, 500);
}

// The first host stalls after half the patch; the second trickles. While nothing comes the
// rate gives way to how long the dialog has waited, and the next host's bytes end that.
TEST_F(DialogTest, DownloadDialogSaysItWaitsWhileNoBytesComeUntilTheNextHostSends) {
    const ScopedEnv stall("NORVPATCH_STALL_TIMEOUT", "4");
    server.Serve("/n/P", kPatch, Fault::Trickle);
    WriteFile(Path("feed/hosts.ini"), "[Loopback]\nurl=" + server.Url("/m/") +
                                          "\n[Second]\nurl=" + server.Url("/n/") + "\n");
    Configure(Basic());
    QElapsedTimer clock;
    std::string beforeRate, waitingRate, waitingLeft, secondRate;
    qint64 waitingAfterMs = 0;
    UserScript user;
    const auto text = [](QWidget* w, const char* name) {
        return w->findChild<QLabel*>(name)->text().toStdString();
    };
    QElapsedTimer sinceWaiting;
    std::function<void(QWidget*)> atSecondHost = [&](QWidget* w) {
        if (sinceWaiting.elapsed() > 8000) { // the next host never came
            Click(w, "cancelButton");
            return;
        }
        if (text(w, "fileLabel").find("from Second") == std::string::npos ||
            clock.elapsed() < 1000) {
            if (text(w, "fileLabel").find("from Second") == std::string::npos)
                clock.start();
            user.Then("NorvPatchDownloadDialog", atSecondHost);
            return;
        }
        secondRate = text(w, "rateLabel");
        Click(w, "cancelButton");
    };
    std::function<void(QWidget*)> untilWaiting = [&](QWidget* w) {
        const std::string rate = text(w, "rateLabel");
        if (clock.elapsed() > 8000) { // long past the stall limit: it never said so
            Click(w, "cancelButton");
            return;
        }
        if (!rate.starts_with("waiting")) {
            if (text(w, "bytesLabel").starts_with("150.0 kB"))
                beforeRate = rate;
            user.Then("NorvPatchDownloadDialog", untilWaiting);
            return;
        }
        waitingAfterMs = clock.elapsed();
        waitingRate = rate;
        waitingLeft = text(w, "timeLeftLabel");
        sinceWaiting.start();
        user.Then("NorvPatchDownloadDialog", atSecondHost);
    };
    user.Then("NorvPatchSelectHostDialog",
              [&](QWidget* w) {
                  clock.start();
                  Click(w, "okButton");
              })
        .Then("NorvPatchDownloadDialog", untilWaiting);
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
    EXPECT_FALSE(beforeRate.empty());
    EXPECT_FALSE(beforeRate.starts_with("waiting")) << beforeRate;
    EXPECT_EQ(waitingRate, "waiting for data: none for 3 s; the limit is 4 s");
    EXPECT_EQ(waitingLeft, "-");
    EXPECT_GE(waitingAfterMs, 3000);
    EXPECT_FALSE(secondRate.empty());
    EXPECT_FALSE(secondRate.starts_with("waiting")) << secondRate;
}

TEST_F(DialogTest, CheckWindowKeepsALongUrlOnOneLineEliding) {
    const std::string path = "/" + std::string(300, 'u') + "/";
    server.Serve(path + "catalogue.ini", ReadFile(Path("feed/catalogue.ini")), Fault::Stall);
    LibraryConfig s = Basic();
    s.servers = {server.Url(path)};
    Configure(s);
    QString text, tip;
    int height = 0, lineHeight = 0, width = 0, windowWidth = 0;
    UserScript user;
    user.Then("NorvPatchProgressDialog", [&](QWidget* w) {
        auto* label = w->findChild<QLabel*>("statusLabel");
        text = label->text();
        tip = label->toolTip();
        height = label->height();
        lineHeight = label->fontMetrics().height();
        width = label->fontMetrics().horizontalAdvance(text);
        windowWidth = w->width();
        Click(w, "cancelButton");
    });
    EXPECT_EQ(NR_CheckForPatch(true), NR_USER_ABORTED);
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_TRUE(text.startsWith("Asking http://")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("for the newest version of Norv Demo...")) << text.toStdString();
    EXPECT_EQ(tip.toStdString(),
              "Asking " + server.Url(path) + " for the newest version of Norv Demo...");
    EXPECT_LT(height, 2 * lineHeight);
    EXPECT_LE(width, windowWidth);
}

TEST_F(DialogTest, KeysTypedRightAfterTheManualMnemonicReachTheHostField) {
    Configure(Basic());
    QString host;
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "proxyButton"); })
        .Then("NorvPatchProxyDialog",
              [&](QWidget* w) {
                  w->findChild<QRadioButton*>("systemProxyRadio")->setChecked(true);
                  w->activateWindow();
                  QApplication::setActiveWindow(w);
                  // All at once, as a quick typist does: no event loop runs in between.
                  QTest::keyClick(w, Qt::Key_M, Qt::AltModifier);
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
                  QTest::keyClicks(QApplication::focusWidget(), "proxy.example");
                  host = w->findChild<QLineEdit*>("hostEdit")->text();
                  Click(w, "cancelButton");
              })
        .Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "cancelButton"); });
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
    EXPECT_EQ(host, "proxy.example");
}

TEST_F(DialogTest, DialogsAreOwnedByTheParentWindow) {
    QWidget owner;
    owner.show();
    LibraryConfig s = Basic();
    s.parent = &owner;
    Configure(s);
    QWidget* selectParent = nullptr;
    QWidget* proxyParent = nullptr;
    UserScript user;
    user.Then("NorvPatchSelectHostDialog",
              [&](QWidget* w) {
                  selectParent = w->parentWidget();
                  Click(w, "proxyButton");
              })
        .Then("NorvPatchProxyDialog",
              [&](QWidget* w) {
                  proxyParent = w->parentWidget();
                  Click(w, "cancelButton");
              })
        .Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "cancelButton"); });
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    EXPECT_EQ(selectParent, &owner);
    EXPECT_NE(proxyParent, nullptr);
    NR_SetParentWindow(nullptr);
}

} // namespace
