#include "platform/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/module.h"
#include "platform/qt/qtwindow.h"
#include "platform/seams.h"

std::string AfxGetHelpFilePath() {
    const QString strPath = QString::fromStdString(ExecutablePath());
    const QString strName = QFileInfo(strPath).fileName();
    const qsizetype nDot = strName.lastIndexOf('.');
    const QString strBase =
        nDot > 0 ? strPath.left(strPath.size() - (strName.size() - nDot)) : strPath;
    return (strBase + QStringLiteral(".html")).toStdString();
}

BOOL WinHelpA(HWND, LPCSTR lpszHelp, UINT uCommand, UINT_PTR dwData) {
    const QString strFile = QString::fromUtf8(lpszHelp ? lpszHelp : "");
    if (!QFileInfo(strFile).isFile())
        return FALSE;
    QUrl url = QUrl::fromLocalFile(strFile);
    if (uCommand == HELP_CONTEXT)
        url.setFragment(QStringLiteral("0x%1").arg(qulonglong(dwData), 0, 16));
    const std::string strUrl = url.toString(QUrl::FullyEncoded).toStdString();
    if (const auto hook =
            AfxGetTestHooks().helpViewer) // a copy: the hook may replace itself while it runs
        return hook(strUrl) ? TRUE : FALSE;
    return QDesktopServices::openUrl(url) ? TRUE : FALSE;
}
