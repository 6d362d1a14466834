#include "platform/winapp.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "platform/loader.h"
#include "platform/messagebox.h"

namespace {
std::string defaultAppName;
} // namespace

HINSTANCE AfxGetResourceHandle() {
    return nullptr; // the program has only its own resources here
}

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (!app->m_pszAppName) {
        // The framework's default name: the executable's.
        defaultAppName =
            QFileInfo(QString::fromStdString(AfxGetCommandName())).fileName().toStdString();
        app->m_pszAppName = defaultAppName.c_str();
    }

    std::string error;
    if (!AfxLoadImports(error)) {
        std::fprintf(stderr, "%s: %s\n", app->m_pszAppName, error.c_str());
        // On the offscreen platform nobody could see or dismiss the box: standard error is all.
        if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
            return 1;
        MessageBoxA(nullptr, error.c_str(), app->m_pszAppName, MB_OK | MB_ICONERROR);
        return 1;
    }

    // No message loop of the program's own: everything runs inside InitInstance, whatever it
    // returns.
    app->InitInstance();
    return app->ExitInstance();
}
