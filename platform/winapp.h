// CWinApp and CCommandLineInfo: the one application object and the walk over the command line.
#pragma once

#include "platform/cmdtarget.h"
#include "platform/cstring.h"

class CWnd;

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing };

    virtual ~CCommandLineInfo() = default;
    // Called once per argument: its text without a leading '/' or '-', whether it had one, and
    // whether it is the last argument. The base records nothing: no argument has a meaning of
    // the framework's own here.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
};

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The process's exit status: the code of a posted quit request, else 0.
    virtual int ExitInstance();

    // Hands each argument after the program's name to rCmdInfo.ParseParam, in order.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // The look of controls is Qt's own here; kept for the start-up sequence, it does nothing.
    BOOL Enable3dControlsStatic() { return TRUE; }

    // Shows the help topic of the active dialog (ID_HELP).
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    LPCSTR m_pszAppName;
};

// The one application object, or null before it is constructed.
CWinApp* AfxGetApp();
// The module whose resources LoadIconA and LoadStringA read: the executable's on Windows; on the
// Qt backend null, as the program has only its own resources there.
HINSTANCE AfxGetResourceHandle();
// Dialogs here hold no embedded controls of another component model; kept for the start-up
// sequence, it does nothing.
inline void AfxEnableControlContainer() {}

// The arguments ParseCommandLine walks: the process's own, stored by the entry point.
void AfxSetCommandLine(int argc, const char* const* argv);
// The first of them: the name the program was started by; "" before AfxSetCommandLine.
LPCSTR AfxGetCommandName();

// The process's work once the Qt application exists: bind the imported libraries, run
// InitInstance, and give the exit status.
int AfxWinMain();
