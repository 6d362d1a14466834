// CDialog on the system's dialog manager: the template is built in memory from the program's
// table, and DialogBoxIndirectParam runs the modal loop, in which IsDialogMessage gives Tab,
// Enter, Esc and the mnemonics their meaning.
#include "platform/win32/winsdk.h"

#include "platform/dialog.h"

#include <set>
#include <vector>

#include "platform/resources.h"
#include "platform/seams.h"
#include "platform/win32/dialogtemplate.h"
#include "platform/win32/window.h"
#include "platform/winapp.h"

namespace {
std::vector<CDialog*> modalDialogs; // innermost last
std::set<HWND> shownOnce;           // dialogs whose first showing the test hook has seen

bool IsDown(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

// F1 without Shift, Ctrl or Alt in a dialog raises the framework's help command, sent to the main
// window (or, without one, to the innermost dialog). The dialog manager's loop hands every message
// to this filter before IsDialogMessage looks at it.
LRESULT CALLBACK FilterDialogMessage(int nCode, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (nCode == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F1 &&
        !IsDown(VK_SHIFT) && !IsDown(VK_CONTROL) && !IsDown(VK_MENU)) {
        CWnd* target = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
        if (!target || !target->m_hWnd)
            target = AfxGetActiveDialog();
        if (target && target->m_hWnd) {
            target->SendMessage(WM_COMMAND, ID_HELP, 0);
            return TRUE;
        }
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void InstallHelpKey() {
    static const HHOOK hook =
        SetWindowsHookExA(WH_MSGFILTER, &FilterDialogMessage, nullptr, GetCurrentThreadId());
    (void)hook;
}

// The dialog procedure: everything but WM_INITDIALOG has passed through the wrapper's message
// map already (the window is subclassed), so the dialog manager's default processing follows.
INT_PTR CALLBACK AfxDlgProc(HWND hDlg, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (nMessage != WM_INITDIALOG)
        return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog || CWnd::FromHandlePermanent(hDlg))
        return FALSE;
    dialog->SubclassWindow(hDlg);
    const BOOL focusFirstTabStop = BOOL(dialog->WindowProc(WM_INITDIALOG, wParam, lParam));
    if (dialog->ContinueModal() && !AfxIsQuitPosted())
        AfxCentreWindow(hDlg);
    return focusFirstTabStop;
}
} // namespace

void AfxCentreWindow(HWND hWnd) {
    RECT area;
    HWND owner = GetWindow(hWnd, GW_OWNER);
    if (owner && IsWindowVisible(owner))
        GetWindowRect(owner, &area);
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame;
    GetWindowRect(hWnd, &frame);
    const long width = frame.right - frame.left;
    const long height = frame.bottom - frame.top;
    const long x = area.left + (area.right - area.left - width) / 2;
    const long y = area.top + (area.bottom - area.top - height) / 2;
    SetWindowPos(hWnd, nullptr, int(x), int(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CDialog* AfxGetActiveDialog() {
    return modalDialogs.empty() ? nullptr : modalDialogs.back();
}

// The quit request is the system's WM_QUIT, which the dialog manager's loop leaves queued when
// it meets it.
BOOL AfxIsQuitPosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

int AfxGetQuitCode() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) ? int(msg.wParam) : 0;
}

INT_PTR CDialog::DoModal() {
    const DLGTEMPLATE* dlgTemplate = AfxFindDialogTemplate(m_nIDTemplate);
    if (!dlgTemplate || AfxIsQuitPosted())
        return -1;

    // A dialog without a parent is owned by the application's main window, if that exists.
    CWnd* ownerWnd = m_pParentWnd;
    if (!ownerWnd && AfxGetApp() && AfxGetApp()->m_pMainWnd != this)
        ownerWnd = AfxGetApp()->m_pMainWnd;
    HWND owner = ownerWnd && IsWindow(ownerWnd->m_hWnd) ? ownerWnd->m_hWnd : nullptr;

    InstallHelpKey();
    AfxWatchMessageBoxes();
    const std::vector<WORD> bytes = AfxBuildDialogTemplate(*dlgTemplate);
    m_nModalResult = -1;
    m_bContinueModal = true;
    modalDialogs.push_back(this);
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                            reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), owner, &AfxDlgProc,
                            reinterpret_cast<LPARAM>(this));
    modalDialogs.pop_back();
    // A loop that ended without EndDialog was ended by a quit request (or never ran).
    const INT_PTR result = m_bContinueModal ? -1 : m_nModalResult;
    m_bContinueModal = false;
    return result;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bContinueModal = false;
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    switch (nMessage) {
    case WM_COMMAND: {
        // A command no window handles goes on to the application, as help does.
        LRESULT result = 0;
        if (CWinApp* app = AfxGetApp(); app && app->OnMsg(nMessage, wParam, lParam, &result))
            return result;
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    }
    case WM_SHOWWINDOW:
        if (wParam && shownOnce.insert(m_hWnd).second) {
            // The test hook runs once the modal loop has taken over the shown window.
            HWND hDlg = m_hWnd;
            AfxCallFromLoop([this, hDlg] {
                if (m_hWnd == hDlg && ContinueModal())
                    if (const auto hook = AfxGetTestHooks().dialogShown) // a copy: see seams.h
                        hook(*this);
            });
        }
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    case WM_NCDESTROY:
        shownOnce.erase(m_hWnd);
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    default:
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    }
}
