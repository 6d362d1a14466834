#include "platform/winapp.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "platform/loader.h"
#include "platform/messagebox.h"

namespace {
std::string g_strAppName;
} // namespace

int AfxWinMain() {
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return 1;
    if (!pApp->m_pszAppName) {
        // The framework's default name: the executable's.
        g_strAppName =
            QFileInfo(QString::fromStdString(AfxGetCommandName())).fileName().toStdString();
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
