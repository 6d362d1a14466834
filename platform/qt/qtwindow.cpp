#include "platform/qt/qtwindow.h"

#include <QApplication>

#include "platform/winapp.h"
#include "platform/wnd.h"

QWidget* AfxOwnerOf(CWnd* parent, const CWnd* opening) {
    CWnd* owner = parent;
    if (!owner && AfxGetApp() && AfxGetApp()->m_pMainWnd != opening)
        owner = AfxGetApp()->m_pMainWnd;
    return owner && AfxIsWindow(owner->m_hWnd) ? AfxWidget(owner->m_hWnd) : nullptr;
}

ActiveWindowNote::ActiveWindowNote(QWidget* owner)
    : window_(owner ? owner : QApplication::activeWindow()) {
    if (!window_)
        return;
    QWidget* current = QApplication::focusWidget();
    focus_ = current && current->window() == window_ ? current : window_->focusWidget();
}

void ActiveWindowNote::Restore() const {
    if (!window_)
        return;
    window_->activateWindow();
    if (focus_)
        focus_->setFocus(Qt::ActiveWindowFocusReason);
}
