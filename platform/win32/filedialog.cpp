// CFileDialog on the system's open-file dialog.
#include "platform/win32/winsdk.h"

#include "platform/filedialog.h"

#include "platform/winapp.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd), m_szFileName{} {
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrDefExt = lpszDefExt;
    m_ofn.lpstrFilter = lpszFilter;
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    if (lpszFileName)
        lstrcpynA(m_szFileName, lpszFileName, MAX_PATH);
}

INT_PTR CFileDialog::DoModal() {
    CWnd* owner = m_pParentWnd;
    if (!owner && AfxGetApp())
        owner = AfxGetApp()->m_pMainWnd;
    m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
    const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    if (!chosen)
        return IDCANCEL; // cancelled, or failed without showing: the same to the caller
    m_strPathName = CString(m_ofn.lpstrFile);
    return IDOK;
}
