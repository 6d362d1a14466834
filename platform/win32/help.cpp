// Help: the HTML page beside the executable, in the shell's default viewer. (The system's old
// help engine is gone from current Windows.)
#include "platform/win32/winsdk.h"

#include "platform/help.h"

#include <shellapi.h>

#include <cstdio>

#include "platform/dialog.h"
#include "platform/module.h"
#include "platform/winapp.h"

namespace {
std::function<bool(const std::string&)> g_viewerHook;

// The page as a file URL, with the topic as its anchor: "file:///c:/x/PatchDriver.html#0x20066".
std::string HelpUrl(const std::string& strFile, DWORD dwContext) {
    std::string strUrl = "file:///";
    for (char ch : strFile)
        strUrl += ch == '\\' ? '/' : ch;
    char szAnchor[16];
    std::snprintf(szAnchor, sizeof szAnchor, "#0x%lx", static_cast<unsigned long>(dwContext));
    return strUrl + szAnchor;
}

BOOL OpenHelp(HWND hWnd, const std::string& strFile, DWORD dwContext) {
    const DWORD dwAttributes = GetFileAttributesA(strFile.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    const std::string strUrl = HelpUrl(strFile, dwContext);
    if (const auto hook = g_viewerHook) // a copy: the hook may replace itself while it runs
        return hook(strUrl) ? TRUE : FALSE;
    const auto hResult =
        ShellExecuteA(hWnd, "open", strUrl.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}
} // namespace

void AfxSetHelpViewerHook(std::function<bool(const std::string& strUrl)> hook) {
    g_viewerHook = std::move(hook);
}

std::string AfxGetHelpFilePath() {
    const std::string strPath = ExecutablePath();
    const std::size_t nName = strPath.find_last_of("\\/") + 1;
    const std::size_t nDot = strPath.rfind('.');
    const std::string strBase =
        nDot != std::string::npos && nDot > nName ? strPath.substr(0, nDot) : strPath;
    return strBase + ".html";
}

void CWinApp::OnHelp() {
    // The topic is the active dialog's: the innermost one running.
    CDialog* pDialog = AfxGetActiveDialog();
    if (!pDialog)
        return;
    const DWORD dwContext = HID_BASE_RESOURCE + pDialog->GetTemplateID();
    if (!OpenHelp(pDialog->m_hWnd, AfxGetHelpFilePath(), dwContext))
        MessageBoxA(pDialog->m_hWnd, "Failed to launch help.", m_pszAppName, MB_OK);
}
