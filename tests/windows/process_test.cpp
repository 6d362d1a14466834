// The built program as a user starts it: PatchDriver.exe copied into a folder of its own,
// beside the recording fake NorvPatch.dll (or without it), run as a process of its own.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/windows/WinDriver.h"

using windows_test::FileExists;
using windows_test::ReadFile;
using windows_test::TempFolder;
using windows_test::TestFolder;
using windows_test::WriteFile;

namespace {

void CopyBeside(const std::string& strFrom, const TempFolder& folder, const std::string& strName) {
    ASSERT_TRUE(CopyFileA(strFrom.c_str(), folder.File(strName).c_str(), FALSE)) << strFrom;
}

// The program started in folder with the arguments, while the fake library's environment holds.
class Program {
public:
    // How long a test waits for the program's window or its end: a few times what a start
    // under Wine takes, and within the watchdog's limit for the two waits of one test.
    static constexpr DWORD kWaitMilliseconds = 15000;

    Program(const TempFolder& folder, const std::string& strArgs,
            const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        for (const auto& [name, value] : environment)
            SetEnvironmentVariableA(name.c_str(), value.c_str());
        std::string strCommandLine = "\"" + folder.File("PatchDriver.exe") + "\" " + strArgs;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        m_bStarted = CreateProcessA(nullptr, strCommandLine.data(), nullptr, nullptr, FALSE, 0,
                                    nullptr, folder.Path().c_str(), &startup, &m_process);
        for (const auto& [name, value] : environment)
            SetEnvironmentVariableA(name.c_str(), nullptr);
    }
    ~Program() {
        if (!m_bStarted)
            return;
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process.hProcess, 99);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return m_bStarted; }

    // The exit status, or -1 when the program has not ended within the time.
    long ExitCode(DWORD dwMilliseconds = kWaitMilliseconds) {
        if (WaitForSingleObject(m_process.hProcess, dwMilliseconds) != WAIT_OBJECT_0)
            return -1;
        DWORD dwCode = 0;
        GetExitCodeProcess(m_process.hProcess, &dwCode);
        return long(dwCode);
    }

    // A top-level window of the program with that class and caption, waited for.
    HWND WaitForWindow(const char* pszClass, const char* pszCaption) {
        for (DWORD i = 0; i < kWaitMilliseconds / 50; ++i, Sleep(50)) {
            for (HWND h = FindWindowExA(nullptr, nullptr, pszClass, pszCaption); h;
                 h = FindWindowExA(nullptr, h, pszClass, pszCaption)) {
                DWORD dwPid = 0;
                GetWindowThreadProcessId(h, &dwPid);
                if (dwPid == m_process.dwProcessId && IsWindowVisible(h))
                    return h;
            }
        }
        return nullptr;
    }

private:
    PROCESS_INFORMATION m_process{};
    bool m_bStarted = false;
};

// A control's text in another process: GetWindowText would give only the window manager's
// caption there, so the control is asked itself.
std::string ControlText(HWND hControl) {
    char szText[512] = "";
    SendMessageA(hControl, WM_GETTEXT, sizeof szText, LPARAM(szText));
    return szText;
}

// The text of a message box: its one static control that has text.
std::string BoxText(HWND hBox) {
    for (HWND h = GetWindow(hBox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char szClass[16] = "";
        GetClassNameA(h, szClass, sizeof szClass);
        if (lstrcmpiA(szClass, "Static") == 0 && !ControlText(h).empty())
            return ControlText(h);
    }
    return {};
}

const std::string kSettings = "[ApplicationInfo]\r\n"
                              "ProductName=Demo\r\n"
                              "AutoDelete=1\r\n"
                              "VersionCheckAbortable=0\r\n";

TEST(WindowsProgram, TheUnattendedRunDownloadsStartsThePatchAndQuitsWithZero) {
    TempFolder folder;
    CopyBeside(TestFolder() + "\\" PATCHDRIVER_EXE, folder, "PatchDriver.exe");
    CopyBeside(TestFolder() + "\\NorvPatch.dll", folder, "NorvPatch.dll");
    CopyBeside(TestFolder() + "\\" MARKER_PATCH_EXE, folder, "patch.exe");
    WriteFile(folder.File("patchdriver.ini"), kSettings);

    // The switch among other arguments, split by the system's rules.
    Program program(folder, "other /DOWNLOAD \"two words\"",
                    {{"FAKE_NORVPATCH_CHECK", "1"},
                     {"FAKE_NORVPATCH_DOWNLOAD", "2"},
                     {"FAKE_NORVPATCH_PATCH_FILE", folder.File("patch.exe")},
                     {"FAKE_NORVPATCH_LOG", folder.File("calls.log")}});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.ExitCode(), 0) << "-1: the program had not ended after 15 s";

    std::string strMark;
    for (int i = 0; i < 100 && strMark.empty(); ++i, Sleep(50))
        strMark = ReadFile(folder.File("patch.exe.ran"));
    EXPECT_EQ(strMark, folder.File("patch.exe")); // started with the field as its command line
    EXPECT_EQ(ReadFile(folder.File("patchdriver.ini")), kSettings); // not written
    EXPECT_TRUE(FileExists(folder.File("patch.exe")));              // not deleted
    const std::string strCalls = ReadFile(folder.File("calls.log"));
    EXPECT_NE(strCalls.find("NR_SetProductName(\"Demo\")\n"), std::string::npos);
    EXPECT_NE(strCalls.find("NR_CheckForPatch(false)\nNR_DownloadPatch()\nNR_GetPatchFile(260)\n"),
              std::string::npos);
}

TEST(WindowsProgram, TheInteractiveRunShowsTheFormAndItsCloseSavesTheSettings) {
    TempFolder folder;
    CopyBeside(TestFolder() + "\\" PATCHDRIVER_EXE, folder, "PatchDriver.exe");
    CopyBeside(TestFolder() + "\\NorvPatch.dll", folder, "NorvPatch.dll");
    WriteFile(folder.File("patchdriver.ini"), kSettings);

    Program program(folder, "download");
    ASSERT_TRUE(program.Started());
    HWND hDlg = program.WaitForWindow("#32770", "Patch Driver");
    ASSERT_NE(hDlg, nullptr) << "the driver's window did not appear within 15 s";
    EXPECT_EQ(ControlText(GetDlgItem(hDlg, IDC_PRODUCT_NAME)), "Demo");
    SendMessageA(GetDlgItem(hDlg, IDC_PRODUCT_NAME), WM_SETTEXT, 0, LPARAM("Typed"));
    // Esc, where the user's key lands: the dialog's loop hands it to IsDialogMessage.
    PostMessageA(GetDlgItem(hDlg, IDC_PRODUCT_NAME), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(program.ExitCode(), 0) << "-1: the program had not ended after 15 s";
    const std::string strAfter = ReadFile(folder.File("patchdriver.ini"));
    EXPECT_NE(strAfter.find("ProductName=Typed\r\n"), std::string::npos) << strAfter;
    EXPECT_NE(strAfter.find("ShowDownloadHelp=0\r\n"), std::string::npos) << strAfter;
}

struct MissingRow {
    const char* name;
    const char* pszLibrary; // copied beside the program as NorvPatch.dll; null for none
    const char* pszMessage;
};

class WindowsMissingLibrary : public testing::TestWithParam<MissingRow> {};

TEST_P(WindowsMissingLibrary, SaysWhatIsMissingAndEnds) {
    TempFolder folder;
    CopyBeside(TestFolder() + "\\" PATCHDRIVER_EXE, folder, "PatchDriver.exe");
    if (GetParam().pszLibrary)
        CopyBeside(TestFolder() + "\\" + GetParam().pszLibrary, folder, "NorvPatch.dll");

    Program program(folder, "-download");
    ASSERT_TRUE(program.Started());
    HWND hBox = program.WaitForWindow("#32770", "PatchDriver.exe");
    ASSERT_NE(hBox, nullptr) << "no box said what is missing within 15 s";
    const std::string strText = BoxText(hBox);
    EXPECT_NE(strText.find(GetParam().pszMessage), std::string::npos) << strText;
    // The system's texts with their inserts filled ("%1"), and each said once, not once for each
    // place looked in.
    EXPECT_EQ(strText.find('%'), std::string::npos) << strText;
    std::set<std::string> lines;
    std::istringstream in(strText);
    for (std::string line; std::getline(in, line);)
        EXPECT_TRUE(line.empty() || lines.insert(line).second) << "said twice: " << line;
    PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.ExitCode(), 1) << "-1: the program had not ended after 15 s";
    EXPECT_FALSE(FileExists(folder.File("patchdriver.ini")));
}

INSTANTIATE_TEST_SUITE_P(
    Start, WindowsMissingLibrary,
    testing::Values(
        MissingRow{"NoLibrary", nullptr, "The patch library NorvPatch.dll could not be loaded."},
        MissingRow{"NoGetPatchFile", "incomplete\\NorvPatch.dll",
                   "The function NR_GetPatchFile was not found in the patch library"},
        // Names as a __stdcall build exports them (_NR_SetParentWindow@4).
        MissingRow{"DecoratedNames", "decorated\\NorvPatch.dll",
                   "The function NR_SetParentWindow was not found in the patch library"},
        MissingRow{"OtherWidth", "otherwidth\\NorvPatch.dll",
                   sizeof(void*) == 8 ? "The patch library NorvPatch.dll could not be loaded.\n\n"
                                        "NorvPatch.dll is a 32-bit library; this is the 64-bit "
                                        "PatchDriver. Use the one in the x86 folder."
                                      : "The patch library NorvPatch.dll could not be loaded.\n\n"
                                        "NorvPatch.dll is a 64-bit library; this is the 32-bit "
                                        "PatchDriver. Use the one in the x64 folder."},
        MissingRow{"NotALibrary", "notalibrary\\NorvPatch.dll",
                   "NorvPatch.dll could not be loaded.\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
