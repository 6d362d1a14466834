// The settings file through the system's profile functions: what the close path writes, what
// the dialog's start reads back, and that the rest of the file is left alone.
#include "ui/PatchDriverDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "app/PatchDriverApp.h"
#include "res/resource.h"
#include "settings/SettingsPath.h"
#include "tests/shared/WindowsSettingsPaths.h"
#include "tests/windows/WinDriver.h"

using windows_test::ReadFile;
using windows_test::RunModal;
using windows_test::TempFolder;
using windows_test::WriteFile;

namespace {

// The real driver dialog on a settings file of the test's own.
class SettingsDlg : public CPatchDriverDlg {
public:
    explicit SettingsDlg(const std::string& strIniFile) { m_szIniFile = CString(strIniFile); }
};

const char kEsc = VK_ESCAPE;

TEST(WindowsSettings, FirstStartShowsTheDefaultsAndTheCloseWritesEveryKey) {
    TempFolder folder;
    const std::string strIni = folder.File("patchdriver.ini");
    SettingsDlg dlg(strIni);
    int nAbortable = -1, nAutoDelete = -1, nHelp = -1;
    const INT_PTR nResult =
        RunModal(dlg, {[&](CDialog&) {
                           nAbortable = dlg.m_chkAbortable.GetCheck();
                           nAutoDelete = dlg.m_chkAutoDelete.GetCheck();
                           nHelp = dlg.m_chkSelectHelp.GetCheck() + dlg.m_chkProxyHelp.GetCheck() +
                                   dlg.m_chkDownloadHelp.GetCheck();
                           // A distinct value per field, so that a crossed wire shows.
                           dlg.m_edtProductName.SetWindowText("Demo Product");
                           dlg.m_edtDisplayName.SetWindowText("Demo");
                           dlg.m_edtPatchFolder.SetWindowText("C:\\Patches");
                           dlg.m_edtCurrentVersion.SetWindowText("1.0");
                           dlg.m_edtDirectoryServer2.SetWindowText("dir2.example");
                           dlg.m_edtProxyImage.SetWindowText("proxy.bmp");
                           dlg.m_chkAbortable.SetCheck(BST_UNCHECKED);
                           dlg.m_chkProxyHelp.SetCheck(BST_CHECKED);
                           SetFocus(dlg.m_edtProductName.m_hWnd);
                       },
                       [](CDialog&) { windows_test::PostKey(UINT(kEsc)); }});
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(nAbortable, BST_CHECKED);
    EXPECT_EQ(nAutoDelete, BST_CHECKED);
    EXPECT_EQ(nHelp, 0);
    EXPECT_EQ(ReadFile(strIni), "[ApplicationInfo]\r\n"
                                "ProductName=Demo Product\r\n"
                                "DisplayName=Demo\r\n"
                                "PatchFolder=C:\\Patches\r\n"
                                "CurrentVersion=1.0\r\n"
                                "DirectoryServer1=\r\n"
                                "DirectoryServer2=dir2.example\r\n"
                                "DirectoryServer3=\r\n"
                                "SelectDialogImage=\r\n"
                                "ProxyDialogImage=proxy.bmp\r\n"
                                "DownloadDialogImage=\r\n"
                                "VersionCheckAbortable=0\r\n"
                                "AutoDelete=1\r\n"
                                "ShowSelectHelp=0\r\n"
                                "ShowProxyHelp=1\r\n"
                                "ShowDownloadHelp=0\r\n");
}

TEST(WindowsSettings, StoredValuesFillTheFormAndTheRestOfTheFileSurvives) {
    TempFolder folder;
    const std::string strIni = folder.File("patchdriver.ini");
    const std::string strLong(300, 'x');
    WriteFile(strIni, "; kept\r\n"
                      "[Other]\r\n"
                      "Key=kept too\r\n"
                      "[ApplicationInfo]\r\n"
                      "ProductName=" +
                          strLong +
                          "\r\n"
                          "DirectoryServer3=  blanks kept  \r\n"
                          "VersionCheckAbortable=\r\n"
                          "AutoDelete=007\r\n"
                          "ShowSelectHelp=1x\r\n"
                          "ShowProxyHelp=-1\r\n"
                          "Unknown=stays\r\n");
    SettingsDlg dlg(strIni);
    CString strProduct, strServer3, strPatchFile;
    int nAbortable = -1, nAutoDelete = -1, nSelect = -1, nProxy = -1, nDownload = -1;
    RunModal(dlg, {[&](CDialog&) {
                       dlg.m_edtProductName.GetWindowText(strProduct);
                       dlg.m_edtDirectoryServer3.GetWindowText(strServer3);
                       dlg.m_edtPatchFile.GetWindowText(strPatchFile);
                       nAbortable = dlg.m_chkAbortable.GetCheck();
                       nAutoDelete = dlg.m_chkAutoDelete.GetCheck();
                       nSelect = dlg.m_chkSelectHelp.GetCheck();
                       nProxy = dlg.m_chkProxyHelp.GetCheck();
                       nDownload = dlg.m_chkDownloadHelp.GetCheck();
                       SetFocus(dlg.m_edtProductName.m_hWnd);
                   },
                   [](CDialog&) { windows_test::PostKey(UINT(kEsc)); }});
    EXPECT_EQ(strProduct.str(), strLong.substr(0, 259));
    EXPECT_EQ(strServer3.str(), "blanks kept"); // the profile functions trim around a value
    EXPECT_TRUE(strPatchFile.IsEmpty());
    EXPECT_EQ(nAbortable, BST_UNCHECKED); // present but empty: not the default
    EXPECT_EQ(nAutoDelete, BST_CHECKED);
    EXPECT_EQ(nSelect, BST_CHECKED);
    EXPECT_EQ(nProxy, BST_UNCHECKED);
    EXPECT_EQ(nDownload, BST_UNCHECKED); // missing: its default

    const std::string strAfter = ReadFile(strIni);
    for (const char* pszKept : {"; kept\r\n", "[Other]\r\nKey=kept too\r\n", "Unknown=stays\r\n"})
        EXPECT_NE(strAfter.find(pszKept), std::string::npos) << pszKept;
    EXPECT_NE(strAfter.find("ProductName=" + strLong.substr(0, 259) + "\r\n"), std::string::npos);
    EXPECT_NE(strAfter.find("AutoDelete=1\r\n"), std::string::npos);
    EXPECT_NE(strAfter.find("ShowProxyHelp=0\r\n"), std::string::npos);
}

TEST(WindowsSettings, TheOkPathSavesNothing) {
    TempFolder folder;
    const std::string strIni = folder.File("patchdriver.ini");
    SettingsDlg dlg(strIni);
    const INT_PTR nResult = RunModal(dlg, {[&](CDialog&) {
                                               dlg.m_edtProductName.SetWindowText("edited");
                                               SetFocus(dlg.m_edtProductName.m_hWnd);
                                           },
                                           [](CDialog&) { windows_test::PostKey(VK_RETURN); }});
    EXPECT_EQ(nResult, IDOK);
    EXPECT_FALSE(windows_test::FileExists(strIni));
}

} // namespace

namespace {

// The same table as on Linux, here with the system's own path style.
class NativeSettingsPath : public testing::TestWithParam<windows_paths::PathCase> {};

TEST_P(NativeSettingsPath, FollowsTheRule) {
    EXPECT_EQ(SettingsPathFor(GetParam().executable), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(Table, NativeSettingsPath, testing::ValuesIn(windows_paths::kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsSettings, TheDialogsPathIsBesideTheExecutable) {
    char szExe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, szExe, MAX_PATH), 0u);
    CPatchDriverDlg dlg;
    std::string strExpected = szExe;
    CharLowerA(strExpected.data());
    strExpected = strExpected.substr(0, strExpected.rfind('.')) + ".ini";
    EXPECT_EQ(dlg.m_szIniFile.str(), strExpected);
}

} // namespace
