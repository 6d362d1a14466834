#include "platform/wnd.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <cstring>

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

QString TextOf(QWidget* pWidget) {
    if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget))
        return pEdit->text();
    if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        return pButton->text();
    if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
        return pLabel->text();
    return pWidget->windowTitle();
}
} // namespace

void AfxRegisterWindow(QWidget* pWidget) {
    LiveWindows().insert(pWidget);
    QObject::connect(pWidget, &QObject::destroyed, [pWidget] {
        AfxDetachWindow(AfxHandle(pWidget));
        LiveWindows().remove(pWidget);
    });
}

bool AfxIsWindow(HWND hWnd) {
    return hWnd && LiveWindows().contains(AfxWidget(hWnd));
}

void AfxDetachWindow(HWND hWnd) {
    if (CWnd* pWnd = Wrappers().take(AfxWidget(hWnd)))
        pWnd->m_hWnd = nullptr;
}

LRESULT AfxBuiltinWindowProc(QWidget* pWidget, UINT nMessage, WPARAM wParam, LPARAM) {
    auto* pCheck = qobject_cast<QCheckBox*>(pWidget);
    switch (nMessage) {
    case BM_GETCHECK:
        return pCheck && pCheck->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (pCheck)
            pCheck->setChecked(wParam == BST_CHECKED);
        return 0;
    default:
        return 0;
    }
}

LRESULT SendMessageA(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (!AfxIsWindow(hWnd))
        return 0;
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd))
        return pWnd->WindowProc(nMessage, wParam, lParam);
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
    QWidget* pWidget = AfxWidget(hWnd);
    const QString text = QString::fromUtf8(lpString ? lpString : "");
    if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget)) {
        pEdit->setText(text);
        pEdit->setCursorPosition(0); // a replaced field shows its start, as an edit control does
    } else if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget)) {
        pButton->setText(text);
    } else if (auto* pLabel = qobject_cast<QLabel*>(pWidget)) {
        pLabel->setText(text);
    } else {
        pWidget->setWindowTitle(text);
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
