// The driver dialog's own behaviour on the system: the About command on the system menu with
// string 101, the About box it opens, and icon 128 as the window's icons.
#include "ui/PatchDriverDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PatchDriverApp.h"
#include "platform/resources.h"
#include "platform/seams.h"
#include "res/resource.h"
#include "tests/windows/WinDriver.h"

using windows_test::kLeftOpen;
using windows_test::OnNextDialog;
using windows_test::PostKey;
using windows_test::RunModal;
using windows_test::TempFolder;

namespace {

// The driver dialog on a settings file that does not exist, the application's main window while
// it lives, as InitInstance makes it.
class DriverDlg : public CPatchDriverDlg {
public:
    explicit DriverDlg(const TempFolder& folder) {
        m_szIniFile = CString(folder.File("none.ini"));
        theApp.m_pMainWnd = this;
    }
    ~DriverDlg() override { theApp.m_pMainWnd = nullptr; }
};

std::string MenuText(HMENU hMenu, int nPosition) {
    char szText[128] = "";
    GetMenuStringA(hMenu, UINT(nPosition), szText, sizeof szText, MF_BYPOSITION);
    return szText;
}

TEST(WindowsDialog, StringOneHundredOneIsTheResourceTablesText) {
    char szText[MAX_PATH] = "";
    ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUTBOX, szText, MAX_PATH), 0);
    EXPECT_STREQ(szText, AfxFindString(IDS_ABOUTBOX));
    EXPECT_STREQ(szText, "&About NorvPatchDriver...");
}

TEST(WindowsDialog, TheSystemMenuEndsWithASeparatorAndTheAboutCommand) {
    TempFolder folder;
    DriverDlg dlg(folder);
    std::string strLast;
    UINT nLastId = 0, nSeparatorState = 0;
    RunModal(dlg, {[&](CDialog& shown) {
                 HMENU hMenu = GetSystemMenu(shown.m_hWnd, FALSE);
                 ASSERT_NE(hMenu, nullptr);
                 const int nCount = GetMenuItemCount(hMenu);
                 ASSERT_GE(nCount, 2);
                 strLast = MenuText(hMenu, nCount - 1);
                 nLastId = GetMenuItemID(hMenu, nCount - 1);
                 nSeparatorState = GetMenuState(hMenu, UINT(nCount - 2), MF_BYPOSITION);
             }});
    EXPECT_EQ(strLast, "&About NorvPatchDriver...");
    EXPECT_EQ(nLastId, UINT(IDM_ABOUTBOX));
    EXPECT_TRUE(nSeparatorState & MF_SEPARATOR);
}

TEST(WindowsDialog, AboutCommandsOpenTheAboutBoxOverTheDriver) {
    for (UINT nCommand : {0x0010u, 0x001Fu, 0x0020u}) {
        SCOPED_TRACE(nCommand);
        TempFolder folder;
        DriverDlg dlg(folder);
        std::vector<UINT> shown;
        HWND hAboutOwner = nullptr;
        std::string strCaption;
        const INT_PTR nResult = RunModal(dlg, {[&](CDialog& driver) {
                                             OnNextDialog({[&](CDialog& about) {
                                                 shown.push_back(about.GetTemplateID());
                                                 hAboutOwner = GetWindow(about.m_hWnd, GW_OWNER);
                                                 strCaption = windows_test::TextOf(about.m_hWnd);
                                                 PostKey(VK_ESCAPE);
                                             }});
                                             driver.SendMessage(WM_SYSCOMMAND, nCommand, 0);
                                             AfxSetDialogShownHook(nullptr);
                                             if (!shown.empty()) {
                                                 EXPECT_EQ(hAboutOwner, driver.m_hWnd);
                                             }
                                         }});
        EXPECT_EQ(nResult, kLeftOpen); // the driver stays open either way
        EXPECT_EQ(shown,
                  nCommand == 0x0020u ? std::vector<UINT>{} : std::vector<UINT>{IDD_ABOUTBOX});
        if (!shown.empty()) {
            EXPECT_EQ(strCaption, "About NorvPatchDriver");
        }
    }
}

TEST(WindowsDialog, IconOneHundredTwentyEightIsTheWindowsIconsAndTheDragIcon) {
    TempFolder folder;
    DriverDlg dlg(folder);
    ASSERT_NE(dlg.m_hIcon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(dlg.m_hIcon, &info));
    BITMAP bitmap{};
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32);
    EXPECT_EQ(bitmap.bmHeight, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // The small image is in the resource too.
    EXPECT_NE(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 16,
                         16, LR_SHARED),
              nullptr);

    LRESULT big = 0, small = 0, drag = 0;
    RunModal(dlg, {[&](CDialog& shown) {
                 big = SendMessageA(shown.m_hWnd, WM_GETICON, ICON_BIG, 0);
                 small = SendMessageA(shown.m_hWnd, WM_GETICON, ICON_SMALL, 0);
                 drag = SendMessageA(shown.m_hWnd, WM_QUERYDRAGICON, 0, 0);
             }});
    EXPECT_EQ(big, reinterpret_cast<LRESULT>(dlg.m_hIcon));
    EXPECT_EQ(small, reinterpret_cast<LRESULT>(dlg.m_hIcon));
    EXPECT_EQ(drag, reinterpret_cast<LRESULT>(dlg.m_hIcon));
}

// A dialog whose initialisation posts the quit request, as the unattended run's does.
class QuitDlg : public CDialog {
public:
    QuitDlg() : CDialog(IDD_ABOUTBOX) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        PostQuitMessage(7);
        return TRUE;
    }
};

TEST(WindowsDialog, AQuitRequestFromTheInitialisationEndsTheRunUnseenWithMinusOne) {
    QuitDlg dlg;
    bool shown = false;
    AfxSetDialogShownHook([&](CDialog&) { shown = true; });
    const INT_PTR result = dlg.DoModal();
    AfxSetDialogShownHook(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(shown);
    // The dialog manager's loop leaves the request queued: it is the process's exit status.
    EXPECT_TRUE(AfxIsQuitPosted());
    EXPECT_EQ(theApp.ExitInstance(), 7);
    MSG msg; // taken out again, so that the other tests' loops run on
    PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_FALSE(AfxIsQuitPosted());
}

struct BrowseRow {
    const char* name;
    int nButton;
    int nField;
};

class WindowsBrowse : public testing::TestWithParam<BrowseRow> {};

TEST_P(WindowsBrowse, FillsOnlyItsOwnFieldFromTheSystemsDialogAndACancelKeepsTheText) {
    const BrowseRow& row = GetParam();
    TempFolder folder;
    const std::string strChosen = folder.File(std::string(row.name) + "-chosen.bmp");
    windows_test::WriteFile(strChosen, "");
    const int fields[] = {IDC_SELECT_IMAGE, IDC_PROXY_IMAGE, IDC_DOWNLOAD_IMAGE};
    auto seedOf = [](int nID) { return "seed-" + std::to_string(nID) + ".bmp"; };

    DriverDlg dlg(folder);
    std::vector<FileDialogRecord> records;
    std::vector<std::string> afterChoice, afterCancel;
    HWND driverWindow = nullptr;
    const auto browse = [&](CDialog& shown) {
        driverWindow = shown.m_hWnd;
        for (int nID : fields)
            SetDlgItemTextA(shown.m_hWnd, nID, seedOf(nID).c_str());
        AfxSetFileDialogHook([&](const FileDialogRecord& record, std::string& chosen) {
            records.push_back(record);
            chosen = strChosen;
            return true;
        });
        SendMessageA(GetDlgItem(shown.m_hWnd, row.nButton), BM_CLICK, 0, 0);
        for (int nID : fields)
            afterChoice.push_back(windows_test::TextOf(GetDlgItem(shown.m_hWnd, nID)));

        AfxSetFileDialogHook([&](const FileDialogRecord& record, std::string&) {
            records.push_back(record);
            return false;
        });
        SendMessageA(GetDlgItem(shown.m_hWnd, row.nButton), BM_CLICK, 0, 0);
        afterCancel.push_back(windows_test::TextOf(GetDlgItem(shown.m_hWnd, row.nField)));
        AfxSetFileDialogHook(nullptr);
    };
    RunModal(dlg, {browse});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].owner, driverWindow);
    EXPECT_TRUE(records[0].openMode);
    EXPECT_EQ(records[0].filters, std::vector<std::string>{"Bitmap Files (*.bmp)"});
    EXPECT_EQ(records[0].selectedFile, seedOf(row.nField));
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(afterChoice[i], fields[i] == row.nField ? strChosen : seedOf(fields[i]));
    // The second browse opens on the first one's choice.
    EXPECT_EQ(records[1].directory, folder.Path());
    EXPECT_EQ(records[1].selectedFile, std::string(row.name) + "-chosen.bmp");
    EXPECT_EQ(afterCancel, std::vector<std::string>{strChosen});
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsBrowse,
    testing::Values(BrowseRow{"SelectImage", IDC_BROWSE_SELECT_IMAGE, IDC_SELECT_IMAGE},
                    BrowseRow{"ProxyImage", IDC_BROWSE_PROXY_IMAGE, IDC_PROXY_IMAGE},
                    BrowseRow{"DownloadImage", IDC_BROWSE_DOWNLOAD_IMAGE, IDC_DOWNLOAD_IMAGE}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver dialog noting the background erase that its painting asks for while minimised.
class PaintRecordingDlg : public DriverDlg {
public:
    using DriverDlg::DriverDlg;
    int nIconErases = 0;
    LRESULT WindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) override {
        if (nMessage == WM_ICONERASEBKGND)
            ++nIconErases;
        return DriverDlg::WindowProc(nMessage, wParam, lParam);
    }
};

TEST(WindowsDialog, PaintingWhileMinimisedTakesTheIconBranchAndOtherwiseTheDefault) {
    TempFolder folder;
    PaintRecordingDlg dlg(folder);
    int nErasesShown = -1, nErasesMinimised = -1;
    BOOL iconic = FALSE;
    RunModal(dlg, {[&](CDialog& shown) {
                 SendMessageA(shown.m_hWnd, WM_PAINT, 0, 0);
                 nErasesShown = dlg.nIconErases;
                 ShowWindow(shown.m_hWnd, SW_MINIMIZE);
                 iconic = IsIconic(shown.m_hWnd);
                 SendMessageA(shown.m_hWnd, WM_PAINT, 0, 0);
                 nErasesMinimised = dlg.nIconErases;
                 ShowWindow(shown.m_hWnd, SW_RESTORE);
             }});
    EXPECT_EQ(nErasesShown, 0);
    EXPECT_TRUE(iconic);
    EXPECT_EQ(nErasesMinimised, 1);
}

} // namespace
