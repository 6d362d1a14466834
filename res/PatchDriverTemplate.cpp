// Dialog template 102: the driver form, "Patch Driver". The rows are in template order, which is
// also the tab order; rectangles are in dialog units.
#include "res/templates.h"

#include "res/resource.h"

namespace {
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kReadOnlyEdit = kEdit | ES_READONLY;
constexpr DWORD kPushButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheckBox = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kHorizontalLine = WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ;
constexpr DWORD kVerticalLine = WS_CHILD | WS_VISIBLE | SS_ETCHEDVERT;

constexpr DLGITEMTEMPLATE kItems[] = {
    {IDC_LBL_CURRENT_VERSION, "STATIC", "Current Version:", 10, 12, 51, 8, kLabel},
    {IDC_CURRENT_VERSION, "EDIT", "", 65, 10, 105, 14, kEdit},
    {IDC_LBL_PRODUCT_NAME, "STATIC", "Product Name:", 10, 32, 48, 8, kLabel},
    {IDC_PRODUCT_NAME, "EDIT", "", 65, 30, 105, 14, kEdit},
    {IDC_LBL_DISPLAY_NAME, "STATIC", "Display Name:", 10, 52, 46, 8, kLabel},
    {IDC_DISPLAY_NAME, "EDIT", "", 65, 50, 105, 14, kEdit},
    {IDC_LBL_DIRECTORY_SERVERS, "STATIC", "Directory Servers:", 10, 70, 57, 8, kLabel},
    {IDC_DIRECTORY_SERVER1, "EDIT", "", 10, 80, 215, 14, kEdit},
    {IDC_DIRECTORY_SERVER2, "EDIT", "", 10, 95, 215, 14, kEdit},
    {IDC_DIRECTORY_SERVER3, "EDIT", "", 10, 110, 215, 14, kEdit},
    {IDC_STATIC, "STATIC", "Patch Download Folder:", 10, 135, 77, 8, kLabel},
    {IDC_PATCH_FOLDER, "EDIT", "", 10, 145, 215, 14, kEdit},
    {IDC_LBL_SELECT_IMAGE, "STATIC", "Select Dialog Image File:", 10, 165, 79, 8, kLabel},
    {IDC_SELECT_IMAGE, "EDIT", "", 10, 175, 200, 14, kEdit},
    {IDC_BROWSE_SELECT_IMAGE, "BUTTON", "...", 210, 175, 14, 14, kPushButton},
    {IDC_SELECT_HELP, "BUTTON", "Enable Select Dialog Help Button", 10, 190, 121, 10, kCheckBox},
    {IDC_STATIC, "STATIC", "Proxy Dialog Image File:", 10, 205, 76, 8, kLabel},
    {IDC_PROXY_IMAGE, "EDIT", "", 10, 215, 200, 14, kEdit},
    {IDC_BROWSE_PROXY_IMAGE, "BUTTON", "...", 210, 215, 14, 14, kPushButton},
    {IDC_PROXY_HELP, "BUTTON", "Enable Proxy Dialog Help Button", 10, 230, 119, 10, kCheckBox},
    {IDC_LBL_DOWNLOAD_IMAGE, "STATIC", "Download Dialog Image File:", 10, 245, 91, 8, kLabel},
    {IDC_DOWNLOAD_IMAGE, "EDIT", "", 10, 255, 200, 14, kEdit},
    {IDC_BROWSE_DOWNLOAD_IMAGE, "BUTTON", "...", 210, 255, 14, 14, kPushButton},
    {IDC_DOWNLOAD_HELP, "BUTTON", "Enable Download Dialog Help Button", 10, 270, 133, 10,
     kCheckBox},
    {IDC_STATIC, "STATIC", "", 235, 10, 1, 270, kVerticalLine},
    {IDC_ABORTABLE_CHECK, "BUTTON", "&Abortable Version Check", 246, 10, 105, 10, kCheckBox},
    {IDC_STATIC, "STATIC", "", 246, 29, 105, 1, kHorizontalLine},
    {IDC_AUTOMATIC, "BUTTON", "&Automatic - All \"As Needed\"", 246, 40, 105, 14, kPushButton},
    {IDC_STATIC, "STATIC", "", 246, 64, 105, 1, kHorizontalLine},
    {IDC_STATIC, "STATIC", "1)", 246, 78, 8, 8, kLabel},
    {IDC_CHECK_VERSION, "BUTTON", "&Check Version", 261, 76, 90, 14, kPushButton},
    {IDC_STATIC, "STATIC", "2)", 246, 98, 8, 8, kLabel},
    {IDC_SELECT_AND_DOWNLOAD, "BUTTON", "&Select and Download", 261, 97, 90, 14, kPushButton},
    {IDC_STATIC, "STATIC", "&Downloaded Patch File:", 246, 116, 76, 8, kLabel},
    {IDC_PATCH_FILE, "EDIT", "", 246, 126, 105, 14, kReadOnlyEdit},
    {IDC_STATIC, "STATIC", "3)", 246, 148, 8, 8, kLabel},
    {IDC_RUN_PATCH, "BUTTON", "&Run Patch", 261, 145, 90, 14, kPushButton},
    {IDC_STATIC, "STATIC", "", 246, 170, 105, 1, kHorizontalLine},
    {IDC_DELETE_PATCH, "BUTTON", "Delete Downloaded Patch", 246, 180, 105, 14, kPushButton},
    {IDC_AUTO_DELETE, "BUTTON", "Auto Delete on Close", 246, 195, 105, 10, kCheckBox},
    {IDCANCEL, "BUTTON", "Close", 246, 265, 105, 14, kPushButton},
};
} // namespace

const DLGTEMPLATE g_patchDriverDialog = {
    IDD_PATCHDRIVER_DIALOG,
    "Patch Driver",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    0,
    0,
    362,
    290,
    "MS Sans Serif",
    8,
    kItems,
};
