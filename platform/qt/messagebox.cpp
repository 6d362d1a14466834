#include "platform/messagebox.h"

#include "platform/qt/qtwindow.h"
#include "platform/seams.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {
// Room for a title bar's icon and buttons beside the caption's text.
constexpr int kTitleBarAllowance = 120;

constexpr UINT MB_ICONMASK = 0x000000F0;

} // namespace

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    const MessageBoxRecord record{hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "Error",
                                  uType};

    QWidget* owner = hWnd ? AfxWidget(hWnd)->window() : nullptr;
    const ActiveWindowNote before(owner);

    // On the heap and watched: the owner may be destroyed while the box runs, and the box with it.
    QPointer<QMessageBox> box = new QMessageBox(owner);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(QString::fromStdString(record.caption));
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(record.text));
    box->setIcon((uType & MB_ICONMASK) == MB_ICONERROR ? QMessageBox::Critical
                                                       : QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    // A window manager shortens a caption that the box is too narrow for ("Sele... load"); the
    // system's own boxes grow to show the whole caption, and so does this one.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int captionWidth =
            box->fontMetrics().horizontalAdvance(box->windowTitle()) + kTitleBarAllowance;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }

    // Runs once the modal loop has started, the box shown. Without a window manager nothing
    // activates a new window, so the box asks for it itself.
    QTimer::singleShot(0, box, [box, hook = AfxGetTestHooks().messageBox, &record] {
        box->activateWindow();
        if (!hook)
            return;
        hook(record);
        if (box && box->isVisible())
            box->button(QMessageBox::Ok)->click();
    });
    box->exec();
    delete box;

    before.Restore();
    return IDOK;
}
