#include "ui/AboutDlg.h"

#include "res/resource.h"

// No entries of its own: OK, Enter, Esc and the close button are the dialog's defaults.
const AFX_MSGMAP CAboutDlg::messageMap = {&CDialog::messageMap, {}};

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}
