// CPatchDriverDlg: the "Patch Driver" dialog. Its controls are the only store of the settings
// and of the downloaded patch's path while it runs: every operation reads them as they stand.
#pragma once

#include "platform/dialog.h"
#include "platform/wintypes.h"

class CPatchDriverDlg : public CDialog {
public:
    explicit CPatchDriverDlg(CWnd* pParent = nullptr);
    ~CPatchDriverDlg() override;

    BOOL OnInitDialog() override;

    // Settings file (settings/Settings.cpp).
    void LoadSettings();
    void SaveSettings();

    // Patch operations (patchclient/PatchOperations.cpp).
    void ConfigurePatchLibrary();
    int ShowResult(int nResult, LPCSTR lpszCaption);
    void RefreshPatchFile();
    void RunPatch();
    void DeletePatch();
    void OnCheckVersion();
    void OnSelectAndDownload();
    void OnAutomatic();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnBrowseSelectImage();
    void OnBrowseProxyImage();
    void OnBrowseDownloadImage();
    // The one procedure behind the three browse buttons.
    void BrowseImage(CEdit& edtField);

    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
    static const AFX_MSGMAP messageMap;

public:
    // The settings file's path: fixed at construction, of any length.
    CString m_szIniFile;

    // The control wrappers, in the order in which DoDataExchange binds them.
    CButton m_chkProxyHelp;
    CEdit m_edtProxyImage;
    CButton m_chkSelectHelp;
    CButton m_chkDownloadHelp;
    CButton m_chkAutoDelete;
    CEdit m_edtPatchFile;
    CEdit m_edtPatchFolder;
    CButton m_btnDeletePatch;
    CButton m_chkAbortable;
    CButton m_btnRunPatch;
    CStatic m_lblSelectImage;
    CStatic m_lblDownloadImage;
    CStatic m_lblProductName;
    CButton m_btnSelectAndDownload;
    CStatic m_lblDisplayName;
    CStatic m_lblDirectoryServers;
    CStatic m_lblCurrentVersion;
    CButton m_btnCheckVersion;
    CButton m_btnAutomatic;
    CEdit m_edtDownloadImage;
    CEdit m_edtSelectImage;
    CEdit m_edtDirectoryServer3;
    CEdit m_edtDirectoryServer2;
    CEdit m_edtDirectoryServer1;
    CEdit m_edtProductName;
    CEdit m_edtDisplayName;
    CEdit m_edtCurrentVersion;

    HICON m_hIcon;

private:
    static const AFX_MSGMAP_ENTRY messageEntries[];
};
