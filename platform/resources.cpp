#include "platform/resources.h"

const DLGTEMPLATE* AfxFindDialogTemplate(UINT nID) {
    for (const DLGTEMPLATE* pTemplate : AfxGetResources().dialogs)
        if (pTemplate->nID == nID)
            return pTemplate;
    return nullptr;
}

const ICONRESOURCE* AfxFindIcon(UINT nID) {
    for (const ICONRESOURCE& icon : AfxGetResources().icons)
        if (icon.nID == nID)
            return &icon;
    return nullptr;
}

LPCSTR AfxFindString(UINT nID) {
    for (const STRINGRESOURCE& string : AfxGetResources().strings)
        if (string.nID == nID)
            return string.pszText;
    return nullptr;
}
