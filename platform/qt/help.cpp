#include "platform/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/module.h"
#include "platform/qt/qtwindow.h"
#include "platform/seams.h"

std::string AfxGetHelpFilePath() {
    const QString path = QString::fromStdString(ExecutablePath());
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    const QString base = dot > 0 ? path.left(path.size() - (name.size() - dot)) : path;
    return (base + QStringLiteral(".html")).toStdString();
}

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
