// The patch operations on the real form, against the recording fake library. Message boxes are
// answered through the platform's seam, which records what a user would have seen.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/seams.h"
#include "res/resource.h"
#include "tests/fake/FakeNorvPatch.h"
#include "tests/support/DialogDriver.h"
#include "ui/PatchDriverDlg.h"

using namespace testing_support;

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
        ASSERT_TRUE(m_dir.isValid());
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
        dlg.m_szIniFile = CString((m_dir.path() + "/none.ini").toStdString());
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

    QTemporaryDir m_dir;
    CPatchDriverDlg* m_pDlg = nullptr;
    std::vector<Box> m_boxes;
    bool m_bDriverBlocked = true;
    std::string m_strPatchFileAfter;
};
} // namespace

namespace {
std::vector<std::string> Configuration(const std::vector<std::string>& servers,
                                       const std::string& strSelect = "null",
                                       const std::string& strProxy = "null",
                                       const std::string& strDownload = "null",
                                       const std::string& strTexts = "") {
    std::vector<std::string> calls = {"NR_SetParentWindow(window)",
                                      "NR_SetProductName(\"" + strTexts + "\")",
                                      "NR_SetDisplayName(\"" + strTexts + "\")",
                                      "NR_SetPatchFolder(\"" + strTexts + "\")",
                                      "NR_SetCurrentVersion(\"" + strTexts + "\")",
                                      "NR_ClearDirectoryServers()"};
    for (const std::string& server : servers)
        calls.push_back("NR_AddDirectoryServer(\"" + server + "\")");
    calls.push_back("NR_SetSelectDlgImageFile(\"" + strTexts + "\")");
    calls.push_back("NR_SetSelectDlgHelpCallback(" + strSelect + ")");
    calls.push_back("NR_SetProxyDlgImageFile(\"" + strTexts + "\")");
    calls.push_back("NR_SetProxyDlgHelpCallback(" + strProxy + ")");
    calls.push_back("NR_SetDownloadDlgImageFile(\"" + strTexts + "\")");
    calls.push_back("NR_SetDownloadDlgHelpCallback(" + strDownload + ")");
    return calls;
}

std::vector<std::string> Plus(std::vector<std::string> calls,
                              const std::vector<std::string>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}
} // namespace

struct ConfigureCase {
    const char* name;
    std::function<void(CPatchDriverDlg&)> prepare;
    std::vector<std::string> expected;
};

TEST_F(OperationsTest, CheckVersionHandsTheWholeFormOverInOrder) {
    const ConfigureCase cases[] = {
        {"all empty, abortable", [](CPatchDriverDlg&) {},
         Plus(Configuration({}), {"NR_CheckForPatch(true)"})},
        {"only the third server",
         [](CPatchDriverDlg& d) { d.m_edtDirectoryServer3.SetWindowText("srv3"); },
         Plus(Configuration({"srv3"}), {"NR_CheckForPatch(true)"})},
        {"blanks are a server",
         [](CPatchDriverDlg& d) {
             d.m_edtDirectoryServer1.SetWindowText("  ");
             d.m_edtDirectoryServer2.SetWindowText("b");
         },
         Plus(Configuration({"  ", "b"}), {"NR_CheckForPatch(true)"})},
        {"help boxes and not abortable",
         [](CPatchDriverDlg& d) {
             d.m_chkSelectHelp.SetCheck(1);
             d.m_chkDownloadHelp.SetCheck(1);
             d.m_chkAbortable.SetCheck(0);
         },
         Plus(Configuration({}, "callback", "null", "callback"), {"NR_CheckForPatch(false)"})},
        {"every text field",
         [](CPatchDriverDlg& d) {
             for (CEdit* p : {&d.m_edtProductName, &d.m_edtDisplayName, &d.m_edtPatchFolder,
                              &d.m_edtCurrentVersion, &d.m_edtSelectImage, &d.m_edtProxyImage,
                              &d.m_edtDownloadImage})
                 p->SetWindowText("t");
             d.m_chkProxyHelp.SetCheck(1);
         },
         Plus(Configuration({}, "null", "callback", "null", "t"), {"NR_CheckForPatch(true)"})},
    };
    for (const ConfigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        Run(IDC_CHECK_VERSION, [&](CPatchDriverDlg& d) {
            d.m_chkAbortable.SetCheck(1);
            c.prepare(d);
        });
        EXPECT_EQ(fake::Calls(), c.expected);
    }
}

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

struct ResultCase {
    int nCode;
    const char* text;
};
const ResultCase kResults[] = {
    {0, "Version is up to date (no patch required)"},
    {1, "Patch Found"},
    {2, "Patch Downloaded"},
    {-2, "User Aborted patching"},
    {-3, "Cound not connect to server(s)"},
    {-4, "Patch found but unable to download host list"},
    {-5, "Patch found but unable to download it"},
    {-1, "Unknown"},
    {3, "Unknown"},
    {-6, "Unknown"},
};

TEST_F(OperationsTest, EveryResultShowsItsTextUnderItsCaption) {
    for (const ResultCase& c : kResults) {
        SCOPED_TRACE(c.nCode);
        // Check Version: one box, the field untouched.
        fake::Reset();
        m_boxes.clear();
        fake::SetCheckResult(c.nCode);
        fake::SetPatchFile("/tmp/p");
        Run(IDC_CHECK_VERSION);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, "Version Check");
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_NE(m_boxes[0].owner, nullptr);
        EXPECT_EQ(m_strPatchFileAfter, "");

        // Select and Download: the box first, the field filled after it, whatever the result.
        fake::Reset();
        m_boxes.clear();
        fake::SetDownloadResult(c.nCode);
        fake::SetPatchFile("/tmp/patch file");
        Run(IDC_SELECT_AND_DOWNLOAD);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, "Select and Download");
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].patchFileWhileShown, "");
        EXPECT_EQ(m_strPatchFileAfter, "/tmp/patch file");
        EXPECT_EQ(fake::Calls(),
                  Plus(Configuration({}), {"NR_DownloadPatch()", "NR_GetPatchFile(260)"}));
    }
    EXPECT_TRUE(m_bDriverBlocked);
}

TEST_F(OperationsTest, AutomaticStopsAfterAFailedOrUpToDateCheck) {
    for (const ResultCase& c : kResults) {
        if (c.nCode > 0)
            continue;
        SCOPED_TRACE(c.nCode);
        fake::Reset();
        m_boxes.clear();
        fake::SetCheckResult(c.nCode);
        Run(IDC_AUTOMATIC);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, "Version Check Failed");
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(fake::Calls(), Plus(Configuration({}), {"NR_CheckForPatch(true)"}));
    }
}

TEST_F(OperationsTest, AutomaticRefreshesBeforeReportingAFailedDownload) {
    for (const ResultCase& c : kResults) {
        if (c.nCode > 0)
            continue;
        SCOPED_TRACE(c.nCode);
        fake::Reset();
        m_boxes.clear();
        fake::SetCheckResult(1);
        fake::SetDownloadResult(c.nCode);
        fake::SetPatchFile("/tmp/partial");
        Run(IDC_AUTOMATIC);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, "Select or Download Failed");
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].patchFileWhileShown, "/tmp/partial");
        EXPECT_EQ(fake::Calls(),
                  Plus(Configuration({}),
                       {"NR_CheckForPatch(true)", "NR_DownloadPatch()", "NR_GetPatchFile(260)"}));
    }
}

TEST_F(OperationsTest, AutomaticStartsTheDownloadedPatchWithoutABox) {
    const QString strPatch = m_dir.path() + "/patch with space";
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARKER_PATCH), strPatch));
    const QString strMarker = m_dir.path() + "/marker";
    qputenv("MARKER_FILE", strMarker.toUtf8());
    fake::SetCheckResult(1);
    fake::SetDownloadResult(2);
    fake::SetPatchFile(strPatch.toStdString());
    Run(IDC_AUTOMATIC);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_strPatchFileAfter, strPatch.toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(strMarker), 10000);
}

TEST_F(OperationsTest, RunPatchStartsTheFieldsCommandLineWithoutAShell) {
    const QString strPatch = m_dir.path() + "/patch";
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARKER_PATCH), strPatch));
    const QString strMarker = m_dir.path() + "/marker";
    qputenv("MARKER_FILE", strMarker.toUtf8());
    const std::string strCommand = "\"" + strPatch.toStdString() + "\" one;touch " +
                                   (m_dir.path() + "/pwned").toStdString() + " $(x)";
    Run(IDC_RUN_PATCH,
        [&](CPatchDriverDlg& d) { d.m_edtPatchFile.SetWindowText(strCommand.c_str()); });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(strMarker), 10000);
    auto readMarker = [&] {
        QFile marker(strMarker);
        return marker.open(QIODevice::ReadOnly) ? marker.readAll().toStdString() : std::string();
    };
    QTRY_VERIFY_WITH_TIMEOUT(readMarker().ends_with("$(x)\n"), 10000);
    EXPECT_EQ(readMarker(),
              "started\none;touch\n" + (m_dir.path() + "/pwned").toStdString() + "\n$(x)\n");
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/pwned"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(fake::Calls().empty()); // Run Patch does not call the library
}

TEST_F(OperationsTest, DeletePatchDeletesTheFileAndForgetsThePath) {
    const QString strPatch = m_dir.path() + "/downloaded";
    QFile file(strPatch);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Run(IDC_DELETE_PATCH,
        [&](CPatchDriverDlg& d) { d.m_edtPatchFile.SetWindowText(strPatch.toUtf8().constData()); });
    EXPECT_FALSE(QFile::exists(strPatch));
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
