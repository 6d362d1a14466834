#include "platform/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cstring>

#include "platform/qt/qtwindow.h"
#include "platform/seams.h"

namespace {
// "Bitmap Files (*.bmp)\0*.bmp\0\0" becomes "Bitmap Files (*.bmp)", with Qt reading the
// patterns from the parentheses; a name without them gets the pattern appended.
QStringList FiltersOf(LPCSTR pszFilter) {
    QStringList filters;
    for (LPCSTR p = pszFilter; p && *p;) {
        const QString strName = QString::fromUtf8(p);
        p += std::strlen(p) + 1;
        const QString strPattern = QString::fromUtf8(p);
        p += *p ? std::strlen(p) + 1 : 0;
        filters << (strName.contains('(') ? strName
                                          : strName + QStringLiteral(" (") + strPattern + ')');
    }
    return filters;
}
} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd), m_szFileName{} {
    if (lpszFileName)
        std::snprintf(m_szFileName, sizeof m_szFileName, "%s", lpszFileName);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrDefExt = lpszDefExt;
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFilter = lpszFilter;
}

INT_PTR CFileDialog::DoModal() {
    QWidget* pOwner = AfxOwnerOf(m_pParentWnd);

    // On the heap and watched: an owner destroyed while the dialog runs takes the dialog along.
    QPointer<QFileDialog> pDialog = new QFileDialog(pOwner);
    QFileDialog& dialog = *pDialog;
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (const QStringList filters = FiltersOf(m_ofn.lpstrFilter); !filters.isEmpty())
        dialog.setNameFilters(filters);
    if (m_ofn.lpstrDefExt)
        dialog.setDefaultSuffix(QString::fromUtf8(m_ofn.lpstrDefExt));

    const QString strSeed = QString::fromUtf8(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
    const QFileInfo seed(strSeed);
    if (!strSeed.isEmpty() && seed.isDir()) {
        dialog.setDirectory(seed.absoluteFilePath());
    } else if (!strSeed.isEmpty()) {
        dialog.setDirectory(seed.absolutePath());
        dialog.selectFile(seed.fileName());
    }

    if (const auto hook =
            AfxGetTestHooks().fileDialog) { // a copy: the hook may replace itself while it runs
        // Answered by the test once the dialog is on screen, as a user would answer it.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QTimer::singleShot(0, pDialog, [&] {
            FileDialogRecord record{AfxHandle(pOwner),
                                    bool(m_bOpenFileDialog),
                                    dialog.directory().absolutePath().toStdString(),
                                    seed.isDir() ? std::string() : seed.fileName().toStdString(),
                                    {}};
            for (const QString& filter : dialog.nameFilters())
                record.filters.push_back(filter.toStdString());
            std::string strChosen;
            if (hook(record, strChosen)) {
                dialog.selectFile(QString::fromStdString(strChosen));
                QMetaObject::invokeMethod(&dialog, "accept");
            } else {
                dialog.reject();
            }
        });
    }

    const bool bAccepted =
        pDialog->exec() == QDialog::Accepted && pDialog && !pDialog->selectedFiles().isEmpty();
    const QString strChosen = bAccepted ? pDialog->selectedFiles().front() : QString();
    delete pDialog;
    if (!bAccepted)
        return IDCANCEL;
    const QString strPath = QFileInfo(strChosen).absoluteFilePath();
    m_strPathName = CString(strPath.toStdString());
    std::snprintf(m_ofn.lpstrFile, m_ofn.nMaxFile, "%s", m_strPathName.str().c_str());
    return IDOK;
}
