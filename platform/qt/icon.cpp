#include "platform/icon.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>

#include "platform/qt/qtwindow.h"
#include "platform/resources.h"

struct HICON__ {
    QIcon icon;
};

HICON LoadIconA(HINSTANCE, LPCSTR lpIconName) {
    if (!IS_INTRESOURCE(lpIconName))
        return nullptr;
    const UINT nID = UINT(reinterpret_cast<UINT_PTR>(lpIconName));
    static QHash<UINT, HICON__*> loaded; // shared icons live as long as the process
    if (HICON__* pIcon = loaded.value(nID))
        return pIcon;
    const ICONRESOURCE* pResource = AfxFindIcon(nID);
    if (!pResource)
        return nullptr;
    auto* pIcon = new HICON__;
    pIcon->icon.addPixmap(QPixmap(pResource->pLargeXpm));
    pIcon->icon.addPixmap(QPixmap(pResource->pSmallXpm));
    loaded.insert(nID, pIcon);
    return pIcon;
}

QIcon AfxIconOf(HICON hIcon) {
    return hIcon ? hIcon->icon : QIcon();
}
