#include "platform/winapp.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/loader.h"
#include "platform/messagebox.h"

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
    return nullptr;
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
        // The framework's default name: the executable's.
        g_strAppName = QFileInfo(QString::fromStdString(g_args.empty() ? std::string() : g_args[0]))
                           .fileName()
                           .toStdString();
        pApp->m_pszAppName = g_strAppName.c_str();
    }

    std::string strError;
    if (!AfxLoadImports(strError)) {
        std::fprintf(stderr, "%s: %s\n", pApp->m_pszAppName, strError.c_str());
        // On the offscreen platform nobody could see or dismiss the box: standard error is all.
        if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
            return 1;
        MessageBoxA(nullptr, strError.c_str(), pApp->m_pszAppName, MB_OK | MB_ICONERROR);
        return 1;
    }

    // No message loop of the program's own: everything runs inside InitInstance, whatever it
    // returns.
    pApp->InitInstance();
    return pApp->ExitInstance();
}
