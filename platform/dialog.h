// CDialog: a modal dialog built from a dialog template - its modal run, its end, the data
// exchange that binds wrappers to its controls, and its message map.
#pragma once

#include "platform/wnd.h"

// The one exchange the program makes is DDX_Control, which binds the same way in both directions,
// so the exchange does not carry one.
class CDataExchange {
public:
    explicit CDataExchange(CWnd* pDlgWnd) : m_pDlgWnd(pDlgWnd) {}

    CWnd* m_pDlgWnd;
    BOOL m_bFailed = FALSE; // set when a binding was refused
};

#ifndef _WIN32 // on Windows: the system's own
// The dialog's control with that identifier, or null.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
#endif

// Attaches rControl to the dialog's control nIDC, the first time only. An identifier that the
// dialog does not have is refused: the wrapper stays unattached, the exchange is marked failed
// and the programming error is written to standard error.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Creates the window hidden from the template, runs OnInitDialog, centres the window (on the
    // screen's work area, or over its owner) and shows it once its modal loop first has nothing
    // to do; returns the result given to EndDialog, or -1 when a quit request (PostQuitMessage)
    // ended the loop or the window could not be created. A quit request posted before the loop
    // starts ends it before the window is ever shown.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    // TRUE while the modal loop is to go on: from DoModal's start until EndDialog.
    BOOL ContinueModal() const { return m_bContinueModal; }

    virtual BOOL OnInitDialog();
    // Runs DoDataExchange (in either direction: see CDataExchange); FALSE when a binding was
    // refused.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    UINT GetTemplateID() const { return m_nIDTemplate; }

protected:
    virtual void OnOK();     // data exchange in the saving direction, then EndDialog(IDOK)
    virtual void OnCancel(); // EndDialog(IDCANCEL)
    virtual void DoDataExchange(CDataExchange* pDX);

    LRESULT DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) override;

    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
    static const AFX_MSGMAP messageMap;

private:
    static const AFX_MSGMAP_ENTRY messageEntries[];

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    int m_nModalResult = -1;
    bool m_bContinueModal = false;
    void* m_pModalLoop = nullptr; // the running modal loop, while there is one
};

#ifndef _WIN32 // on Windows: the system's own, with the same effect
// Ends the innermost running modal loop (and each one it returns to) with -1, as the window
// system's quit message does; CWinApp::ExitInstance gives nExitCode as the process's status.
void PostQuitMessage(int nExitCode);
#endif
// The innermost dialog whose modal loop is running, or null.
CDialog* AfxGetActiveDialog();
BOOL AfxIsQuitPosted();
int AfxGetQuitCode();
