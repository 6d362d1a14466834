// A window's system menu. Qt cannot add to the window manager's own menu, so a dialog with a
// system menu has one of its own: opened by a right click on the dialog's background, by
// Shift+F10 or by Alt+Space; it holds "Close" (SC_CLOSE) and whatever is appended. Its commands
// reach the dialog as WM_SYSCOMMAND with the item's identifier.
#pragma once

#include "platform/wintypes.h"

#ifndef _WIN32 // on Windows: the system's own
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;

// The system menu of a window created with WS_SYSMENU, or null. bRevert is accepted and ignored:
// the menu is never reset.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
// Appends a separator (MF_SEPARATOR) or an item with the text and identifier (MF_STRING; '&'
// marks its mnemonic). FALSE for a null menu.
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);

// A string resource copied into lpBuffer (at most nBufferMax-1 bytes and a terminator). Result:
// the number of bytes copied, 0 when there is no such string.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax);
#endif
