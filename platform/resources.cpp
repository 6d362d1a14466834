#include "platform/resources.h"

const DLGTEMPLATE* AfxFindDialogTemplate(UINT nID) {
    for (const DLGTEMPLATE* dlgTemplate : AfxGetResources().dialogs)
        if (dlgTemplate->nID == nID)
            return dlgTemplate;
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

const ACCESSIBLETEXT* AfxFindAccessibleText(UINT nDialog, int nControl) {
    for (const ACCESSIBLETEXT& text : AfxGetResources().accessibleTexts)
        if (text.nDialog == nDialog && text.nControl == nControl)
            return &text;
    return nullptr;
}

#ifndef _WIN32 // no weak symbols there: every Windows binary carries the program's resources
// A binary that carries no resources of its own (a test of the platform alone) has none; the
// program's definition takes the place of this one.
__attribute__((weak)) const AFX_RESOURCES& AfxGetResources() {
    static const AFX_RESOURCES none{};
    return none;
}
#endif
