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

    CButton m_chkProxyHelp;         // 1028
    CEdit m_edtProxyImage;          // 1024
    CButton m_chkSelectHelp;        // 1022
    CButton m_chkDownloadHelp;      // 1023
    CButton m_chkAutoDelete;        // 1021
    CEdit m_edtPatchFile;           // 1019, read-only
    CEdit m_edtPatchFolder;         // 1020
    CButton m_btnDeletePatch;       // 3
    CButton m_chkAbortable;         // 1018
    CButton m_btnRunPatch;          // 1004
    CStatic m_lblSelectImage;       // 1016
    CStatic m_lblDownloadImage;     // 1017
    CStatic m_lblProductName;       // 1013
    CButton m_btnSelectAndDownload; // 1002
    CStatic m_lblDisplayName;       // 1014
    CStatic m_lblDirectoryServers;  // 1015
    CStatic m_lblCurrentVersion;    // 1012
    CButton m_btnCheckVersion;      // 1000
    CButton m_btnAutomatic;         // 1003
    CEdit m_edtDownloadImage;       // 1011
    CEdit m_edtSelectImage;         // 1010
    CEdit m_edtDirectoryServer3;    // 1009
    CEdit m_edtDirectoryServer2;    // 1008
    CEdit m_edtDirectoryServer1;    // 1007
    CEdit m_edtProductName;         // 1005
    CEdit m_edtDisplayName;         // 1006
    CEdit m_edtCurrentVersion;      // 1001

    HICON m_hIcon;

private:
    static const AFX_MSGMAP_ENTRY messageEntries[];
};
