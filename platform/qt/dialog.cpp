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
    bool posted = false;
    int exitCode = 0;
};
QuitRequest quitRequest;
std::vector<QEventLoop*> modalLoops; // innermost last
std::vector<CDialog*> modalDialogs;  // likewise
} // namespace

void PostQuitMessage(int nExitCode) {
    quitRequest = {true, nExitCode};
    // Like a posted message, it takes effect when a loop next looks at its queue.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            for (QEventLoop* running : modalLoops)
                running->exit(-1);
        },
        Qt::QueuedConnection);
}

CDialog* AfxGetActiveDialog() {
    return modalDialogs.empty() ? nullptr : modalDialogs.back();
}

BOOL AfxIsQuitPosted() {
    return quitRequest.posted;
}
int AfxGetQuitCode() {
    return quitRequest.exitCode;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    DialogWindow* window = AfxDialogWindowOf(hDlg);
    return window ? AfxHandle(window->Item(nIDDlgItem)) : nullptr;
}

INT_PTR CDialog::DoModal() {
    const DLGTEMPLATE* dlgTemplate = AfxFindDialogTemplate(m_nIDTemplate);
    if (!dlgTemplate || AfxIsQuitPosted())
        return -1;

    // A dialog without a parent is owned by the application's main window, if that is shown.
    QPointer<QWidget> owner = AfxOwnerOf(m_pParentWnd, this);
    const ActiveWindowNote before(owner);

    // Watched: an owner destroyed while the dialog runs takes the window along.
    QPointer<DialogWindow> window = new DialogWindow(*this, *dlgTemplate, owner);
    SubclassWindow(AfxHandle(window));
    m_nModalResult = -1;
    m_bContinueModal = true;

    const BOOL focusFirstTabStop = BOOL(SendMessage(WM_INITDIALOG, 0, 0));
    if (m_bContinueModal && !AfxIsQuitPosted()) {
        window->CentreWindow();
        QEventLoop loop;
        m_pModalLoop = &loop;
        modalLoops.push_back(&loop);
        modalDialogs.push_back(this);
        // Shown once the loop has dealt with what is already queued, so a quit request posted
        // before the loop started ends it before the window appears.
        QTimer::singleShot(0, window, [&] {
            if (!m_bContinueModal || AfxIsQuitPosted())
                return;
            window->ShowFirstTime(focusFirstTabStop);
            // A copy: the hook may replace itself while it runs.
            if (const auto hook = AfxGetTestHooks().dialogShown)
                hook(*this);
        });
        loop.exec(QEventLoop::DialogExec);
        modalLoops.pop_back();
        modalDialogs.pop_back();
        m_pModalLoop = nullptr;
    }
    const INT_PTR result = AfxIsQuitPosted() ? -1 : m_nModalResult;

    delete window; // the wrappers let go of the destroyed controls
    before.Restore();
    return result;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bContinueModal = false;
    if (m_pModalLoop)
        static_cast<QEventLoop*>(m_pModalLoop)->exit(nResult);
}

LRESULT CDialog::DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    switch (nMessage) {
    case WM_SYSCOMMAND: {
        DialogWindow* window = AfxDialogWindowOf(m_hWnd);
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            return SendMessage(WM_CLOSE, 0, 0);
        case SC_MOVE:
            if (window)
                window->BeginKeyboardMove();
            return 0;
        case SC_MINIMIZE:
            if (window)
                window->showMinimized();
            return 0;
        default:
            return 0;
        }
    }
    case WM_CLOSE:
        // A dialog's close box means Cancel.
        return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    case WM_SETICON:
        if (DialogWindow* window = AfxDialogWindowOf(m_hWnd))
            window->setWindowIcon(AfxIconOf(reinterpret_cast<HICON>(lParam)));
        return 0;
    case WM_COMMAND: {
        // A command no window handles goes on to the application, as help does.
        LRESULT result = 0;
        if (CWinApp* app = AfxGetApp(); app && app->OnMsg(nMessage, wParam, lParam, &result))
            return result;
        return 0;
    }
    default:
        return CWnd::DefWindowProc(nMessage, wParam, lParam);
    }
}
