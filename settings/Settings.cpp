// LoadSettings and SaveSettings: the fifteen values of the form and the settings file's keys.
#include "platform/profile.h"
#include "settings/SettingValue.h"
#include "ui/PatchDriverDlg.h"

namespace {
constexpr LPCSTR kSection = "ApplicationInfo";

// A text field and its key, in the file's order.
struct TextSetting {
    LPCSTR pszKey;
    CEdit CPatchDriverDlg::*pField;
};
const TextSetting kTextSettings[] = {
    {"ProductName", &CPatchDriverDlg::m_edtProductName},
    {"DisplayName", &CPatchDriverDlg::m_edtDisplayName},
    {"PatchFolder", &CPatchDriverDlg::m_edtPatchFolder},
    {"CurrentVersion", &CPatchDriverDlg::m_edtCurrentVersion},
    {"DirectoryServer1", &CPatchDriverDlg::m_edtDirectoryServer1},
    {"DirectoryServer2", &CPatchDriverDlg::m_edtDirectoryServer2},
    {"DirectoryServer3", &CPatchDriverDlg::m_edtDirectoryServer3},
    {"SelectDialogImage", &CPatchDriverDlg::m_edtSelectImage},
    {"ProxyDialogImage", &CPatchDriverDlg::m_edtProxyImage},
    {"DownloadDialogImage", &CPatchDriverDlg::m_edtDownloadImage},
};

// A check box, its key and the value a missing key stands for; they follow the text keys.
struct FlagSetting {
    LPCSTR pszKey;
    CButton CPatchDriverDlg::*pBox;
    LPCSTR pszDefault;
};
const FlagSetting kFlagSettings[] = {
    {"VersionCheckAbortable", &CPatchDriverDlg::m_chkAbortable, "1"},
    {"AutoDelete", &CPatchDriverDlg::m_chkAutoDelete, "1"},
    {"ShowSelectHelp", &CPatchDriverDlg::m_chkSelectHelp, "0"},
    {"ShowProxyHelp", &CPatchDriverDlg::m_chkProxyHelp, "0"},
    {"ShowDownloadHelp", &CPatchDriverDlg::m_chkDownloadHelp, "0"},
};
} // namespace

// Only whether the number is above 0 matters, so the digits are never added up and no value,
// however long, can overflow.
bool IsPositiveSetting(LPCSTR pszValue) {
    LPCSTR p = pszValue;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool bNegative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    bool bNonZero = false;
    for (; *p >= '0' && *p <= '9'; ++p)
        bNonZero = bNonZero || *p != '0';
    return bNonZero && !bNegative;
}

void CPatchDriverDlg::LoadSettings() {
    char szValue[MAX_PATH];
    for (const TextSetting& setting : kTextSettings) {
        GetPrivateProfileStringA(kSection, setting.pszKey, "", szValue, sizeof szValue,
                                 m_szIniFile);
        (this->*setting.pField).SetWindowText(szValue);
    }
    for (const FlagSetting& setting : kFlagSettings) {
        GetPrivateProfileStringA(kSection, setting.pszKey, setting.pszDefault, szValue,
                                 sizeof szValue, m_szIniFile);
        (this->*setting.pBox).SetCheck(IsPositiveSetting(szValue) ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CPatchDriverDlg::SaveSettings() {
    CString strValue;
    for (const TextSetting& setting : kTextSettings) {
        (this->*setting.pField).GetWindowText(strValue);
        WritePrivateProfileStringA(kSection, setting.pszKey, strValue, m_szIniFile);
    }
    for (const FlagSetting& setting : kFlagSettings)
        WritePrivateProfileStringA(kSection, setting.pszKey,
                                   (this->*setting.pBox).GetCheck() ? "1" : "0", m_szIniFile);
}
