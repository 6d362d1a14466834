// The patch operations on the real form, against the recording fake library. Message boxes are
// answered through the platform's seam, which records what a user would have seen. The bodies
// both systems share are in tests/shared/OperationsBodies.h; starting and deleting the patch,
// which each system does its own way, are here.
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/seams.h"
#include "res/resource.h"
#include "tests/fake/FakeNorvPatch.h"
#include "tests/shared/OperationsTables.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TempFolder.h"
#include "ui/PatchDriverDlg.h"

using namespace testing_support;
using namespace operations_tables;

namespace {
class OperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        m_boxes.clear();
        AfxSetMessageBoxHook([this](const MessageBoxRecord& record) {
            CString strPatchFile;
            if (m_pDlg && m_pDlg->m_edtPatchFile.m_hWnd)
                m_pDlg->m_edtPatchFile.GetWindowText(strPatchFile);
            // While the box is open it is the modal window: the driver takes no input.
            const bool bBlocked = QApplication::activeModalWidget() && m_pDlg &&
                                  QApplication::activeModalWidget() != Window(*m_pDlg);
            m_boxes.push_back({record.caption, record.text,
                               m_pDlg && record.owner == m_pDlg->m_hWnd, record.owner == nullptr,
                               bBlocked, strPatchFile.str()});
        });
    }
    void TearDown() override { AfxSetMessageBoxHook(nullptr); }

    void Run(int nButton, const std::function<void(CPatchDriverDlg&)>& prepare = {}) {
        CPatchDriverDlg dlg;
        dlg.m_szIniFile = CString(m_folder / "none.ini");
        m_pDlg = &dlg;
        RunModal(dlg, [&](CDialog&) {
            if (prepare)
                prepare(dlg);
            QTest::mouseClick(Item(dlg, nButton), Qt::LeftButton);
            CString strPatchFile;
            dlg.m_edtPatchFile.GetWindowText(strPatchFile);
            m_strPatchFileAfter = strPatchFile.str();
        });
        m_pDlg = nullptr;
    }

    TempFolder m_folder;
    CPatchDriverDlg* m_pDlg = nullptr;
    std::vector<SeenBox> m_boxes;
    std::string m_strPatchFileAfter;
};
} // namespace

// The tests both systems share; what follows is this system's own.
#include "tests/shared/OperationsBodies.h"

TEST_F(OperationsTest, AutomaticStartsTheDownloadedPatchWithoutABox) {
    const std::string strPatch = m_folder / "patch with space";
    std::filesystem::copy_file(MARKER_PATCH, strPatch);
    const std::string strMarker = m_folder / "marker";
    qputenv("MARKER_FILE", strMarker.c_str());
    fake::SetCheckResult(1);
    fake::SetDownloadResult(2);
    fake::SetPatchFile(strPatch);
    Run(IDC_AUTOMATIC);
    // A box, or another path in the field, means the patch was never started: no need to wait.
    ASSERT_TRUE(m_boxes.empty()) << m_boxes[0].caption << ": " << m_boxes[0].text;
    ASSERT_EQ(m_strPatchFileAfter, strPatch);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(strMarker); }, 10000))
        << "the patch did not run";
}

TEST_F(OperationsTest, RunPatchStartsTheFieldsCommandLineWithoutAShell) {
    const std::string strPatch = m_folder / "patch";
    std::filesystem::copy_file(MARKER_PATCH, strPatch);
    const std::string strMarker = m_folder / "marker";
    qputenv("MARKER_FILE", strMarker.c_str());
    const std::string strCommand =
        "\"" + strPatch + "\" one;touch " + (m_folder / "pwned") + " $(x)";
    Run(IDC_RUN_PATCH,
        [&](CPatchDriverDlg& d) { d.m_edtPatchFile.SetWindowText(strCommand.c_str()); });
    auto readMarker = [&] { return ReadBytes(strMarker).value_or(""); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return readMarker().ends_with("$(x)\n"); }, 10000))
        << "the patch did not run to its last argument: " << readMarker();
    EXPECT_EQ(readMarker(), "started\none;touch\n" + (m_folder / "pwned") + "\n$(x)\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "pwned"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(fake::Calls().empty()); // Run Patch does not call the library
}

TEST_F(OperationsTest, DeletePatchDeletesTheFileAndForgetsThePath) {
    const std::string strPatch = m_folder / "downloaded";
    ASSERT_TRUE(WriteBytes(strPatch, ""));
    Run(IDC_DELETE_PATCH,
        [&](CPatchDriverDlg& d) { d.m_edtPatchFile.SetWindowText(strPatch.c_str()); });
    EXPECT_FALSE(std::filesystem::exists(strPatch));
    EXPECT_EQ(m_strPatchFileAfter, "");

    // A missing file, and an empty field: nothing shown, the field empty.
    for (const char* psz : {"/nonexistent/patch", ""}) {
        Run(IDC_DELETE_PATCH, [&](CPatchDriverDlg& d) { d.m_edtPatchFile.SetWindowText(psz); });
        EXPECT_EQ(m_strPatchFileAfter, "");
    }
    Run(IDC_RUN_PATCH);
    EXPECT_TRUE(m_boxes.empty());
}
