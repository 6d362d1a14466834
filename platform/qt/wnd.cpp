#include "platform/wnd.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <cstring>

#include "platform/qt/dialogitems.h"
#include "platform/qt/qtwindow.h"
#include "platform/utf8cut.h"

namespace {
QSet<QWidget*>& LiveWindows() {
    static QSet<QWidget*> windows;
    return windows;
}
QHash<QWidget*, CWnd*>& Wrappers() {
    static QHash<QWidget*, CWnd*> wrappers;
    return wrappers;
}

QString TextOf(QWidget* widget) {
    if (auto* pending = qobject_cast<PendingEdit*>(widget))
        return pending->text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return widget->windowTitle();
}
} // namespace

void AfxRegisterWindow(QWidget* widget) {
    LiveWindows().insert(widget);
    QObject::connect(widget, &QObject::destroyed, [widget] {
        AfxDetachWindow(AfxHandle(widget));
        LiveWindows().remove(widget);
    });
}

bool AfxIsWindow(HWND hWnd) {
    return hWnd && LiveWindows().contains(AfxWidget(hWnd));
}

void AfxReplaceWindow(QWidget* from, QWidget* to) {
    if (CWnd* wnd = Wrappers().take(from)) {
        wnd->m_hWnd = AfxHandle(to);
        Wrappers().insert(to, wnd);
    }
}

void AfxDetachWindow(HWND hWnd) {
    if (CWnd* wnd = Wrappers().take(AfxWidget(hWnd)))
        wnd->m_hWnd = nullptr;
}

LRESULT AfxBuiltinWindowProc(QWidget* widget, UINT nMessage, WPARAM wParam, LPARAM) {
    auto* check = qobject_cast<QCheckBox*>(widget);
    switch (nMessage) {
    case BM_GETCHECK:
        return check && check->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (check)
            check->setChecked(wParam == BST_CHECKED);
        return 0;
    default:
        return 0;
    }
}

LRESULT SendMessageA(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (!AfxIsWindow(hWnd))
        return 0;
    if (CWnd* wnd = CWnd::FromHandlePermanent(hWnd))
        return wnd->WindowProc(nMessage, wParam, lParam);
    return AfxBuiltinWindowProc(AfxWidget(hWnd), nMessage, wParam, lParam);
}

int GetWindowTextLengthA(HWND hWnd) {
    if (!AfxIsWindow(hWnd))
        return 0;
    return int(TextOf(AfxWidget(hWnd)).toUtf8().size());
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (nMaxCount <= 0)
        return 0;
    lpString[0] = '\0';
    if (!AfxIsWindow(hWnd))
        return 0;
    const QByteArray text = TextOf(AfxWidget(hWnd)).toUtf8();
    return int(CopyCut(text.constData(), size_t(text.size()), lpString, size_t(nMaxCount)));
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!AfxIsWindow(hWnd))
        return FALSE;
    QWidget* widget = AfxWidget(hWnd);
    const QString text = QString::fromUtf8(lpString ? lpString : "");
    if (auto* pending = qobject_cast<PendingEdit*>(widget)) {
        pending->text = text;
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
        edit->setCursorPosition(0); // a replaced field shows its start, as an edit control does
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else {
        widget->setWindowTitle(text);
    }
    return TRUE;
}

CWnd::~CWnd() {
    if (m_hWnd)
        Wrappers().remove(AfxWidget(m_hWnd));
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (m_hWnd || !AfxIsWindow(hWnd) || Wrappers().contains(AfxWidget(hWnd)))
        return FALSE;
    m_hWnd = hWnd;
    Wrappers().insert(AfxWidget(hWnd), this);
    return TRUE;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    return Wrappers().value(AfxWidget(hWnd), nullptr);
}

LRESULT CWnd::DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (!AfxIsWindow(m_hWnd))
        return 0;
    return AfxBuiltinWindowProc(AfxWidget(m_hWnd), nMessage, wParam, lParam);
}
