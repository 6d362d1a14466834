#include "ui/PatchDriverDlg.h"

#include <cstdio>

#include "app/PatchDriverApp.h"
#include "platform/filedialog.h"
#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/menu.h"
#include "platform/module.h"
#include "res/resource.h"
#include "settings/SettingsPath.h"
#include "ui/AboutDlg.h"
#include "ui/IconPosition.h"

const AFX_MSGMAP_ENTRY CPatchDriverDlg::messageEntries[] = {
    MessageEntry<&CPatchDriverDlg::OnSysCommand>(WM_SYSCOMMAND),
    MessageEntry<&CPatchDriverDlg::OnPaint>(WM_PAINT),
    MessageEntry<&CPatchDriverDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
    CommandEntry<&CPatchDriverDlg::OnCheckVersion>(IDC_CHECK_VERSION),
    CommandEntry<&CPatchDriverDlg::OnSelectAndDownload>(IDC_SELECT_AND_DOWNLOAD),
    CommandEntry<&CPatchDriverDlg::RunPatch>(IDC_RUN_PATCH),
    CommandEntry<&CPatchDriverDlg::OnAutomatic>(IDC_AUTOMATIC),
    CommandEntry<&CPatchDriverDlg::DeletePatch>(IDC_DELETE_PATCH),
    CommandEntry<&CPatchDriverDlg::OnBrowseSelectImage>(IDC_BROWSE_SELECT_IMAGE),
    CommandEntry<&CPatchDriverDlg::OnBrowseProxyImage>(IDC_BROWSE_PROXY_IMAGE),
    CommandEntry<&CPatchDriverDlg::OnBrowseDownloadImage>(IDC_BROWSE_DOWNLOAD_IMAGE),
};
const AFX_MSGMAP CPatchDriverDlg::messageMap = {&CDialog::messageMap, messageEntries};

CPatchDriverDlg::CPatchDriverDlg(CWnd* pParent) : CDialog(IDD_PATCHDRIVER_DIALOG, pParent) {
    m_hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(IDR_MAINFRAME));
    m_szIniFile = CString(SettingsPathFor(ExecutablePath()));
}

CPatchDriverDlg::~CPatchDriverDlg() = default;

void CPatchDriverDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROXY_HELP, m_chkProxyHelp);
    DDX_Control(pDX, IDC_PROXY_IMAGE, m_edtProxyImage);
    DDX_Control(pDX, IDC_SELECT_HELP, m_chkSelectHelp);
    DDX_Control(pDX, IDC_DOWNLOAD_HELP, m_chkDownloadHelp);
    DDX_Control(pDX, IDC_AUTO_DELETE, m_chkAutoDelete);
    DDX_Control(pDX, IDC_PATCH_FILE, m_edtPatchFile);
    DDX_Control(pDX, IDC_PATCH_FOLDER, m_edtPatchFolder);
    DDX_Control(pDX, IDC_DELETE_PATCH, m_btnDeletePatch);
    DDX_Control(pDX, IDC_ABORTABLE_CHECK, m_chkAbortable);
    DDX_Control(pDX, IDC_RUN_PATCH, m_btnRunPatch);
    DDX_Control(pDX, IDC_LBL_SELECT_IMAGE, m_lblSelectImage);
    DDX_Control(pDX, IDC_LBL_DOWNLOAD_IMAGE, m_lblDownloadImage);
    DDX_Control(pDX, IDC_LBL_PRODUCT_NAME, m_lblProductName);
    DDX_Control(pDX, IDC_SELECT_AND_DOWNLOAD, m_btnSelectAndDownload);
    DDX_Control(pDX, IDC_LBL_DISPLAY_NAME, m_lblDisplayName);
    DDX_Control(pDX, IDC_LBL_DIRECTORY_SERVERS, m_lblDirectoryServers);
    DDX_Control(pDX, IDC_LBL_CURRENT_VERSION, m_lblCurrentVersion);
    DDX_Control(pDX, IDC_CHECK_VERSION, m_btnCheckVersion);
    DDX_Control(pDX, IDC_AUTOMATIC, m_btnAutomatic);
    DDX_Control(pDX, IDC_DOWNLOAD_IMAGE, m_edtDownloadImage);
    DDX_Control(pDX, IDC_SELECT_IMAGE, m_edtSelectImage);
    DDX_Control(pDX, IDC_DIRECTORY_SERVER3, m_edtDirectoryServer3);
    DDX_Control(pDX, IDC_DIRECTORY_SERVER2, m_edtDirectoryServer2);
    DDX_Control(pDX, IDC_DIRECTORY_SERVER1, m_edtDirectoryServer1);
    DDX_Control(pDX, IDC_PRODUCT_NAME, m_edtProductName);
    DDX_Control(pDX, IDC_DISPLAY_NAME, m_edtDisplayName);
    DDX_Control(pDX, IDC_CURRENT_VERSION, m_edtCurrentVersion);
}

BOOL CPatchDriverDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

void CPatchDriverDlg::OnCancel() {
    CDialog::OnCancel();
}
