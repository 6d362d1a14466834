// The patch operations on the system's dialog against the recording fake NorvPatch.dll. The
// bodies both systems share (the configuration in its order, every result box with its text,
// caption and owner, the automatic sequence's paths, the help callbacks) are in
// tests/shared/OperationsBodies.h; the patch started and deleted by the system are here.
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

class OperationsTest : public testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        m_recorder.onBox = [this](const MessageBoxRecord& record) {
            CString strPatchFile;
            if (m_pDlg && m_pDlg->m_edtPatchFile.m_hWnd)
                m_pDlg->m_edtPatchFile.GetWindowText(strPatchFile);
            m_boxes.push_back({record.caption, record.text,
                               m_pDlg && record.owner == m_pDlg->m_hWnd, record.owner == nullptr,
                               m_pDlg && !IsWindowEnabled(m_pDlg->m_hWnd), strPatchFile.str()});
        };
    }

    // Clicks as the mouse would (BM_CLICK).
    void Run(int nButton, const std::function<void(CPatchDriverDlg&)>& prepare = {}) {
        CPatchDriverDlg dlg;
        dlg.m_szIniFile = CString(m_folder.File("none.ini"));
        m_pDlg = &dlg;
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
    std::vector<SeenBox> m_boxes;
    std::string m_strPatchFileAfter;
};

} // namespace

// The tests both systems share; what follows is this system's own.
#include "tests/shared/OperationsBodies.h"

namespace {

TEST_F(OperationsTest, AutomaticStartsTheDownloadedPatchWithoutABox) {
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

TEST_F(OperationsTest, DeletePatchDeletesTheFileAndForgetsThePath) {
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

} // namespace
