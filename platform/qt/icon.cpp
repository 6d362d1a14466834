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
    const UINT id = UINT(reinterpret_cast<UINT_PTR>(lpIconName));
    static QHash<UINT, HICON__*> loaded; // shared icons live as long as the process
    if (HICON__* loadedIcon = loaded.value(id))
        return loadedIcon;
    const ICONRESOURCE* resource = AfxFindIcon(id);
    if (!resource)
        return nullptr;
    auto* loadedIcon = new HICON__;
    loadedIcon->icon.addPixmap(QPixmap(resource->pLargeXpm));
    loadedIcon->icon.addPixmap(QPixmap(resource->pSmallXpm));
    loaded.insert(id, loadedIcon);
    return loadedIcon;
}

QIcon AfxIconOf(HICON hIcon) {
    return hIcon ? hIcon->icon : QIcon();
}
