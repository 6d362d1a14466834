// The program's resources - dialog templates, icons, strings - as data. The program supplies them
// by defining AfxGetResources (res/ does), as a Windows executable carries its resource section.
#pragma once

#include <span>

#include "platform/wintypes.h"

// One item of a dialog template: a control of a window class ("STATIC", "EDIT", "BUTTON") with
// its identifier (-1 for none), text, rectangle in dialog units and style bits. A static control
// with SS_ICON shows the icon resource named by its text, "#128" meaning icon 128.
struct DLGITEMTEMPLATE {
    int id;
    LPCSTR pszClass;
    LPCSTR pszText;
    short x, y, cx, cy;
    DWORD style;
};

struct DLGTEMPLATE {
    UINT nID;
    LPCSTR pszCaption;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    LPCSTR pszFont;
    WORD nPointSize;
    std::span<const DLGITEMTEMPLATE> items;
};

// An icon: its images as XPM data (the 16-colour text format), a large and a small one.
struct ICONRESOURCE {
    UINT nID;
    const char* const* pLargeXpm;
    const char* const* pSmallXpm;
};

struct STRINGRESOURCE {
    UINT nID;
    LPCSTR pszText;
};

// What assistive technology says for control nControl of dialog nDialog where the template's
// own texts do not serve: the "..." of a browse button names nothing, three fields under one
// label need a name each, and some controls want a description. Null leaves that part to the
// template's rule (AfxAccessibleNameOf in dialogmanager.h) or empty.
struct ACCESSIBLETEXT {
    UINT nDialog;
    int nControl;
    LPCSTR pszName;
    LPCSTR pszDescription;
};

struct AFX_RESOURCES {
    std::span<const DLGTEMPLATE* const> dialogs;
    std::span<const ICONRESOURCE> icons;
    std::span<const STRINGRESOURCE> strings;
    std::span<const ACCESSIBLETEXT> accessibleTexts;
};

// Defined by the program; without a definition of its own a binary has no resources.
const AFX_RESOURCES& AfxGetResources();

// Null when the program has no such resource.
const DLGTEMPLATE* AfxFindDialogTemplate(UINT nID);
const ICONRESOURCE* AfxFindIcon(UINT nID);
LPCSTR AfxFindString(UINT nID);
const ACCESSIBLETEXT* AfxFindAccessibleText(UINT nDialog, int nControl);
