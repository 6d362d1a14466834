#include "app/PatchDriverApp.h"

#include "app/PatchDriverCmdLine.h"
#include "ui/PatchDriverDlg.h"

CPatchDriverApp theApp;

const AFX_MSGMAP_ENTRY CPatchDriverApp::messageEntries[] = {
    CommandEntry<&CWinApp::OnHelp>(ID_HELP),
};
const AFX_MSGMAP CPatchDriverApp::messageMap = {&CWinApp::messageMap, messageEntries};

CPatchDriverApp::CPatchDriverApp() : CWinApp(nullptr) {}

BOOL CPatchDriverApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControlsStatic();
    {
        CPatchDriverDlg dlg;
        m_pMainWnd = &dlg;
        CPatchDriverCmdLine cmdInfo;
        ParseCommandLine(cmdInfo);
        dlg.DoModal(); // every way the dialog ends leads to the same next step
    }
    m_pMainWnd = nullptr;
    return FALSE;
}
