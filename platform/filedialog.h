// CFileDialog: the open-file dialog on Qt's file dialog.
#pragma once

#include "platform/wnd.h"

#ifndef _WIN32 // on Windows: the system's own
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;

struct OPENFILENAMEA {
    HWND hwndOwner;
    LPCSTR lpstrFilter; // pairs of zero-terminated strings (name, pattern), closed by an empty one
    LPSTR lpstrFile;    // the seed going in, the chosen path coming out
    DWORD nMaxFile;
    LPCSTR lpstrDefExt;
    DWORD Flags;
};
#endif

class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Shows the dialog on the seed in m_ofn.lpstrFile (a file's path opens its folder with the
    // file selected; a folder opens that folder), owned by the parent or else the application's
    // main window, with the filters of m_ofn.lpstrFilter. IDOK when the user confirmed a file
    // name - in the open dialog too it need not name an existing file, since OFN_FILEMUSTEXIST
    // is not offered - IDCANCEL otherwise; never 0.
    virtual INT_PTR DoModal();

    // The chosen file's full path, whole even when it is longer than the m_ofn buffer.
    CString GetPathName() const { return m_strPathName; }

    OPENFILENAMEA m_ofn;

private:
    BOOL m_bOpenFileDialog;
    CWnd* m_pParentWnd;
    char m_szFileName[MAX_PATH];
    CString m_strPathName;
};
