// The bodies of the operations tests, written once and compiled into the Linux and the Windows
// suites: each suite's file defines the fixture below over its own system (how a button is
// clicked, how a message box is seen), then includes this file.
//
//   class OperationsTest : public testing::Test {
//   protected:
//       // Runs the driver dialog on a settings file that does not exist, applies prepare to
//       // the form, clicks the button as the mouse would and keeps the patch file field after.
//       void Run(int nButton, const std::function<void(CPatchDriverDlg&)>& prepare = {});
//       std::vector<operations_tables::SeenBox> m_boxes; // every box since the test began
//       std::string m_strPatchFileAfter;
//   };
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/fake/FakeNorvPatch.h"
#include "tests/shared/OperationsTables.h"
#include "ui/PatchDriverDlg.h"

// In each suite's own unnamed namespace, beside its fixture: the file is compiled once per suite.
namespace {

using namespace operations_tables;

class CheckVersion : public OperationsTest, public testing::WithParamInterface<ConfigureRow> {};

TEST_P(CheckVersion, HandsTheWholeFormOverInOrder) {
    Run(IDC_CHECK_VERSION, [&](CPatchDriverDlg& d) {
        d.m_chkAbortable.SetCheck(1);
        GetParam().prepare(d);
    });
    EXPECT_EQ(fake::Calls(), GetParam().expected);
    EXPECT_NE(fake::ParentWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckVersion, testing::ValuesIn(kConfigureRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Every field with a text of its own and one help box ticked at a time: a field sent to
// another field's call, or a box deciding another dialog's callback, shows in the calls; the
// callback handed over has to show its own dialog's text.
struct HelpWiringRow {
    const char* name;
    CButton CPatchDriverDlg::*box; // the one help box ticked
    int nDialog;                   // the fake's index of the callback it decides
    const char* select;            // what the three callback calls record
    const char* proxy;
    const char* download;
    const char* text; // what that callback shows
};
inline const HelpWiringRow kHelpWiringRows[] = {
    {"SelectHelpOnly", &CPatchDriverDlg::m_chkSelectHelp, 0, "callback", "null", "null",
     "User requested help on the Select Host Dialog"},
    {"ProxyHelpOnly", &CPatchDriverDlg::m_chkProxyHelp, 1, "null", "callback", "null",
     "User requested help on the Proxy Configuration Dialog"},
    {"DownloadHelpOnly", &CPatchDriverDlg::m_chkDownloadHelp, 2, "null", "null", "callback",
     "User requested help on the Download Dialog"},
};

inline void PrintTo(const HelpWiringRow& row, std::ostream* out) {
    *out << row.name;
}

class ConfigureWiring : public OperationsTest, public testing::WithParamInterface<HelpWiringRow> {};

TEST_P(ConfigureWiring, EachFieldAndHelpBoxReachesItsOwnCall) {
    const HelpWiringRow& row = GetParam();
    Run(IDC_CHECK_VERSION, [&](CPatchDriverDlg& d) {
        const struct {
            int nID;
            const char* text;
        } fields[] = {
            {IDC_PRODUCT_NAME, "product"},       {IDC_DISPLAY_NAME, "display"},
            {IDC_PATCH_FOLDER, "folder"},        {IDC_CURRENT_VERSION, "version"},
            {IDC_DIRECTORY_SERVER1, "server 1"}, {IDC_DIRECTORY_SERVER2, "server 2"},
            {IDC_DIRECTORY_SERVER3, "server 3"}, {IDC_SELECT_IMAGE, "select.bmp"},
            {IDC_PROXY_IMAGE, "proxy.bmp"},      {IDC_DOWNLOAD_IMAGE, "download.bmp"},
        };
        for (const auto& field : fields)
            SetWindowTextA(GetDlgItem(d.m_hWnd, field.nID), field.text);
        for (CButton CPatchDriverDlg::*box :
             {&CPatchDriverDlg::m_chkSelectHelp, &CPatchDriverDlg::m_chkProxyHelp,
              &CPatchDriverDlg::m_chkDownloadHelp})
            (d.*box).SetCheck(box == row.box);
        d.m_chkAbortable.SetCheck(0);
    });
    EXPECT_EQ(fake::Calls(), (std::vector<std::string>{
                                 "NR_SetParentWindow(window)",
                                 "NR_SetProductName(\"product\")",
                                 "NR_SetDisplayName(\"display\")",
                                 "NR_SetPatchFolder(\"folder\")",
                                 "NR_SetCurrentVersion(\"version\")",
                                 "NR_ClearDirectoryServers()",
                                 "NR_AddDirectoryServer(\"server 1\")",
                                 "NR_AddDirectoryServer(\"server 2\")",
                                 "NR_AddDirectoryServer(\"server 3\")",
                                 "NR_SetSelectDlgImageFile(\"select.bmp\")",
                                 "NR_SetSelectDlgHelpCallback(" + std::string(row.select) + ")",
                                 "NR_SetProxyDlgImageFile(\"proxy.bmp\")",
                                 "NR_SetProxyDlgHelpCallback(" + std::string(row.proxy) + ")",
                                 "NR_SetDownloadDlgImageFile(\"download.bmp\")",
                                 "NR_SetDownloadDlgHelpCallback(" + std::string(row.download) + ")",
                                 "NR_CheckForPatch(false)",
                             }));
    m_boxes.clear();
    ASSERT_NE(fake::HelpCallback(row.nDialog), nullptr);
    fake::HelpCallback(row.nDialog)();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, row.text);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigureWiring, testing::ValuesIn(kHelpWiringRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperationsTest, HelpCallbacksShowDemoAlertsWithoutOwner) {
    Run(IDC_CHECK_VERSION, [](CPatchDriverDlg& d) {
        d.m_chkSelectHelp.SetCheck(1);
        d.m_chkProxyHelp.SetCheck(1);
        d.m_chkDownloadHelp.SetCheck(1);
    });
    m_boxes.clear();
    const char* texts[] = {"User requested help on the Select Host Dialog",
                           "User requested help on the Proxy Configuration Dialog",
                           "User requested help on the Download Dialog"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(fake::HelpCallback(i), nullptr);
        EXPECT_EQ(fake::HelpCallback(i)(), IDOK);
        ASSERT_EQ(m_boxes.size(), size_t(i + 1));
        EXPECT_EQ(m_boxes[i].caption, "Demo Alert");
        EXPECT_EQ(m_boxes[i].text, texts[i]);
        EXPECT_TRUE(m_boxes[i].bWithoutOwner);
    }
}

class EveryResult : public OperationsTest, public testing::WithParamInterface<ResultRow> {};

TEST_P(EveryResult, ShowsItsTextUnderItsCaptionInABoxOwnedByTheDriver) {
    const ResultRow& row = GetParam();
    // Check Version: one box, the field untouched.
    fake::SetCheckResult(row.nCode);
    fake::SetPatchFile("p");
    Run(IDC_CHECK_VERSION);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Version Check");
    EXPECT_EQ(m_boxes[0].text, row.text);
    EXPECT_TRUE(m_boxes[0].bOwnedByTheDriver);
    EXPECT_TRUE(m_boxes[0].bDriverBlocked);
    EXPECT_EQ(m_strPatchFileAfter, "");

    // Select and Download: the box first, the field filled after it, whatever the result.
    fake::Reset();
    m_boxes.clear();
    fake::SetDownloadResult(row.nCode);
    fake::SetPatchFile("patches/patch file");
    Run(IDC_SELECT_AND_DOWNLOAD);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Select and Download");
    EXPECT_EQ(m_boxes[0].text, row.text);
    EXPECT_TRUE(m_boxes[0].bOwnedByTheDriver);
    EXPECT_TRUE(m_boxes[0].bDriverBlocked);
    EXPECT_EQ(m_boxes[0].patchFileWhileShown, "");
    EXPECT_EQ(m_strPatchFileAfter, "patches/patch file");
    EXPECT_EQ(fake::Calls(),
              Plus(Configuration({}), {"NR_DownloadPatch()", "NR_GetPatchFile(260)"}));
}

INSTANTIATE_TEST_SUITE_P(Table, EveryResult, testing::ValuesIn(kResults),
                         [](const auto& info) { return std::string(info.param.name); });

// The results the automatic sequence stops on: failures, and up to date.
inline std::vector<ResultRow> NotPositive() {
    std::vector<ResultRow> rows;
    for (const ResultRow& row : kResults)
        if (row.nCode <= 0)
            rows.push_back(row);
    return rows;
}

class Automatic : public EveryResult {};

TEST_P(Automatic, StopsAfterAFailedOrUpToDateCheck) {
    fake::SetCheckResult(GetParam().nCode);
    Run(IDC_AUTOMATIC);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Version Check Failed");
    EXPECT_EQ(m_boxes[0].text, GetParam().text);
    EXPECT_EQ(fake::Calls(), Plus(Configuration({}), {"NR_CheckForPatch(true)"}));
}

TEST_P(Automatic, RefreshesBeforeReportingAFailedDownload) {
    fake::SetCheckResult(1);
    fake::SetDownloadResult(GetParam().nCode);
    fake::SetPatchFile("partial");
    Run(IDC_AUTOMATIC);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Select or Download Failed");
    EXPECT_EQ(m_boxes[0].text, GetParam().text);
    EXPECT_EQ(m_boxes[0].patchFileWhileShown, "partial");
    EXPECT_EQ(fake::Calls(),
              Plus(Configuration({}),
                   {"NR_CheckForPatch(true)", "NR_DownloadPatch()", "NR_GetPatchFile(260)"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Automatic, testing::ValuesIn(NotPositive()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperationsTest, APatchFileWithoutTerminatorIsCutInsideTheBuffer) {
    fake::SetDownloadResult(2);
    fake::SetPatchFile("", true);
    Run(IDC_SELECT_AND_DOWNLOAD);
    EXPECT_EQ(m_strPatchFileAfter, std::string(259, 'x'));
}

} // namespace
