// The driver form as the system's dialog manager builds it from template 102: the 41 items
// (identifiers, classes, texts, styles, rectangles through MapDialogRect), the window around
// them, the tab order the dialog manager walks, and the binding of the 27 wrappers.
#include "tests/support/RecordingDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/shared/FormTable.h"
#include "tests/windows/WinDriver.h"

using namespace form_table;
using windows_test::kLeftOpen;
using windows_test::RunModal;
using windows_test::TextOf;

namespace {

std::vector<HWND> Children(HWND hDlg) {
    std::vector<HWND> children;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    return children;
}

std::string ClassName(HWND hWnd) {
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    CharUpperA(szClass);
    return szClass;
}

// As the dialog manager places an item: its position and its size each mapped to pixels.
RECT DialogUnits(HWND hDlg, int x, int y, int cx, int cy) {
    RECT mapped = {x, y, cx, cy};
    MapDialogRect(hDlg, &mapped);
    return {mapped.left, mapped.top, mapped.left + mapped.right, mapped.top + mapped.bottom};
}

RECT RectInClient(HWND hDlg, HWND hItem) {
    RECT rect;
    GetWindowRect(hItem, &rect);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TEST(Form, TheFortyOneItemsAreTheTemplatesInOrder) {
    FormDlg dlg;
    const auto check = [](CDialog& shown) {
        const std::vector<HWND> items = Children(shown.m_hWnd);
        ASSERT_EQ(items.size(), std::size(kForm));
        for (size_t i = 0; i < items.size(); ++i) {
            const ExpectedItem& e = kForm[i];
            SCOPED_TRACE("item " + std::to_string(i + 1) + " (" + std::to_string(e.id) + " \"" +
                         e.text + "\")");
            HWND hItem = items[i];
            EXPECT_EQ(GetDlgCtrlID(hItem), e.id);
            EXPECT_EQ(ClassName(hItem), ClassOf(e.kind));
            EXPECT_EQ(TextOf(hItem), e.text);
            // The system's controls adjust two things of their own: an edit's WS_BORDER of an
            // extended template becomes a sunken edge (WS_EX_CLIENTEDGE), and an etched line gets
            // a static edge (WS_EX_STATICEDGE) that lengthens it by the edge's two pixels.
            const bool bLine = e.kind == Kind::HLine || e.kind == Kind::VLine;
            const DWORD exStyle = DWORD(GetWindowLongA(hItem, GWL_EXSTYLE));
            const DWORD border = (exStyle & WS_EX_CLIENTEDGE) ? WS_BORDER : 0;
            EXPECT_EQ(DWORD(GetWindowLongA(hItem, GWL_STYLE)) | border, StyleOf(e.kind));
            const DWORD allowed = WS_EX_NOPARENTNOTIFY | (border ? WS_EX_CLIENTEDGE : 0) |
                                  (bLine ? WS_EX_STATICEDGE : 0);
            EXPECT_EQ(exStyle & ~allowed, 0u);

            RECT actual = RectInClient(shown.m_hWnd, hItem);
            const RECT expected = DialogUnits(shown.m_hWnd, e.x, e.y, e.cx, e.cy);
            if (bLine) {
                LONG& end = e.kind == Kind::HLine ? actual.right : actual.bottom;
                const LONG expectedEnd = e.kind == Kind::HLine ? expected.right : expected.bottom;
                EXPECT_LE(end - expectedEnd, 2);
                EXPECT_GE(end - expectedEnd, 0);
                end = expectedEnd;
            }
            EXPECT_EQ(Describe(actual), Describe(expected));
        }
    };
    RunModal(dlg, {check});
}

TEST(Form, TheWindowIsTheTemplates) {
    FormDlg dlg;
    const auto check = [](CDialog& shown) {
        HWND hDlg = shown.m_hWnd;
        EXPECT_EQ(TextOf(hDlg), "Patch Driver");
        const DWORD style = DWORD(GetWindowLongA(hDlg, GWL_STYLE));
        for (DWORD bit :
             {DWORD(WS_POPUP), DWORD(WS_CAPTION), DWORD(WS_SYSMENU), DWORD(DS_MODALFRAME)})
            EXPECT_EQ(style & bit, bit) << std::hex << bit;
        for (DWORD bit : {DWORD(WS_MINIMIZEBOX), DWORD(WS_MAXIMIZEBOX), DWORD(WS_THICKFRAME),
                          DWORD(DS_CENTER), DWORD(DS_CONTEXTHELP), DWORD(WS_DISABLED)})
            EXPECT_EQ(style & bit, 0u) << std::hex << bit;
        EXPECT_TRUE(GetWindowLongA(hDlg, GWL_EXSTYLE) & WS_EX_APPWINDOW);
        EXPECT_TRUE(IsWindowVisible(hDlg)); // shown by the modal loop, though created hidden

        RECT client;
        GetClientRect(hDlg, &client);
        EXPECT_EQ(Describe(client), Describe(DialogUnits(hDlg, 0, 0, 362, 290)));

        LOGFONTA font{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(hDlg, WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");

        // Centred on the work area by the framework.
        RECT frame, area;
        GetWindowRect(hDlg, &frame);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        EXPECT_NEAR((frame.left + frame.right) / 2, (area.left + area.right) / 2, 1);
        EXPECT_NEAR((frame.top + frame.bottom) / 2, (area.top + area.bottom) / 2, 1);
    };
    RunModal(dlg, {check});
}

TEST(Form, EveryLabelsTextFitsItsRectangleInTheDialogsFont) {
    FormDlg dlg;
    const auto check = [](CDialog& shown) {
        HDC hDC = GetDC(shown.m_hWnd);
        SelectObject(hDC, reinterpret_cast<HFONT>(SendMessageA(shown.m_hWnd, WM_GETFONT, 0, 0)));
        for (HWND hItem : Children(shown.m_hWnd)) {
            if (ClassName(hItem) != "STATIC" || TextOf(hItem).empty())
                continue;
            std::string strShown = TextOf(hItem);
            if (const auto amp = strShown.find('&'); amp != std::string::npos)
                strShown.erase(amp, 1); // the mnemonic's mark is not drawn
            SIZE size;
            GetTextExtentPoint32A(hDC, strShown.c_str(), int(strShown.size()), &size);
            RECT client;
            GetClientRect(hItem, &client);
            EXPECT_LE(size.cx, client.right) << strShown;
            EXPECT_LE(size.cy, client.bottom) << strShown;
        }
        ReleaseDC(shown.m_hWnd, hDC);
    };
    RunModal(dlg, {check});
}

TEST(Form, TheDialogManagerWalksTheTabStopsInTemplateOrder) {
    FormDlg dlg;
    const auto check = [](CDialog& shown) {
        HWND hDlg = shown.m_hWnd;
        std::vector<int> forwards, backwards;
        HWND hFirst = GetNextDlgTabItem(hDlg, nullptr, FALSE);
        HWND h = hFirst;
        for (size_t i = 0; i <= std::size(kTabOrder); ++i, h = GetNextDlgTabItem(hDlg, h, FALSE))
            forwards.push_back(GetDlgCtrlID(h));
        h = hFirst;
        for (size_t i = 0; i <= std::size(kTabOrder); ++i, h = GetNextDlgTabItem(hDlg, h, TRUE))
            backwards.push_back(GetDlgCtrlID(h));

        std::vector<int> expected(std::begin(kTabOrder), std::end(kTabOrder));
        expected.push_back(kTabOrder[0]);
        EXPECT_EQ(forwards, expected);
        std::vector<int> reversed(expected.rbegin(), expected.rend());
        EXPECT_EQ(backwards, reversed);
    };
    RunModal(dlg, {check});
}

TEST(Form, TheTwentySevenWrappersAreBoundToTheirControls) {
    CPatchDriverDlg* pDlg = nullptr;
    FormDlg dlg;
    pDlg = &dlg;
    const auto check = [pDlg](CDialog& shown) {
        const std::pair<const CWnd*, int> bindings[] = {
            {&pDlg->m_chkProxyHelp, IDC_PROXY_HELP},
            {&pDlg->m_edtProxyImage, IDC_PROXY_IMAGE},
            {&pDlg->m_chkSelectHelp, IDC_SELECT_HELP},
            {&pDlg->m_chkDownloadHelp, IDC_DOWNLOAD_HELP},
            {&pDlg->m_chkAutoDelete, IDC_AUTO_DELETE},
            {&pDlg->m_edtPatchFile, IDC_PATCH_FILE},
            {&pDlg->m_edtPatchFolder, IDC_PATCH_FOLDER},
            {&pDlg->m_btnDeletePatch, IDC_DELETE_PATCH},
            {&pDlg->m_chkAbortable, IDC_ABORTABLE_CHECK},
            {&pDlg->m_btnRunPatch, IDC_RUN_PATCH},
            {&pDlg->m_lblSelectImage, IDC_LBL_SELECT_IMAGE},
            {&pDlg->m_lblDownloadImage, IDC_LBL_DOWNLOAD_IMAGE},
            {&pDlg->m_lblProductName, IDC_LBL_PRODUCT_NAME},
            {&pDlg->m_btnSelectAndDownload, IDC_SELECT_AND_DOWNLOAD},
            {&pDlg->m_lblDisplayName, IDC_LBL_DISPLAY_NAME},
            {&pDlg->m_lblDirectoryServers, IDC_LBL_DIRECTORY_SERVERS},
            {&pDlg->m_lblCurrentVersion, IDC_LBL_CURRENT_VERSION},
            {&pDlg->m_btnCheckVersion, IDC_CHECK_VERSION},
            {&pDlg->m_btnAutomatic, IDC_AUTOMATIC},
            {&pDlg->m_edtDownloadImage, IDC_DOWNLOAD_IMAGE},
            {&pDlg->m_edtSelectImage, IDC_SELECT_IMAGE},
            {&pDlg->m_edtDirectoryServer3, IDC_DIRECTORY_SERVER3},
            {&pDlg->m_edtDirectoryServer2, IDC_DIRECTORY_SERVER2},
            {&pDlg->m_edtDirectoryServer1, IDC_DIRECTORY_SERVER1},
            {&pDlg->m_edtProductName, IDC_PRODUCT_NAME},
            {&pDlg->m_edtDisplayName, IDC_DISPLAY_NAME},
            {&pDlg->m_edtCurrentVersion, IDC_CURRENT_VERSION},
        };
        for (const auto& [pWrapper, nID] : bindings) {
            EXPECT_EQ(pWrapper->m_hWnd, GetDlgItem(shown.m_hWnd, nID)) << nID;
            EXPECT_EQ(CWnd::FromHandlePermanent(pWrapper->m_hWnd), pWrapper) << nID;
        }
        // A wrapper's messages pass through the real control: the check box's state is its
        // own.
        pDlg->m_chkAutoDelete.SetCheck(BST_CHECKED);
        EXPECT_EQ(SendMessageA(GetDlgItem(shown.m_hWnd, IDC_AUTO_DELETE), BM_GETCHECK, 0, 0),
                  BST_CHECKED);
    };
    RunModal(dlg, {check});
    // The destroyed window's wrappers let go of their controls.
    EXPECT_EQ(dlg.m_edtProductName.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

} // namespace
