#include "platform/help.h"

#include "platform/dialog.h"
#include "platform/messagebox.h"
#include "platform/winapp.h"

void CWinApp::OnHelp() {
    // The topic is the active dialog's: the innermost one running.
    CDialog* dialog = AfxGetActiveDialog();
    if (!dialog)
        return;
    const DWORD context = HID_BASE_RESOURCE + dialog->GetTemplateID();
    if (!WinHelpA(dialog->m_hWnd, AfxGetHelpFilePath().c_str(), HELP_CONTEXT, context)) {
        MessageBoxA(dialog->m_hWnd, "Failed to launch help.", m_pszAppName, MB_OK);
    }
}
