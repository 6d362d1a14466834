// The patch operations on the real form, against the recording fake library. Message boxes are
// answered through the platform's seam, which records what a user would have seen.
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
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
struct Box {
    std::string caption;
    std::string text;
    HWND owner;
    std::string patchFileWhileShown; // field 1019 while the box was open
};

class OperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        m_boxes.clear();
        AfxSetMessageBoxHook([this](const MessageBoxRecord& record) {
            CString strPatchFile;
            if (m_pDlg && m_pDlg->m_edtPatchFile.m_hWnd)
                m_pDlg->m_edtPatchFile.GetWindowText(strPatchFile);
            m_boxes.push_back({record.caption, record.text, record.owner, strPatchFile.str()});
            // While the box is open it is the modal window: the driver takes no input.
            m_bDriverBlocked = m_bDriverBlocked && QApplication::activeModalWidget() && m_pDlg &&
                               QApplication::activeModalWidget() != Window(*m_pDlg);
        });
    }
    void TearDown() override { AfxSetMessageBoxHook(nullptr); }

    // Runs the driver dialog with an empty settings file, applies `prepare` to the form and
    // then clicks the button.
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
    std::vector<Box> m_boxes;
    bool m_bDriverBlocked = true;
    std::string m_strPatchFileAfter;
};
} // namespace

class CheckVersion : public OperationsTest, public testing::WithParamInterface<ConfigureRow> {};

TEST_P(CheckVersion, HandsTheWholeFormOverInOrder) {
    Run(IDC_CHECK_VERSION, [&](CPatchDriverDlg& d) {
        d.m_chkAbortable.SetCheck(1);
        GetParam().prepare(d);
    });
    EXPECT_EQ(fake::Calls(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckVersion, testing::ValuesIn(kConfigureRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Every field with a text of its own and one help box ticked at a time: a field sent to
// another field's call, or a box deciding another dialog's callback, shows in the calls; the
// callback handed over has to show its own dialog's text.
struct HelpWiringRow {
    const char* name;
    int nBox;           // the one help box ticked
    int nDialog;        // the fake's index of the callback it decides
    const char* select; // what the three callback calls record
    const char* proxy;
    const char* download;
    const char* text; // what that callback shows
};
const HelpWiringRow kHelpWiringRows[] = {
    {"SelectHelpOnly", IDC_SELECT_HELP, 0, "callback", "null", "null",
     "User requested help on the Select Host Dialog"},
    {"ProxyHelpOnly", IDC_PROXY_HELP, 1, "null", "callback", "null",
     "User requested help on the Proxy Configuration Dialog"},
    {"DownloadHelpOnly", IDC_DOWNLOAD_HELP, 2, "null", "null", "callback",
     "User requested help on the Download Dialog"},
};

void PrintTo(const HelpWiringRow& row, std::ostream* out) {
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
        for (int nBox : {IDC_SELECT_HELP, IDC_PROXY_HELP, IDC_DOWNLOAD_HELP})
            qobject_cast<QCheckBox*>(Item(d, nBox))->setChecked(nBox == row.nBox);
        qobject_cast<QCheckBox*>(Item(d, IDC_ABORTABLE_CHECK))->setChecked(false);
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
        EXPECT_EQ(m_boxes[i].owner, nullptr);
    }
}

// The results the automatic sequence stops on: failures, and up to date.
std::vector<ResultRow> NotPositive() {
    std::vector<ResultRow> rows;
    for (const ResultRow& row : kResults)
        if (row.nCode <= 0)
            rows.push_back(row);
    return rows;
}

class EveryResult : public OperationsTest, public testing::WithParamInterface<ResultRow> {};

TEST_P(EveryResult, ShowsItsTextUnderItsCaption) {
    const ResultRow& row = GetParam();
    // Check Version: one box, the field untouched.
    fake::SetCheckResult(row.nCode);
    fake::SetPatchFile("/tmp/p");
    Run(IDC_CHECK_VERSION);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Version Check");
    EXPECT_EQ(m_boxes[0].text, row.text);
    EXPECT_NE(m_boxes[0].owner, nullptr);
    EXPECT_EQ(m_strPatchFileAfter, "");

    // Select and Download: the box first, the field filled after it, whatever the result.
    fake::Reset();
    m_boxes.clear();
    fake::SetDownloadResult(row.nCode);
    fake::SetPatchFile("/tmp/patch file");
    Run(IDC_SELECT_AND_DOWNLOAD);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Select and Download");
    EXPECT_EQ(m_boxes[0].text, row.text);
    EXPECT_EQ(m_boxes[0].patchFileWhileShown, "");
    EXPECT_EQ(m_strPatchFileAfter, "/tmp/patch file");
    EXPECT_EQ(fake::Calls(),
              Plus(Configuration({}), {"NR_DownloadPatch()", "NR_GetPatchFile(260)"}));
    EXPECT_TRUE(m_bDriverBlocked);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryResult, testing::ValuesIn(kResults),
                         [](const auto& info) { return std::string(info.param.name); });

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
    fake::SetPatchFile("/tmp/partial");
    Run(IDC_AUTOMATIC);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Select or Download Failed");
    EXPECT_EQ(m_boxes[0].text, GetParam().text);
    EXPECT_EQ(m_boxes[0].patchFileWhileShown, "/tmp/partial");
    EXPECT_EQ(fake::Calls(),
              Plus(Configuration({}),
                   {"NR_CheckForPatch(true)", "NR_DownloadPatch()", "NR_GetPatchFile(260)"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Automatic, testing::ValuesIn(NotPositive()),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(OperationsTest, APatchFileWithoutTerminatorIsCutInsideTheBuffer) {
    fake::SetDownloadResult(2);
    fake::SetPatchFile("", true);
    Run(IDC_SELECT_AND_DOWNLOAD);
    EXPECT_EQ(m_strPatchFileAfter, std::string(259, 'x'));
}
