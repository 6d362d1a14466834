// CDialog on the system's dialog manager: the template is built in memory from the program's
// table, and DialogBoxIndirectParam runs the modal loop, in which IsDialogMessage gives Tab,
// Enter, Esc and the mnemonics their meaning.
#include "platform/win32/winsdk.h"

#include "platform/dialog.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/resources.h"
#include "platform/win32/dialogtemplate.h"
#include "platform/win32/window.h"
#include "platform/winapp.h"

namespace {
std::vector<CDialog*> g_modalDialogs; // innermost last
std::function<void(CDialog&)> g_shownHook;
std::set<HWND> g_shownOnce;

bool IsDown(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

// F1 without Shift, Ctrl or Alt in a dialog raises the framework's help command, sent to the main
// window (or, without one, to the innermost dialog). The dialog manager's loop hands every message
// to this filter before IsDialogMessage looks at it.
LRESULT CALLBACK FilterDialogMessage(int nCode, WPARAM wParam, LPARAM lParam) {
    const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
    if (nCode == MSGF_DIALOGBOX && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 &&
        !IsDown(VK_SHIFT) && !IsDown(VK_CONTROL) && !IsDown(VK_MENU)) {
        CWnd* pTarget = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
        if (!pTarget || !pTarget->m_hWnd)
            pTarget = AfxGetActiveDialog();
        if (pTarget && pTarget->m_hWnd) {
            pTarget->SendMessage(WM_COMMAND, ID_HELP, 0);
            return TRUE;
        }
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void InstallHelpKey() {
    static const HHOOK hHook =
        SetWindowsHookExA(WH_MSGFILTER, &FilterDialogMessage, nullptr, GetCurrentThreadId());
    (void)hHook;
}

// The dialog procedure: everything but WM_INITDIALOG has passed through the wrapper's message
// map already (the window is subclassed), so the dialog manager's default processing follows.
INT_PTR CALLBACK AfxDlgProc(HWND hDlg, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (nMessage != WM_INITDIALOG)
        return FALSE;
    auto* pDialog = reinterpret_cast<CDialog*>(lParam);
    if (!pDialog || CWnd::FromHandlePermanent(hDlg))
        return FALSE;
    pDialog->SubclassWindow(hDlg);
    const BOOL bFocusFirstTabStop = BOOL(pDialog->WindowProc(WM_INITDIALOG, wParam, lParam));
    if (pDialog->ContinueModal() && !AfxIsQuitPosted())
        AfxCentreWindow(hDlg);
    return bFocusFirstTabStop;
}
} // namespace

void AfxCentreWindow(HWND hWnd) {
    RECT area;
    HWND hOwner = GetWindow(hWnd, GW_OWNER);
    if (hOwner && IsWindowVisible(hOwner))
        GetWindowRect(hOwner, &area);
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame;
    GetWindowRect(hWnd, &frame);
    const long cx = frame.right - frame.left;
    const long cy = frame.bottom - frame.top;
    const long x = area.left + (area.right - area.left - cx) / 2;
    const long y = area.top + (area.bottom - area.top - cy) / 2;
    SetWindowPos(hWnd, nullptr, int(x), int(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void AfxSetDialogShownHook(std::function<void(CDialog&)> hook) {
    g_shownHook = std::move(hook);
}

CDialog* AfxGetActiveDialog() {
    return g_modalDialogs.empty() ? nullptr : g_modalDialogs.back();
}

BOOL AfxIsQuitPosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

int AfxGetQuitCode() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) ? int(msg.wParam) : 0;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd)
        return; // bound by an earlier exchange
    HWND hControl = GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    if (!hControl || !rControl.SubclassWindow(hControl)) {
        std::fprintf(stderr, "DDX_Control: the dialog has no free control with identifier %d\n",
                     nIDC);
        pDX->m_bFailed = TRUE;
    }
}

const AFX_MSGMAP_ENTRY CDialog::messageEntries[] = {
    MessageEntry<&CDialog::OnInitDialog>(WM_INITDIALOG),
    CommandEntry<&CDialog::OnOK>(IDOK),
    CommandEntry<&CDialog::OnCancel>(IDCANCEL),
};
const AFX_MSGMAP CDialog::messageMap = {&CCmdTarget::messageMap, messageEntries};

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    const DLGTEMPLATE* pTemplate = AfxFindDialogTemplate(m_nIDTemplate);
    if (!pTemplate || AfxIsQuitPosted())
        return -1;

    // A dialog without a parent is owned by the application's main window, if that exists.
    CWnd* pOwnerWnd = m_pParentWnd;
    if (!pOwnerWnd && AfxGetApp() && AfxGetApp()->m_pMainWnd != this)
        pOwnerWnd = AfxGetApp()->m_pMainWnd;
    HWND hOwner = pOwnerWnd && IsWindow(pOwnerWnd->m_hWnd) ? pOwnerWnd->m_hWnd : nullptr;

    InstallHelpKey();
    const std::vector<WORD> bytes = AfxBuildDialogTemplate(*pTemplate);
    m_nModalResult = -1;
    m_bContinueModal = true;
    g_modalDialogs.push_back(this);
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                            reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), hOwner, &AfxDlgProc,
                            reinterpret_cast<LPARAM>(this));
    g_modalDialogs.pop_back();
    // A loop that ended without EndDialog was ended by a quit request (or never ran).
    const INT_PTR nResult = m_bContinueModal ? -1 : m_nModalResult;
    m_bContinueModal = false;
    return nResult;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bContinueModal = false;
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    switch (nMessage) {
    case WM_COMMAND: {
        // A command no window handles goes on to the application, as help does.
        LRESULT lResult = 0;
        if (CWinApp* pApp = AfxGetApp(); pApp && pApp->OnMsg(nMessage, wParam, lParam, &lResult))
            return lResult;
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    }
    case WM_SHOWWINDOW:
        if (wParam && g_shownOnce.insert(m_hWnd).second) {
            // The test seam runs once the modal loop has taken over the shown window.
            HWND hDlg = m_hWnd;
            AfxCallFromLoop([this, hDlg] {
                if (m_hWnd == hDlg && ContinueModal())
                    if (const auto hook = g_shownHook) // a copy: the hook may replace itself
                        hook(*this);
            });
        }
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    case WM_NCDESTROY:
        g_shownOnce.erase(m_hWnd);
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    default:
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    }
}
