#include "platform/menu.h"

#include <QMenu>
#include <cstring>

#include "platform/qt/dialogwindow.h"
#include "platform/qt/qtwindow.h"
#include "platform/resources.h"
#include "platform/utf8cut.h"

HMENU GetSystemMenu(HWND hWnd, BOOL) {
    DialogWindow* window = AfxDialogWindowOf(hWnd);
    return window ? reinterpret_cast<HMENU>(window->SystemMenu()) : nullptr;
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    auto* menu = reinterpret_cast<QMenu*>(hMenu);
    if (!menu)
        return FALSE;
    if (uFlags & MF_SEPARATOR)
        menu->addSeparator();
    else
        menu->addAction(QString::fromUtf8(lpNewItem ? lpNewItem : ""))->setData(uint(uIDNewItem));
    return TRUE;
}

int LoadStringA(HINSTANCE, UINT uID, LPSTR lpBuffer, int nBufferMax) {
    if (!lpBuffer || nBufferMax <= 0)
        return 0;
    LPCSTR text = AfxFindString(uID);
    if (!text)
        text = "";
    return int(CopyCut(text, std::strlen(text), lpBuffer, size_t(nBufferMax)));
}
