// Help: the HTML page beside the executable, in the shell's default viewer.
#include "platform/win32/winsdk.h"

#include "platform/help.h"

#include <shellapi.h>

#include <cstdio>

#include "platform/seams.h"

namespace {
// The page as a file URL, with the topic as its anchor: "file:///c:/x/PatchDriver.html#0x20066".
std::string HelpUrl(const std::string& file, UINT_PTR topic) {
    std::string url = "file:///";
    for (char ch : file)
        url += ch == '\\' ? '/' : ch;
    char anchor[24];
    std::snprintf(anchor, sizeof anchor, "#0x%llx", static_cast<unsigned long long>(topic));
    return url + anchor;
}
} // namespace

BOOL AfxWinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, UINT_PTR dwData) {
    const DWORD attributes = GetFileAttributesA(lpszHelp ? lpszHelp : "");
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    std::string url = HelpUrl(lpszHelp, dwData);
    if (uCommand != HELP_CONTEXT)
        url = url.substr(0, url.find('#'));
    if (const auto hook = AfxGetTestHooks().helpViewer) // a copy: see seams.h
        return hook(url) ? TRUE : FALSE;
    const auto instance =
        ShellExecuteA(hWndMain, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(instance) > 32;
}
