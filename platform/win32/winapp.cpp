#include "platform/win32/winsdk.h"

#include "platform/winapp.h"

#include <cstdio>
#include <string>

#include "platform/loader.h"
#include "platform/module.h"

namespace {
std::string defaultAppName;
} // namespace

HINSTANCE AfxGetResourceHandle() {
    return GetModuleHandleA(nullptr);
}

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (!app->m_pszAppName) {
        // The framework's default name: the executable's file name.
        const std::string path = ExecutablePath();
        defaultAppName = path.substr(path.find_last_of("\\/") + 1);
        app->m_pszAppName = defaultAppName.c_str();
    }

    std::string error;
    if (!AfxLoadImports(error)) {
        std::fprintf(stderr, "%s: %s\n", app->m_pszAppName, error.c_str());
        MessageBoxA(nullptr, error.c_str(), app->m_pszAppName, MB_OK | MB_ICONERROR);
        return 1;
    }

    // No message loop of the program's own: everything runs inside InitInstance, whatever it
    // returns.
    app->InitInstance();
    return app->ExitInstance();
}
