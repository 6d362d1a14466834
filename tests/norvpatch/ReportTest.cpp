// The failure report as a person reads it: every reason whole in the window's width, wrapped
// rather than scrolled sideways, a word too long for a line shortened in its middle with the
// whole line in its tool tip and in Details, and a list as tall as its lines up to a limit.
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

const std::string kPatch = "patch\n";

// What the report's list shows, measured while it is up.
struct ListSeen {
    int items = 0;
    int height = 0;
    int lineSpacing = 0;
    int viewportWidth = 0;
    int sidewaysRange = -1; // the horizontal scroll bar's maximum
    int downwardsRange = -1;
    std::vector<QRect> rects; // each item's place in the viewport
    std::vector<std::string> texts, tips;
    std::string details;
};

ListSeen SeeList(QWidget* window) {
    ListSeen seen;
    auto* list = window->findChild<QListWidget*>("reasonList");
    if (!list)
        return seen;
    seen.items = list->count();
    seen.height = list->height();
    seen.lineSpacing = list->fontMetrics().lineSpacing();
    seen.viewportWidth = list->viewport()->width();
    seen.sidewaysRange = list->horizontalScrollBar()->maximum();
    seen.downwardsRange = list->verticalScrollBar()->maximum();
    for (int i = 0; i < list->count(); ++i) {
        seen.rects.push_back(list->visualItemRect(list->item(i)));
        seen.texts.push_back(list->item(i)->text().toStdString());
        seen.tips.push_back(list->item(i)->toolTip().toStdString());
    }
    if (auto* details = window->findChild<QPlainTextEdit*>("detailsView"))
        seen.details = details->toPlainText().toStdString();
    return seen;
}

class ReportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LoopbackServer server;

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // A feed whose host list names `hosts` hosts, none of which has the patch.
    void Feed(int hosts) {
        WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", "P", kPatch));
        std::string list;
        for (int i = 0; i < hosts; ++i)
            list += "[Host " + std::to_string(i) +
                    "]\nurl=" + server.Url("/h" + std::to_string(i)) + "/\n";
        WriteFile(Path("feed/hosts.ini"), list);
    }

    // Downloads with the first host chosen and reads the report it ends in.
    ListSeen DownloadReport(const std::string& patchFolder) {
        LibraryConfig s;
        s.servers = {Path("feed")};
        s.patchFolder = patchFolder;
        Configure(s);
        ListSeen seen;
        UserScript user;
        user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "okButton"); })
            .ThenReport("NorvPatchDownloadDialog", [&](QWidget* w) {
                seen = SeeList(w);
                Click(w, "closeButton");
            });
        EXPECT_EQ(NR_DownloadPatch(), NR_DOWNLOAD_FAILED);
        EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
        return seen;
    }
};

// A patch folder of 300 bytes: its reason is one word wider than any window, then some words.
TEST_F(ReportTest, TooLongPathIsShownWholeInTheWidthAndLeavesNoFolder) {
    ASSERT_NE(server.Port(), 0);
    Feed(1);
    const std::string folder = Path(std::string(300 - dir.path().size() - 1, 'f'));
    ASSERT_EQ(folder.size(), 300u);
    const ListSeen seen = DownloadReport(folder);
    const std::string line = folder + "/P: the path is longer than 259 bytes";
    ASSERT_EQ(seen.items, 1);
    EXPECT_EQ(seen.texts[0], line);
    EXPECT_EQ(seen.tips[0], line);
    EXPECT_NE(seen.details.find("reason: " + line), std::string::npos) << seen.details;
    EXPECT_EQ(seen.sidewaysRange, 0) << "the reason runs off to the side";
    EXPECT_LE(seen.rects[0].right(), seen.viewportWidth);
    EXPECT_GE(seen.rects[0].height(), 2 * seen.lineSpacing) << "the words after the path wrap";
    EXPECT_EQ(seen.downwardsRange, 0) << "one reason fits without scrolling";
    EXPECT_GE(seen.height, seen.rects[0].height());
    EXPECT_FALSE(QDir(QString::fromStdString(folder)).exists());
    EXPECT_EQ(server.Requests().size(), 0u);
}

struct HeightCase {
    const char* name;
    int hosts;
    bool scrolls;
};

class ReportHeight : public ReportTest, public ::testing::WithParamInterface<HeightCase> {};

// One reason per host; the list takes their height up to a dozen lines, then scrolls.
TEST_P(ReportHeight, GrowsWithItsLinesUpToALimit) {
    ASSERT_NE(server.Port(), 0);
    Feed(GetParam().hosts);
    const ListSeen seen = DownloadReport(Path("patches"));
    ASSERT_EQ(seen.items, GetParam().hosts);
    EXPECT_EQ(seen.sidewaysRange, 0);
    int rows = 0;
    for (const QRect& r : seen.rects)
        rows += r.height();
    if (GetParam().scrolls) {
        EXPECT_GT(seen.downwardsRange, 0);
        EXPECT_LE(seen.height, 12 * seen.lineSpacing + 16);
        EXPECT_GE(seen.height, 10 * seen.lineSpacing);
    } else {
        EXPECT_EQ(seen.downwardsRange, 0) << "every line is in view";
        EXPECT_GE(seen.height, rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReportHeight,
                         ::testing::Values(HeightCase{"OneHost", 1, false},
                                           HeightCase{"FiveHosts", 5, false},
                                           HeightCase{"ThirtyHosts", 30, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
