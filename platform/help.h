// The help engine: a help file is an HTML page, a help context a topic (an anchor) in it.
#pragma once

#include <string>

#include "platform/wintypes.h"

// The framework's help contexts of dialogs: this base plus the template's number.
constexpr DWORD HID_BASE_RESOURCE = 0x00020000;

#ifdef _WIN32
// The system's own help engine is gone from current Windows (a stub that fails is left), so the
// layer's takes its name there; HELP_CONTEXT is the system's.
BOOL AfxWinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, UINT_PTR dwData);
#define WinHelpA AfxWinHelp
#else
constexpr UINT HELP_CONTEXT = 0x0001;
#endif

// Opens lpszHelp in the desktop's viewer at the topic of dwData (uCommand HELP_CONTEXT): the
// anchor "#0x" followed by the context in hexadecimal, 0x20066 for template 102. FALSE when no
// viewer could be started or the file does not exist.
BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, UINT_PTR dwData);

// The framework's default help file: the executable's path with the file name's extension, if
// it has one, replaced by ".html".
std::string AfxGetHelpFilePath();
