// The patch operations on the system's dialog against the recording fake NorvPatch.dll: the
// configuration in its order, every result box with its text, caption and owner, the automatic
// sequence's paths, the help callbacks, and the patch started and deleted by the system.
#include "ui/PatchDriverDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/fake/FakeNorvPatch.h"
#include "tests/shared/OperationsTables.h"
#include "tests/windows/WinDriver.h"

using namespace operations_tables;
using windows_test::MessageBoxRecorder;
using windows_test::RunModal;
using windows_test::TempFolder;

namespace {

struct Box {
    std::string caption;
    std::string text;
    bool bOwnedByTheDriver;
    bool bDriverDisabled;            // the driver takes no input while the box is open
    std::string patchFileWhileShown; // field 1019 while the box was open
};

class WindowsOperations : public testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        m_recorder.onBox = [this](const MessageBoxRecord& record) {
            CString strPatchFile;
            if (m_pDlg && m_pDlg->m_edtPatchFile.m_hWnd)
                m_pDlg->m_edtPatchFile.GetWindowText(strPatchFile);
            const bool bOwned = m_pDlg && record.owner == m_pDlg->m_hWnd;
            m_boxes.push_back({record.caption, record.text, bOwned,
                               m_pDlg && !IsWindowEnabled(m_pDlg->m_hWnd), strPatchFile.str()});
        };
    }

    // Runs the driver dialog on a settings file that does not exist, applies prepare to the form
    // and clicks the button as the mouse would (BM_CLICK).
    void Run(int nButton, const std::function<void(CPatchDriverDlg&)>& prepare = {}) {
        CPatchDriverDlg dlg;
        dlg.m_szIniFile = CString(m_folder.File("none.ini"));
        m_pDlg = &dlg;
        m_boxes.clear();
        RunModal(dlg, {[&](CDialog&) {
                     if (prepare)
                         prepare(dlg);
                     SendMessageA(GetDlgItem(dlg.m_hWnd, nButton), BM_CLICK, 0, 0);
                     CString strPatchFile;
                     dlg.m_edtPatchFile.GetWindowText(strPatchFile);
                     m_strPatchFileAfter = strPatchFile.str();
                 }});
        m_pDlg = nullptr;
    }

    TempFolder m_folder;
    MessageBoxRecorder m_recorder;
    CPatchDriverDlg* m_pDlg = nullptr;
    std::vector<Box> m_boxes;
    std::string m_strPatchFileAfter;
};

class WindowsCheckVersion : public WindowsOperations,
                            public testing::WithParamInterface<ConfigureRow> {};

TEST_P(WindowsCheckVersion, HandsTheWholeFormOverInOrder) {
    Run(IDC_CHECK_VERSION, [&](CPatchDriverDlg& d) {
        d.m_chkAbortable.SetCheck(1);
        GetParam().prepare(d);
    });
    EXPECT_EQ(fake::Calls(), GetParam().expected);
    EXPECT_NE(fake::ParentWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsCheckVersion, testing::ValuesIn(kConfigureRows),
                         [](const auto& info) { return std::string(info.param.name); });

class WindowsEveryResult : public WindowsOperations,
                           public testing::WithParamInterface<ResultRow> {};

TEST_P(WindowsEveryResult, ShowsItsTextUnderItsCaptionInABoxOwnedByTheDriver) {
    const ResultRow& row = GetParam();
    fake::SetCheckResult(row.nCode);
    fake::SetPatchFile("C:\\p.exe");
    Run(IDC_CHECK_VERSION);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Version Check");
    EXPECT_EQ(m_boxes[0].text, row.text);
    EXPECT_TRUE(m_boxes[0].bOwnedByTheDriver);
    EXPECT_TRUE(m_boxes[0].bDriverDisabled);
    EXPECT_EQ(m_strPatchFileAfter, "");

    // Select and Download: the box first, the field filled after it, whatever the result.
    fake::Reset();
    fake::SetDownloadResult(row.nCode);
    fake::SetPatchFile("C:\\patches\\patch file.exe");
    Run(IDC_SELECT_AND_DOWNLOAD);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Select and Download");
    EXPECT_EQ(m_boxes[0].text, row.text);
    EXPECT_EQ(m_boxes[0].patchFileWhileShown, "");
    EXPECT_EQ(m_strPatchFileAfter, "C:\\patches\\patch file.exe");
    EXPECT_EQ(fake::Calls(),
              Plus(Configuration({}), {"NR_DownloadPatch()", "NR_GetPatchFile(260)"}));
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsEveryResult, testing::ValuesIn(kResults),
                         [](const auto& info) { return std::string(info.param.name); });

// The results the automatic sequence stops on: failures, and up to date.
std::vector<ResultRow> NotPositive() {
    std::vector<ResultRow> rows;
    for (const ResultRow& row : kResults)
        if (row.nCode <= 0)
            rows.push_back(row);
    return rows;
}

class WindowsAutomatic : public WindowsEveryResult {};

TEST_P(WindowsAutomatic, StopsAfterAFailedOrUpToDateCheck) {
    fake::SetCheckResult(GetParam().nCode);
    Run(IDC_AUTOMATIC);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Version Check Failed");
    EXPECT_EQ(m_boxes[0].text, GetParam().text);
    EXPECT_EQ(fake::Calls(), Plus(Configuration({}), {"NR_CheckForPatch(true)"}));
}

TEST_P(WindowsAutomatic, RefreshesBeforeReportingAFailedDownload) {
    fake::SetCheckResult(1);
    fake::SetDownloadResult(GetParam().nCode);
    fake::SetPatchFile("C:\\partial");
    Run(IDC_AUTOMATIC);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Select or Download Failed");
    EXPECT_EQ(m_boxes[0].text, GetParam().text);
    EXPECT_EQ(m_boxes[0].patchFileWhileShown, "C:\\partial");
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsAutomatic, testing::ValuesIn(NotPositive()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsOperations, AutomaticStartsTheDownloadedPatchWithoutABox) {
    const std::string strPatch = m_folder.File("marker patch.exe");
    ASSERT_TRUE(CopyFileA((windows_test::TestFolder() + "\\" MARKER_PATCH_EXE).c_str(),
                          strPatch.c_str(), FALSE));
    fake::SetCheckResult(1);
    fake::SetDownloadResult(2);
    fake::SetPatchFile("\"" + strPatch + "\" one \"two words\"");
    Run(IDC_AUTOMATIC);
    EXPECT_TRUE(m_boxes.empty());
    std::string strMark;
    for (int i = 0; i < 100 && strMark.empty(); ++i, Sleep(50))
        strMark = windows_test::ReadFile(strPatch + ".ran");
    // The whole field is the command line, handed to the program as it stands.
    EXPECT_EQ(strMark, "\"" + strPatch + "\" one \"two words\"");
}

TEST_F(WindowsOperations, DeletePatchDeletesTheFileAndForgetsThePath) {
    const std::string strPatch = m_folder.File("downloaded.exe");
    windows_test::WriteFile(strPatch, "patch");
    fake::SetDownloadResult(2);
    fake::SetPatchFile(strPatch);
    CPatchDriverDlg dlg;
    dlg.m_szIniFile = CString(m_folder.File("none.ini"));
    std::string strAfter = "not read";
    RunModal(dlg, {[&](CDialog& shown) {
                 SendMessageA(GetDlgItem(shown.m_hWnd, IDC_SELECT_AND_DOWNLOAD), BM_CLICK, 0, 0);
                 SendMessageA(GetDlgItem(shown.m_hWnd, IDC_DELETE_PATCH), BM_CLICK, 0, 0);
                 CString strField;
                 dlg.m_edtPatchFile.GetWindowText(strField);
                 strAfter = strField.str();
             }});
    EXPECT_FALSE(windows_test::FileExists(strPatch));
    EXPECT_EQ(strAfter, "");
}

TEST_F(WindowsOperations, HelpCallbacksShowDemoAlertsWithoutOwner) {
    Run(IDC_CHECK_VERSION, [](CPatchDriverDlg& d) {
        d.m_chkSelectHelp.SetCheck(1);
        d.m_chkProxyHelp.SetCheck(1);
        d.m_chkDownloadHelp.SetCheck(1);
    });
    m_recorder.boxes.clear();
    const char* texts[] = {"User requested help on the Select Host Dialog",
                           "User requested help on the Proxy Configuration Dialog",
                           "User requested help on the Download Dialog"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(fake::HelpCallback(i), nullptr);
        EXPECT_EQ(fake::HelpCallback(i)(), IDOK);
        ASSERT_EQ(m_recorder.boxes.size(), size_t(i + 1));
        EXPECT_EQ(m_recorder.boxes[i].caption, "Demo Alert");
        EXPECT_EQ(m_recorder.boxes[i].text, texts[i]);
        EXPECT_EQ(m_recorder.boxes[i].owner, nullptr);
    }
}

} // namespace
