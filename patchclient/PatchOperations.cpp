// The work behind the form's operation buttons. Each operation reads the form as it stands at
// that moment and configures the library afresh, so an edit counts from the next press on.
#include "patchclient/HelpCallbacks.h"
#include "patchclient/PatchLibrary.h"
#include "patchclient/ResultTexts.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "ui/PatchDriverDlg.h"

using namespace NorvPatch;

void CPatchDriverDlg::ConfigurePatchLibrary() {
    CString strText; // one buffer for every field in turn: each string lives for its call only
    NR_SetParentWindow(GetSafeHwnd());
    m_edtProductName.GetWindowText(strText);
    NR_SetProductName(strText);
    m_edtDisplayName.GetWindowText(strText);
    NR_SetDisplayName(strText);
    m_edtPatchFolder.GetWindowText(strText);
    NR_SetPatchFolder(strText);
    m_edtCurrentVersion.GetWindowText(strText);
    NR_SetCurrentVersion(strText);

    NR_ClearDirectoryServers();
    for (CEdit* pServer :
         {&m_edtDirectoryServer1, &m_edtDirectoryServer2, &m_edtDirectoryServer3}) {
        pServer->GetWindowText(strText);
        if (!strText.IsEmpty()) // blanks are a server name like any other
            NR_AddDirectoryServer(strText);
    }

    m_edtSelectImage.GetWindowText(strText);
    NR_SetSelectDlgImageFile(strText);
    NR_SetSelectDlgHelpCallback(m_chkSelectHelp.GetCheck() ? SelectHelpCallback : nullptr);
    m_edtProxyImage.GetWindowText(strText);
    NR_SetProxyDlgImageFile(strText);
    NR_SetProxyDlgHelpCallback(m_chkProxyHelp.GetCheck() ? ProxyHelpCallback : nullptr);
    m_edtDownloadImage.GetWindowText(strText);
    NR_SetDownloadDlgImageFile(strText);
    NR_SetDownloadDlgHelpCallback(m_chkDownloadHelp.GetCheck() ? DownloadHelpCallback : nullptr);
}

int CPatchDriverDlg::ShowResult(int nResult, LPCSTR lpszCaption) {
    return MessageBoxA(GetSafeHwnd(), ResultText(nResult), lpszCaption, MB_OK);
}

void CPatchDriverDlg::OnCheckVersion() {
    ConfigurePatchLibrary();
    const int nResult = NR_CheckForPatch(m_chkAbortable.GetCheck() > 0);
    ShowResult(nResult, "Version Check");
}

void CPatchDriverDlg::OnSelectAndDownload() {
    ConfigurePatchLibrary();
    const int nResult = NR_DownloadPatch();
    ShowResult(nResult, "Select and Download");
    RefreshPatchFile(); // after the box, whatever the result
}

void CPatchDriverDlg::OnAutomatic() {
    ConfigurePatchLibrary();
    const int nCheck = NR_CheckForPatch(m_chkAbortable.GetCheck() > 0);
    if (nCheck <= 0) { // up to date counts as a failure of the sequence too
        ShowResult(nCheck, "Version Check Failed");
        return;
    }
    const int nDownload = NR_DownloadPatch();
    RefreshPatchFile();
    if (nDownload > 0)
        RunPatch();
    else
        ShowResult(nDownload, "Select or Download Failed");
}

void CPatchDriverDlg::RefreshPatchFile() {
    char szPatchFile[NR_PATCH_FILE_BUFFER] = {};
    NR_GetPatchFile(szPatchFile, sizeof szPatchFile);
    szPatchFile[sizeof szPatchFile - 1] = '\0'; // a library that forgot the terminator
    m_edtPatchFile.SetWindowText(szPatchFile);
}

void CPatchDriverDlg::RunPatch() {
    CString strPatchFile;
    m_edtPatchFile.GetWindowText(strPatchFile);
    WinExec(strPatchFile, SW_SHOWNORMAL);
}

void CPatchDriverDlg::DeletePatch() {
    CString strPatchFile;
    m_edtPatchFile.GetWindowText(strPatchFile);
    DeleteFileA(strPatchFile);
    m_edtPatchFile.SetWindowText(""); // the path is forgotten even if the file stayed
}
