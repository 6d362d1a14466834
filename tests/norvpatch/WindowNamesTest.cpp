// The library's windows as a screen reader meets them: Qt's accessibility tree of each window,
// walked in reading order, holds every control that is shown with its role and name, and
// nothing that is hidden.
#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

std::string RoleName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Dialog:
        return "Dialog";
    case QAccessible::StaticText:
        return "StaticText";
    case QAccessible::Graphic:
        return "Graphic";
    case QAccessible::List:
        return "List";
    case QAccessible::ListItem:
        return "ListItem";
    case QAccessible::Button:
        return "Button";
    case QAccessible::RadioButton:
        return "RadioButton";
    case QAccessible::CheckBox:
        return "CheckBox";
    case QAccessible::EditableText:
        return "EditableText";
    case QAccessible::SpinBox:
        return "SpinBox";
    case QAccessible::ProgressBar:
        return "ProgressBar";
    default:
        return "Role" + std::to_string(int(role));
    }
}

// Containers (a layout's widget, a button box, a scroll area's parts) are walked through but
// not spoken. Whatever else the tree holds is listed, a hidden control as "hidden ...": the
// tables below have none, as what is not shown has no place in the tree.
bool IsStructure(QAccessible::Role role) {
    return role == QAccessible::Client || role == QAccessible::Grouping ||
           role == QAccessible::Pane || role == QAccessible::ScrollBar;
}

void Walk(QAccessibleInterface* node, std::vector<std::string>& spoken) {
    if (!node)
        return;
    const QAccessible::Role role = node->role();
    if (!IsStructure(role) || !node->text(QAccessible::Name).isEmpty())
        spoken.push_back((node->state().invisible ? "hidden " : "") + RoleName(role) + ": " +
                         node->text(QAccessible::Name).toStdString());
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), spoken);
}

std::vector<std::string> Spoken(QWidget* window) {
    std::vector<std::string> spoken;
    Walk(QAccessible::queryAccessibleInterface(window), spoken);
    return spoken;
}

// A line whose text changes while the window is up (the figures of a download): only that the
// reader gets a name.
const std::string kAnyText = "StaticText: <any>";

void ExpectSpoken(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
    ASSERT_EQ(seen.size(), wanted.size()) << ::testing::PrintToString(seen);
    for (size_t i = 0; i < seen.size(); ++i) {
        if (wanted[i] == kAnyText)
            EXPECT_TRUE(seen[i].starts_with("StaticText: ") && seen[i].size() > 12) << seen[i];
        else
            EXPECT_EQ(seen[i], wanted[i]) << "line " << i;
    }
}

int CountingHelp() {
    return 1;
}

class WindowNames : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LoopbackServer server;
    const std::string patch = std::string(300000, 'p');

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    void SetUp() override {
        ASSERT_NE(server.Port(), 0);
        WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", "P", patch));
        WriteFile(Path("feed/hosts.ini"), "[Loopback]\nurl=" + server.Url("/m/") +
                                              "\n[Second]\nurl=" + server.Url("/n/") + "\n");
        server.Serve("/m/P", patch, Fault::Stall); // the Download dialog stays up
        QImage image(17, 23, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.save(QString::fromStdString(Path("image.bmp")), "BMP");
    }

    LibraryConfig Config() const {
        LibraryConfig s;
        s.servers = {Path("feed")};
        s.patchFolder = Path("patches");
        return s;
    }
};

TEST_F(WindowNames, SelectHostWithItsPictureAndHelp) {
    LibraryConfig s = Config();
    s.selectImage = Path("image.bmp");
    s.selectHelp = &CountingHelp;
    Configure(s);
    std::vector<std::string> seen;
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [&](QWidget* w) {
        seen = Spoken(w);
        Click(w, "cancelButton");
    });
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    ASSERT_TRUE(user.Done());
    ExpectSpoken(seen, {"Dialog: Select Host", "Graphic: Picture",
                        "StaticText: Version 1.1 of Norv Demo is available.\nDownload it from:",
                        "List: Download hosts", "ListItem: Loopback", "ListItem: Second",
                        "Button: OK", "Button: Cancel", "Button: Proxy...", "Button: Help"});
}

TEST_F(WindowNames, ProxyConfigurationNamesEachFieldWithoutItsColon) {
    Configure(Config());
    std::vector<std::string> seen;
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "proxyButton"); })
        .Then("NorvPatchProxyDialog",
              [&](QWidget* w) {
                  seen = Spoken(w);
                  Click(w, "cancelButton");
              })
        .Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "cancelButton"); });
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    ASSERT_TRUE(user.Done()) << "never saw " << user.Pending();
    ExpectSpoken(
        seen, {"Dialog: Proxy Configuration", "RadioButton: No proxy",
               "RadioButton: Use the system's proxy settings",
               "RadioButton: Manual proxy:", "StaticText: Host:", "EditableText: Host",
               "StaticText: Port:", "SpinBox: Port", "StaticText: User:", "EditableText: User",
               "StaticText: Password:", "EditableText: Password", "Button: OK", "Button: Cancel"});
}

TEST_F(WindowNames, DownloadNamesItsProgressBar) {
    Configure(Config());
    std::vector<std::string> seen;
    UserScript user;
    user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); })
        .Then("NorvPatchDownloadDialog", [&](QWidget* w) {
            seen = Spoken(w);
            Click(w, "cancelButton");
        });
    EXPECT_EQ(NR_DownloadPatch(), NR_USER_ABORTED);
    ASSERT_TRUE(user.Done()) << "never saw " << user.Pending();
    ExpectSpoken(seen, {"Dialog: Downloading Norv Demo", "StaticText: P from Loopback",
                        "ProgressBar: Download progress", "StaticText: Received:", kAnyText,
                        "StaticText: Rate:", kAnyText, "StaticText: Time left:", kAnyText,
                        "Button: Cancel"});
}

// The check's window while it works, then as the report, before and after Details: the part
// not shown leaves the reader's walk each time.
TEST_F(WindowNames, CheckWindowAndItsReportSpeakOnlyWhatIsShown) {
    server.Serve("/slow/catalogue.ini", "", Fault::Silent);
    LibraryConfig s = Config();
    s.servers = {server.Url("/slow/")};
    Configure(s);
    std::vector<std::string> working, report, withDetails;
    UserScript user;
    user.Then("NorvPatchProgressDialog", [&](QWidget* w) {
        working = Spoken(w);
        Click(w, "cancelButton");
    });
    EXPECT_EQ(NR_CheckForPatch(true), NR_USER_ABORTED);
    ASSERT_TRUE(user.Done());
    const std::string asking =
        "Asking " + server.Url("/slow/") + " for the newest version of Norv Demo...";
    ExpectSpoken(working, {"Dialog: Checking for Norv Demo", "StaticText: " + asking,
                           "ProgressBar: Progress", "Button: Proxy...", "Button: Cancel"});

    s.servers = {server.Url("/absent/")};
    Configure(s);
    UserScript again;
    again.ThenReport("NorvPatchProgressDialog", [&](QWidget* w) {
        report = Spoken(w);
        Click(w, "detailsButton");
        withDetails = Spoken(w);
        Click(w, "closeButton");
    });
    EXPECT_EQ(NR_CheckForPatch(true), NR_NO_CONNECTION);
    ASSERT_TRUE(again.Done());
    const std::string headline = "StaticText: No directory server gave an answer that counts:";
    const std::string reason = "ListItem: " + server.Url("/absent/catalogue.ini") + ": HTTP 404";
    ExpectSpoken(report, {"Dialog: Checking for Norv Demo", headline, "List: Reasons", reason,
                          "Button: Retry", "Button: Proxy...", "Button: Details", "Button: Close"});
    ExpectSpoken(withDetails, {"Dialog: Checking for Norv Demo", headline, "List: Reasons", reason,
                               "EditableText: Details", "Button: Retry", "Button: Proxy...",
                               "Button: Hide Details", "Button: Close"});
}

} // namespace
