// CFileDialog on the system's open-file dialog.
#include "platform/win32/winsdk.h"

#include "platform/filedialog.h"

#include <dlgs.h>

#include <cstring>

#include "platform/seams.h"
#include "platform/winapp.h"

namespace {
// The test hook's answer, given once the system's dialog is on screen, as a user would give it:
// the dialog's own hook procedure sees it ready (CDN_INITDONE) and confirms the chosen name or
// cancels.
UINT_PTR CALLBACK AnswerForTheTest(HWND hDlg, UINT uMsg, WPARAM, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        SetWindowLongPtrA(hDlg, GWLP_USERDATA,
                          reinterpret_cast<const OPENFILENAMEA*>(lParam)->lCustData);
        return 0;
    }
    if (uMsg != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_INITDONE)
        return 0;
    const auto* seed =
        reinterpret_cast<const FileDialogRecord*>(GetWindowLongPtrA(hDlg, GWLP_USERDATA));
    HWND dialog = GetParent(hDlg);
    std::string chosen;
    if (const auto hook = AfxGetTestHooks().fileDialog; hook && hook(*seed, chosen)) {
        // The name field is a combo box (cmb13) in one version of the dialog, an edit (edt1) in
        // another; the one that is missing ignores the text.
        for (int field : {cmb13, edt1})
            SendMessageA(dialog, CDM_SETCONTROLTEXT, WPARAM(field),
                         reinterpret_cast<LPARAM>(chosen.c_str()));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    } else {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
}

// What the dialog shows for the seed and the filters.
FileDialogRecord Describe(const OPENFILENAMEA& ofn, bool openMode) {
    FileDialogRecord record{ofn.hwndOwner, openMode, {}, {}, {}};
    const std::string seed = ofn.lpstrFile ? ofn.lpstrFile : "";
    const DWORD attributes = GetFileAttributesA(seed.c_str());
    const std::size_t name = seed.find_last_of("\\/") + 1;
    if (!seed.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        record.directory = seed;
    } else {
        record.directory = seed.substr(0, name ? name - 1 : 0);
        record.selectedFile = seed.substr(name);
    }
    // Pairs of a name and its pattern, closed by an empty string: the names are what it lists.
    for (LPCSTR filter = ofn.lpstrFilter; filter && *filter;) {
        record.filters.push_back(filter);
        filter += std::strlen(filter) + 1; // the pattern
        if (*filter)
            filter += std::strlen(filter) + 1;
    }
    return record;
}
} // namespace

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

    OPENFILENAMEA ofn = m_ofn;
    FileDialogRecord record;
    if (AfxGetTestHooks().fileDialog) {
        record = Describe(ofn, m_bOpenFileDialog);
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = &AnswerForTheTest;
        ofn.lCustData = reinterpret_cast<LPARAM>(&record);
    }
    const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    if (!chosen)
        return IDCANCEL; // cancelled, or failed without showing: the same to the caller
    m_strPathName = CString(ofn.lpstrFile);
    return IDOK;
}
