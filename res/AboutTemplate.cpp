// Dialog template 100: the About box.
#include "res/templates.h"

#include "res/resource.h"

namespace {
constexpr DLGITEMTEMPLATE kItems[] = {
    {IDC_STATIC, "STATIC", "#128", 11, 17, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON},
    {IDC_STATIC, "STATIC", "NorvPatchDriver Version 1.0", 40, 10, 119, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX},
    {IDC_STATIC, "STATIC", "Copyright (C) 2026", 40, 25, 119, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT},
    {IDOK, "BUTTON", "OK", 178, 7, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
} // namespace

const DLGTEMPLATE g_aboutDialog = {
    IDD_ABOUTBOX,
    "About NorvPatchDriver",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0,
    0,
    235,
    55,
    "MS Sans Serif",
    8,
    kItems,
};
