#include "platform/help.h"

#include "platform/dialog.h"
#include "platform/messagebox.h"
#include "platform/winapp.h"

void CWinApp::OnHelp() {
    // The topic is the active dialog's: the innermost one running.
    CDialog* pDialog = AfxGetActiveDialog();
    if (!pDialog)
        return;
    const DWORD dwContext = HID_BASE_RESOURCE + pDialog->GetTemplateID();
    if (!WinHelpA(pDialog->m_hWnd, AfxGetHelpFilePath().c_str(), HELP_CONTEXT, dwContext)) {
        MessageBoxA(pDialog->m_hWnd, "Failed to launch help.", m_pszAppName, MB_OK);
    }
}
