#include "platform/help.h"

#include "platform/dialog.h"
#include "platform/messagebox.h"
#include "platform/module.h"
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

std::string AfxGetHelpFilePath() {
    const std::string path = ExecutablePath();
    const std::size_t name = path.find_last_of(kNativeSeparators) + 1; // 0 when there is no folder
    const std::size_t dot = path.rfind('.');
    return (dot != std::string::npos && dot > name ? path.substr(0, dot) : path) + ".html";
}
