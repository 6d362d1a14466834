#include "ui/PatchDriverDlg.h"

#include "app/PatchDriverApp.h"
#include "platform/filedialog.h"
#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/menu.h"
#include "platform/module.h"
#include "platform/utf8cut.h"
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
    m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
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

    if (HMENU hSysMenu = GetSystemMenu(m_hWnd, FALSE)) {
        char szAboutMenu[MAX_PATH];
        if (LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, szAboutMenu, sizeof szAboutMenu) >
            0) {
            AppendMenuA(hSysMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(hSysMenu, MF_STRING, IDM_ABOUTBOX, szAboutMenu);
        }
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    LoadSettings();

    if (theApp.m_bAutoDownload) {
        // The unattended run: the window is still hidden, and the quit request ends the modal
        // loop before it is ever shown - neither the close path nor the OK path runs.
        OnAutomatic();
        PostQuitMessage(0);
    }
    return TRUE;
}

void CPatchDriverDlg::OnSysCommand(UINT nID, LPARAM) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        Default();
    }
}

void CPatchDriverDlg::OnPaint() {
    if (!IsIconic(m_hWnd)) {
        Default();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(m_hWnd, &rect);
    const long x = CentredIconOffset(rect.right - rect.left, cxIcon);
    const long y = CentredIconOffset(rect.bottom - rect.top, cyIcon);
    dc.DrawIcon(int(x), int(y), m_hIcon);
}

HICON CPatchDriverDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CPatchDriverDlg::BrowseImage(CEdit& edtField) {
    CString strSeed;
    edtField.GetWindowText(strSeed);
    CFileDialog dlgFile(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr,
                        nullptr);
    CopyCut(strSeed, size_t(strSeed.GetLength()), dlgFile.m_ofn.lpstrFile, dlgFile.m_ofn.nMaxFile);
    dlgFile.m_ofn.lpstrFilter = "Bitmap Files (*.bmp)\0*.bmp\0";
    // Only a confirmed choice is written back: the seed buffer holds 259 bytes of text, and
    // writing it back after a cancel would cut a longer one.
    if (dlgFile.DoModal() == IDOK)
        edtField.SetWindowText(dlgFile.GetPathName());
}

void CPatchDriverDlg::OnBrowseSelectImage() {
    BrowseImage(m_edtSelectImage);
}
void CPatchDriverDlg::OnBrowseProxyImage() {
    BrowseImage(m_edtProxyImage);
}
void CPatchDriverDlg::OnBrowseDownloadImage() {
    BrowseImage(m_edtDownloadImage);
}

void CPatchDriverDlg::OnCancel() {
    SaveSettings();
    if (m_chkAutoDelete.GetCheck())
        DeletePatch();
    CDialog::OnCancel();
}
