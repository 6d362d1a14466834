#include "platform/win32/winsdk.h"

#include "platform/winapp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/loader.h"
#include "platform/module.h"

namespace {
CWinApp* g_pApp = nullptr;
std::vector<std::string> g_args;
std::string g_strAppName;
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

HINSTANCE AfxGetResourceHandle() {
    return GetModuleHandleA(nullptr);
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    // The dialog manager's loop leaves a quit request it met in the queue, as the system's
    // loops do; its code is the process's status.
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        return int(msg.wParam);
    return 0;
}

void AfxSetCommandLine(int argc, const char* const* argv) {
    g_args.assign(argv, argv + argc);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (size_t i = 1; i < g_args.size(); ++i) {
        const std::string& arg = g_args[i];
        const BOOL bFlag = !arg.empty() && (arg[0] == '/' || arg[0] == '-');
        const char* pszParam = arg.c_str() + (bFlag ? 1 : 0);
        rCmdInfo.ParseParam(pszParam, bFlag, i + 1 == g_args.size());
    }
}

int AfxWinMain() {
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return 1;
    if (!pApp->m_pszAppName) {
        // The framework's default name: the executable's file name.
        const std::string strPath = ExecutablePath();
        g_strAppName = strPath.substr(strPath.find_last_of("\\/") + 1);
        pApp->m_pszAppName = g_strAppName.c_str();
    }

    std::string strError;
    if (!AfxLoadImports(strError)) {
        std::fprintf(stderr, "%s: %s\n", pApp->m_pszAppName, strError.c_str());
        MessageBoxA(nullptr, strError.c_str(), pApp->m_pszAppName, MB_OK | MB_ICONERROR);
        return 1;
    }

    // No message loop of the program's own: everything runs inside InitInstance, whatever it
    // returns.
    pApp->InitInstance();
    return pApp->ExitInstance();
}
