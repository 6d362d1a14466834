// Help: the HTML page beside the executable, in the shell's default viewer. The page is opened
// first as a file URL with the topic as its anchor, which a browser that gets it scrolls to; a
// shell that takes the whole URL for a file name (Wine's: "Help.html#0x20066" is no file) fails
// that, and then gets the page's plain path, which every viewer opens, at its top.
#include "platform/win32/winsdk.h"

#include "platform/help.h"

#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/seams.h"

namespace {
// The page as a file URL, "file:///c:/x/PatchDriver.html", with the topic as its anchor when one
// is asked for ("#0x20066"). The path is percent-encoded, so that a space, '#' or '%' in a folder
// name stays part of the path instead of starting the anchor or an escape.
std::string HelpUrl(const std::string& file, UINT uCommand, UINT_PTR topic) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file:///";
    for (const unsigned char ch : file) {
        if (ch == '\\' || ch == '/')
            url += '/';
        else if (std::isalnum(ch) || std::strchr("-._~:", ch))
            url += char(ch);
        else
            url += {'%', kHex[ch >> 4], kHex[ch & 15]};
    }
    if (uCommand == HELP_CONTEXT) {
        char anchor[24];
        std::snprintf(anchor, sizeof anchor, "#0x%llx", static_cast<unsigned long long>(topic));
        url += anchor;
    }
    return url;
}
} // namespace

BOOL AfxWinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, UINT_PTR dwData) {
    const DWORD attributes = GetFileAttributesA(lpszHelp ? lpszHelp : "");
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    for (const std::string& what : {HelpUrl(lpszHelp, uCommand, dwData), std::string(lpszHelp)}) {
        if (const auto hook = AfxGetTestHooks().helpViewer) { // a copy: see seams.h
            if (hook(what))
                return TRUE;
            continue;
        }
        // No box of the shell's own when an attempt fails: the next one may work, and after the
        // last the framework says "Failed to launch help.".
        SHELLEXECUTEINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.hwnd = hWndMain;
        info.lpVerb = "open";
        info.lpFile = what.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (ShellExecuteExA(&info))
            return TRUE;
    }
    return FALSE;
}
