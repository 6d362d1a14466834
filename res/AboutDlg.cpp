// Dialog template 100: the About box.
#include "res/templates.h"

#include "res/resource.h"

namespace {
constexpr DLGITEMTEMPLATE kItems[] = {
    // WS_CHILD | WS_VISIBLE | SS_ICON
    {IDC_STATIC, "STATIC", "#128", 11, 17, 20, 20, 0x50000003},
    // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX
    {IDC_STATIC, "STATIC", "NorvPatchDriver Version 1.0", 40, 10, 119, 8, 0x50020080},
    // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
    {IDC_STATIC, "STATIC", "Copyright (C) 2026", 40, 25, 119, 8, 0x50020000},
    // WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON
    {IDOK, "BUTTON", "OK", 178, 7, 50, 14, 0x50030001},
};
} // namespace

// WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
const DLGTEMPLATE g_aboutDialog = {
    IDD_ABOUTBOX, "About NorvPatchDriver", 0x80C800C0, 0, 0, 0, 235, 55, "MS Sans Serif", 8, kItems,
};
