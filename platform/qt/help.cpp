#include "platform/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/seams.h"

BOOL WinHelpA(HWND, LPCSTR lpszHelp, UINT uCommand, UINT_PTR dwData) {
    const QString file = QString::fromUtf8(lpszHelp ? lpszHelp : "");
    if (!QFileInfo(file).isFile())
        return FALSE;
    QUrl url = QUrl::fromLocalFile(file);
    if (uCommand == HELP_CONTEXT)
        url.setFragment(QStringLiteral("0x%1").arg(qulonglong(dwData), 0, 16));
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    // A copy of the hook: it may replace itself while it runs.
    if (const auto hook = AfxGetTestHooks().helpViewer)
        return hook(address) ? TRUE : FALSE;
    return QDesktopServices::openUrl(url) ? TRUE : FALSE;
}
