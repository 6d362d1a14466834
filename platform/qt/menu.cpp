#include "platform/menu.h"

#include <QMenu>
#include <cstring>

#include "platform/qt/dialogwindow.h"
#include "platform/qt/qtwindow.h"
#include "platform/resources.h"
#include "platform/utf8cut.h"

HMENU GetSystemMenu(HWND hWnd, BOOL) {
    DialogWindow* pWindow = AfxDialogWindowOf(hWnd);
    return pWindow ? reinterpret_cast<HMENU>(pWindow->SystemMenu()) : nullptr;
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    auto* pMenu = reinterpret_cast<QMenu*>(hMenu);
    if (!pMenu)
        return FALSE;
    if (uFlags & MF_SEPARATOR)
        pMenu->addSeparator();
    else
        pMenu->addAction(QString::fromUtf8(lpNewItem ? lpNewItem : ""))->setData(uint(uIDNewItem));
    return TRUE;
}

int LoadStringA(HINSTANCE, UINT uID, LPSTR lpBuffer, int nBufferMax) {
    if (!lpBuffer || nBufferMax <= 0)
        return 0;
    LPCSTR pszText = AfxFindString(uID);
    if (!pszText)
        pszText = "";
    return int(CopyCut(pszText, std::strlen(pszText), lpBuffer, size_t(nBufferMax)));
}
