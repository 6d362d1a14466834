#include "platform/winapp.h"

#include <string>
#include <vector>

#include "platform/dialog.h"

namespace {
CWinApp* currentApp = nullptr;
std::vector<std::string> arguments;
} // namespace

void CCommandLineInfo::ParseParam(LPCSTR, BOOL, BOOL) {}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) {
    currentApp = this;
}

CWinApp::~CWinApp() {
    if (currentApp == this)
        currentApp = nullptr;
}

CWinApp* AfxGetApp() {
    return currentApp;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return AfxIsQuitPosted() ? AfxGetQuitCode() : 0;
}

void AfxSetCommandLine(int argc, const char* const* argv) {
    arguments.assign(argv, argv + argc);
}

LPCSTR AfxGetCommandName() {
    return arguments.empty() ? "" : arguments[0].c_str();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const BOOL flag = !arg.empty() && (arg[0] == '/' || arg[0] == '-');
        const char* param = arg.c_str() + (flag ? 1 : 0);
        rCmdInfo.ParseParam(param, flag, i + 1 == arguments.size());
    }
}
