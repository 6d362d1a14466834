#include "platform/dialog.h"

#include <cstdio>

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd)
        return; // bound by an earlier exchange
    HWND control = GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    if (!control || !rControl.SubclassWindow(control)) {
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

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL) {
    CDataExchange dx(this);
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
