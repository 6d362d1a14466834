#include "platform/gdi.h"

#include <QPainter>

#include "platform/qt/dialogwindow.h"
#include "platform/qt/qtwindow.h"

namespace {
constexpr int kLargeIcon = 32;
}

BOOL IsIconic(HWND hWnd) {
    return AfxIsWindow(hWnd) && AfxWidget(hWnd)->isMinimized();
}

int GetSystemMetrics(int nIndex) {
    return (nIndex == SM_CXICON || nIndex == SM_CYICON) ? kLargeIcon : 0;
}

BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
    if (!AfxIsWindow(hWnd) || !lpRect)
        return FALSE;
    const QRect rect = AfxWidget(hWnd)->rect();
    *lpRect = {0, 0, rect.width(), rect.height()};
    return TRUE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
    DialogWindow* window = AfxDialogWindowOf(hWnd);
    QPainter* painter = window ? window->ActivePainter() : nullptr;
    if (lpPaint)
        lpPaint->hdc = reinterpret_cast<HDC>(painter);
    return reinterpret_cast<HDC>(painter);
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) {
    return TRUE;
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) {
    auto* painter = reinterpret_cast<QPainter*>(hDC);
    if (!painter || !hIcon)
        return FALSE;
    painter->drawPixmap(x, y, AfxIconOf(hIcon).pixmap(kLargeIcon, kLargeIcon));
    return TRUE;
}
