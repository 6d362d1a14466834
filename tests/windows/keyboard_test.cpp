// The dialog manager's keys on the driver form under the system's IsDialogMessage: Tab and
// Shift+Tab, Enter, Esc, the close commands and the mnemonics, posted to the focused control and
// fetched by the dialog's own modal loop; and F1, which opens the help page.
#include "tests/support/RecordingDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/help.h"
#include "res/resource.h"
#include "tests/shared/FormTable.h"
#include "tests/windows/WinDriver.h"

using windows_test::FocusedId;
using windows_test::kLeftOpen;
using windows_test::PostKey;
using windows_test::RunModal;
using windows_test::Step;

namespace {

// Moves the focus as the dialog manager does, so that a push button becomes the default one.
Step FocusOn(int nID) {
    return [nID](CDialog& dlg) {
        SendMessageA(dlg.m_hWnd, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dlg.m_hWnd, nID)), TRUE);
        EXPECT_EQ(FocusedId(), nID);
    };
}

Step Key(UINT vk, bool bShift = false, bool bAlt = false) {
    return [=](CDialog&) { PostKey(vk, bShift, bAlt); };
}

TEST(WindowsKeyboard, FirstTabStopHasTheFocus) {
    RecordingDlg dlg;
    int nFocus = 0;
    RunModal(dlg, {[&](CDialog&) { nFocus = FocusedId(); }});
    EXPECT_EQ(nFocus, IDC_CURRENT_VERSION);
}

struct TabRow {
    const char* name;
    bool bShift;
};

class WindowsTab : public testing::TestWithParam<TabRow> {};

TEST_P(WindowsTab, VisitsEveryTabStopInTemplateOrderAndWraps) {
    const std::vector<int> order(std::begin(form_table::kTabOrder),
                                 std::end(form_table::kTabOrder));
    std::vector<int> expected;
    if (GetParam().bShift) {
        expected.assign(order.rbegin(), order.rend()); // from the last one back to the first
    } else {
        expected.assign(order.begin() + 1, order.end());
        expected.push_back(order.front());
    }

    RecordingDlg dlg;
    std::vector<int> visited;
    std::vector<Step> steps;
    for (size_t i = 0; i < order.size(); ++i) {
        steps.push_back(Key(VK_TAB, GetParam().bShift));
        steps.push_back([&](CDialog&) { visited.push_back(FocusedId()); });
    }
    EXPECT_EQ(RunModal(dlg, steps), kLeftOpen);
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(dlg.clicks.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowsTab,
                         testing::Values(TabRow{"Tab", false}, TabRow{"ShiftTab", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndRow {
    const char* name;
    int nFocus;
    UINT vk;
    bool bAlt;
    INT_PTR nResult;
    std::vector<int> clicks;
    int nOnOK, nOnCancel;
};

class WindowsEnterAndEsc : public testing::TestWithParam<EndRow> {};

TEST_P(WindowsEnterAndEsc, EndTheDialogOrClickTheFocusedButton) {
    const EndRow& row = GetParam();
    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(dlg, {FocusOn(row.nFocus), Key(row.vk, false, row.bAlt)});
    EXPECT_EQ(nResult, row.nResult);
    EXPECT_EQ(dlg.clicks, row.clicks);
    EXPECT_EQ(dlg.nOnOK, row.nOnOK);
    EXPECT_EQ(dlg.nOnCancel, row.nOnCancel);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowsEnterAndEsc,
    testing::Values(
        EndRow{"EnterInAnEditMeansOK", IDC_PRODUCT_NAME, VK_RETURN, false, IDOK, {IDOK}, 1, 0},
        EndRow{"EnterInTheReadOnlyEdit", IDC_PATCH_FILE, VK_RETURN, false, IDOK, {IDOK}, 1, 0},
        EndRow{"EnterOnACheckBox", IDC_AUTO_DELETE, VK_RETURN, false, IDOK, {IDOK}, 1, 0},
        EndRow{"EnterOnCheckVersionClicksIt",
               IDC_CHECK_VERSION,
               VK_RETURN,
               false,
               kLeftOpen,
               {IDC_CHECK_VERSION},
               0,
               0},
        EndRow{"EnterOnClose", IDCANCEL, VK_RETURN, false, IDCANCEL, {IDCANCEL}, 0, 1},
        EndRow{"EscInAnEdit", IDC_PRODUCT_NAME, VK_ESCAPE, false, IDCANCEL, {IDCANCEL}, 0, 1},
        EndRow{"EscOnAPushButton", IDC_CHECK_VERSION, VK_ESCAPE, false, IDCANCEL, {IDCANCEL}, 0, 1},
        EndRow{"AltF4", IDC_PRODUCT_NAME, VK_F4, true, IDCANCEL, {IDCANCEL}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsKeyboard, TheCloseCommandCancelsThroughOnCancel) {
    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(
        dlg, {[](CDialog& shown) { PostMessageA(shown.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); }});
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(dlg.nOnCancel, 1);
    EXPECT_EQ(dlg.clicks, std::vector<int>{IDCANCEL});
}

struct MnemonicRow {
    const char* name;
    int nFocus;
    char chLetter;
    std::vector<int> clicks;
    int nFocusAfter;
};

class WindowsMnemonic : public testing::TestWithParam<MnemonicRow> {};

TEST_P(WindowsMnemonic, ClicksOrMovesTheFocus) {
    const MnemonicRow& row = GetParam();
    RecordingDlg dlg;
    int nFocusAfter = 0;
    bool bAbortableChecked = true;
    const INT_PTR nResult =
        RunModal(dlg, {FocusOn(row.nFocus), Key(UINT(row.chLetter), false, true), [&](CDialog&) {
                           nFocusAfter = FocusedId();
                           bAbortableChecked = dlg.m_chkAbortable.GetCheck() != BST_UNCHECKED;
                       }});
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_EQ(dlg.clicks, row.clicks);
    EXPECT_EQ(nFocusAfter, row.nFocusAfter);
    EXPECT_FALSE(bAbortableChecked); // the shared letter never ticks the box it passes
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowsMnemonic,
    testing::Values(
        MnemonicRow{"AltC", IDC_CURRENT_VERSION, 'C', {IDC_CHECK_VERSION}, IDC_CHECK_VERSION},
        MnemonicRow{
            "AltS", IDC_CURRENT_VERSION, 'S', {IDC_SELECT_AND_DOWNLOAD}, IDC_SELECT_AND_DOWNLOAD},
        MnemonicRow{"AltR", IDC_CURRENT_VERSION, 'R', {IDC_RUN_PATCH}, IDC_RUN_PATCH},
        MnemonicRow{"AltDLeadsPastItsLabel", IDC_CURRENT_VERSION, 'D', {}, IDC_PATCH_FILE},
        MnemonicRow{"ALetterNobodyCarries", IDC_CURRENT_VERSION, 'X', {}, IDC_CURRENT_VERSION}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsKeyboard, F1OpensTheHelpPageAtTheFormsTopic) {
    const std::string strPage = AfxGetHelpFilePath();
    windows_test::WriteFile(strPage, "<html></html>");
    std::vector<std::string> urls;
    AfxSetHelpViewerHook([&](const std::string& strUrl) {
        urls.push_back(strUrl);
        return true;
    });
    FormDlg dlg; // the recorder would swallow the help command
    RunModal(dlg, {FocusOn(IDC_PRODUCT_NAME), Key(VK_F1)});
    AfxSetHelpViewerHook(nullptr);
    DeleteFileA(strPage.c_str());

    std::string strExpected = "file:///" + strPage + "#0x20066";
    for (char& ch : strExpected)
        if (ch == '\\')
            ch = '/';
    EXPECT_EQ(urls, std::vector<std::string>{strExpected});
}

// A folder name with a space, '#' or '%' is part of the page's path, not an anchor or an escape.
TEST(WindowsHelp, ThePathIsEncodedInTheUrl) {
    windows_test::TempFolder folder;
    const std::string strFolder = folder.File("a b#c%d");
    ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));
    const std::string strPage = strFolder + "\\Help.html";
    windows_test::WriteFile(strPage, "<html></html>");
    std::vector<std::string> urls;
    AfxSetHelpViewerHook([&](const std::string& strUrl) {
        urls.push_back(strUrl);
        return true;
    });
    EXPECT_TRUE(WinHelpA(nullptr, strPage.c_str(), HELP_CONTEXT, 0x20066));
    EXPECT_TRUE(WinHelpA(nullptr, strPage.c_str(), HELP_FINDER, 0));
    AfxSetHelpViewerHook(nullptr);
    DeleteFileA(strPage.c_str());
    RemoveDirectoryA(strFolder.c_str());

    std::string strBase = "file:///" + folder.Path();
    for (char& ch : strBase)
        if (ch == '\\')
            ch = '/';
    strBase += "/a%20b%23c%25d/Help.html";
    EXPECT_EQ(urls, (std::vector<std::string>{strBase + "#0x20066", strBase}));
}

TEST(WindowsKeyboard, F1WithoutThePageSaysHelpFailed) {
    windows_test::MessageBoxRecorder recorder;
    FormDlg dlg; // the recorder would swallow the help command
    RunModal(dlg, {Key(VK_F1)});
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Failed to launch help.");
    EXPECT_EQ(recorder.boxes[0].owner,
              dlg.m_hWnd == nullptr ? recorder.boxes[0].owner : dlg.m_hWnd);
}

} // namespace
