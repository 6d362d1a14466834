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
QStringList FiltersOf(LPCSTR filter) {
    QStringList filters;
    for (LPCSTR p = filter; p && *p;) {
        const QString name = QString::fromUtf8(p);
        p += std::strlen(p) + 1;
        const QString pattern = QString::fromUtf8(p);
        p += *p ? std::strlen(p) + 1 : 0;
        filters << (name.contains('(') ? name : name + QStringLiteral(" (") + pattern + ')');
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
    QWidget* owner = AfxOwnerOf(m_pParentWnd);

    // On the heap and watched: an owner destroyed while the dialog runs takes the dialog along.
    QPointer<QFileDialog> watched = new QFileDialog(owner);
    QFileDialog& dialog = *watched;
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Only OFN_FILEMUSTEXIST would make a name that does not exist yet wrong, and it is not
    // offered: the dialog takes any name typed.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (const QStringList filters = FiltersOf(m_ofn.lpstrFilter); !filters.isEmpty())
        dialog.setNameFilters(filters);
    if (m_ofn.lpstrDefExt)
        dialog.setDefaultSuffix(QString::fromUtf8(m_ofn.lpstrDefExt));

    const QString seedText = QString::fromUtf8(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
    const QFileInfo seed(seedText);
    if (!seedText.isEmpty() && seed.isDir()) {
        dialog.setDirectory(seed.absoluteFilePath());
    } else if (!seedText.isEmpty()) {
        dialog.setDirectory(seed.absolutePath());
        dialog.selectFile(seed.fileName());
    }

    // A copy of the hook: it may replace itself while it runs.
    if (const auto hook = AfxGetTestHooks().fileDialog) {
        // Answered by the test once the dialog is on screen, as a user would answer it.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The hook by value: the timer fires inside exec(), after this block has ended.
        QTimer::singleShot(0, watched, [&, hook] {
            FileDialogRecord record{AfxHandle(owner),
                                    bool(m_bOpenFileDialog),
                                    dialog.directory().absolutePath().toStdString(),
                                    seed.isDir() ? std::string() : seed.fileName().toStdString(),
                                    {}};
            for (const QString& filter : dialog.nameFilters())
                record.filters.push_back(filter.toStdString());
            std::string chosen;
            if (hook(record, chosen)) {
                dialog.selectFile(QString::fromStdString(chosen));
                QMetaObject::invokeMethod(&dialog, "accept");
            } else {
                dialog.reject();
            }
        });
    }

    const bool accepted =
        watched->exec() == QDialog::Accepted && watched && !watched->selectedFiles().isEmpty();
    const QString chosen = accepted ? watched->selectedFiles().front() : QString();
    delete watched;
    if (!accepted)
        return IDCANCEL;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    m_strPathName = CString(path.toStdString());
    std::snprintf(m_ofn.lpstrFile, m_ofn.nMaxFile, "%s", m_strPathName.str().c_str());
    return IDOK;
}
