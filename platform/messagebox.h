// The Windows message box, on Qt.
#pragma once

#include "platform/wintypes.h"

#ifndef _WIN32 // on Windows: the system's own
// Shows lpText under the caption lpCaption (both UTF-8, shown as plain text; a null text is
// empty, a null caption reads "Error") with the OK button alone, and returns when the user has
// dismissed it with Enter, Esc, the OK button or the window's close button.
//
// hWnd is the owner window (the address of its widget; any widget of a window stands for that
// window) or null for none; either way the box is modal to the whole application: while it is
// open no other window takes input. Afterwards the owner (with no owner, the window that was
// active before) is activated again with its keyboard focus where it was.
//
// uType: MB_ICONERROR shows the error icon; without it there is no icon. Other button and icon
// choices are not offered: the box always has the OK button alone.
//
// Result: IDOK; 0 when there is no application to show it in.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
#endif
