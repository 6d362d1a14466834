#include "platform/dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "platform/qt/dialogwindow.h"
#include "platform/qt/qtwindow.h"
#include "platform/seams.h"
#include "platform/winapp.h"

namespace {
struct QuitRequest {
    bool bPosted = false;
    int nExitCode = 0;
};
QuitRequest g_quit;
std::vector<QEventLoop*> g_modalLoops; // innermost last
std::vector<CDialog*> g_modalDialogs;  // likewise
} // namespace

void PostQuitMessage(int nExitCode) {
    g_quit = {true, nExitCode};
    // Like a posted message, it takes effect when a loop next looks at its queue.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            for (QEventLoop* pLoop : g_modalLoops)
                pLoop->exit(-1);
        },
        Qt::QueuedConnection);
}

CDialog* AfxGetActiveDialog() {
    return g_modalDialogs.empty() ? nullptr : g_modalDialogs.back();
}

BOOL AfxIsQuitPosted() {
    return g_quit.bPosted;
}
int AfxGetQuitCode() {
    return g_quit.nExitCode;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    DialogWindow* pWindow = AfxDialogWindowOf(hDlg);
    return pWindow ? AfxHandle(pWindow->Item(nIDDlgItem)) : nullptr;
}

INT_PTR CDialog::DoModal() {
    const DLGTEMPLATE* pTemplate = AfxFindDialogTemplate(m_nIDTemplate);
    if (!pTemplate || AfxIsQuitPosted())
        return -1;

    // A dialog without a parent is owned by the application's main window, if that is shown.
    QPointer<QWidget> pOwner = AfxOwnerOf(m_pParentWnd, this);
    const ActiveWindowNote before(pOwner);

    // Watched: an owner destroyed while the dialog runs takes the window along.
    QPointer<DialogWindow> pWindow = new DialogWindow(*this, *pTemplate, pOwner);
    SubclassWindow(AfxHandle(pWindow));
    m_nModalResult = -1;
    m_bContinueModal = true;

    const BOOL bFocusFirstTabStop = BOOL(SendMessage(WM_INITDIALOG, 0, 0));
    if (m_bContinueModal && !AfxIsQuitPosted()) {
        pWindow->CentreWindow();
        QEventLoop loop;
        m_pModalLoop = &loop;
        g_modalLoops.push_back(&loop);
        g_modalDialogs.push_back(this);
        // Shown once the loop has dealt with what is already queued, so a quit request posted
        // before the loop started ends it before the window appears.
        QTimer::singleShot(0, pWindow, [&] {
            if (!m_bContinueModal || AfxIsQuitPosted())
                return;
            pWindow->ShowFirstTime(bFocusFirstTabStop);
            // A copy: the hook may replace itself while it runs.
            if (const auto hook = AfxGetTestHooks().dialogShown)
                hook(*this);
        });
        loop.exec(QEventLoop::DialogExec);
        g_modalLoops.pop_back();
        g_modalDialogs.pop_back();
        m_pModalLoop = nullptr;
    }
    const INT_PTR nResult = AfxIsQuitPosted() ? -1 : m_nModalResult;

    delete pWindow; // the wrappers let go of the destroyed controls
    before.Restore();
    return nResult;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bContinueModal = false;
    if (m_pModalLoop)
        static_cast<QEventLoop*>(m_pModalLoop)->exit(nResult);
}

LRESULT CDialog::DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    switch (nMessage) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            return SendMessage(WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        // A dialog's close box means Cancel.
        return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    case WM_SETICON:
        if (DialogWindow* pWindow = AfxDialogWindowOf(m_hWnd))
            pWindow->setWindowIcon(AfxIconOf(reinterpret_cast<HICON>(lParam)));
        return 0;
    case WM_COMMAND: {
        // A command no window handles goes on to the application, as help does.
        LRESULT lResult = 0;
        if (CWinApp* pApp = AfxGetApp(); pApp && pApp->OnMsg(nMessage, wParam, lParam, &lResult))
            return lResult;
        return 0;
    }
    default:
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    }
}
