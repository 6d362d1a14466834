#include "platform/winapp.h"

#include <string>
#include <vector>

#include "platform/dialog.h"

namespace {
CWinApp* g_pApp = nullptr;
std::vector<std::string> g_args;
} // namespace

void CCommandLineInfo::ParseParam(LPCSTR, BOOL, BOOL) {}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) {
    g_pApp = this;
}

CWinApp::~CWinApp() {
    if (g_pApp == this)
        g_pApp = nullptr;
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return AfxIsQuitPosted() ? AfxGetQuitCode() : 0;
}

void AfxSetCommandLine(int argc, const char* const* argv) {
    g_args.assign(argv, argv + argc);
}

LPCSTR AfxGetCommandName() {
    return g_args.empty() ? "" : g_args[0].c_str();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (size_t i = 1; i < g_args.size(); ++i) {
        const std::string& arg = g_args[i];
        const BOOL bFlag = !arg.empty() && (arg[0] == '/' || arg[0] == '-');
        const char* pszParam = arg.c_str() + (bFlag ? 1 : 0);
        rCmdInfo.ParseParam(pszParam, bFlag, i + 1 == g_args.size());
    }
}
