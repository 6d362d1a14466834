// The driver against a library built as a real one of its era is (abi/AbiNorvPatch.c: C, __cdecl,
// plain names from a .def file), bound by the driver's own loader from this executable's folder
// with nothing linked in its place: the calls arrive in order with their arguments, the library's
// calls back into the driver return their results, and the caller leaves the stack as it found
// it, call after call. Then the program itself, started beside that library and nothing else.
#include "ui/PatchDriverDlg.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/windows/WinDriver.h"

using windows_test::FileExists;
using windows_test::MessageBoxRecorder;
using windows_test::ReadFile;
using windows_test::RunModal;
using windows_test::TempFolder;
using windows_test::TestFolder;

namespace {

// One logged call: "NR_SetProductName(\"Demo\")" and the library function's frame address.
struct Call {
    std::string text;
    std::string frame;
};

std::vector<Call> ReadCalls(const std::string& strLog) {
    std::vector<Call> calls;
    std::istringstream lines(ReadFile(strLog));
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.rfind(" @");
        calls.push_back(at == std::string::npos ? Call{line, ""}
                                                : Call{line.substr(0, at), line.substr(at + 2)});
    }
    return calls;
}

std::vector<std::string> Texts(const std::vector<Call>& calls) {
    std::vector<std::string> texts;
    for (const Call& call : calls)
        texts.push_back(call.text);
    return texts;
}

// How the library prints a pointer-sized value.
std::string Address(const void* p) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return sz;
}

// Sets an environment variable for the test's lifetime.
class Environment {
public:
    Environment(const char* pszName, const std::string& strValue) : m_pszName(pszName) {
        SetEnvironmentVariableA(pszName, strValue.c_str());
    }
    ~Environment() { SetEnvironmentVariableA(m_pszName, nullptr); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* m_pszName;
};

class AbiLibrary : public testing::Test {
protected:
    // Runs the driver dialog on a settings file that does not exist, fills the form and, once
    // the form is shown, runs act.
    void Run(const std::function<void(CPatchDriverDlg&)>& act) {
        CPatchDriverDlg dlg;
        dlg.m_szIniFile = CString(m_folder.File("none.ini"));
        m_pDlg = &dlg;
        RunModal(dlg, {[&](CDialog&) {
                     m_strWindow = Address(dlg.m_hWnd);
                     act(dlg);
                 }});
        m_pDlg = nullptr;
    }

    static void Click(CPatchDriverDlg& dlg, int nButton) {
        SendMessageA(GetDlgItem(dlg.m_hWnd, nButton), BM_CLICK, 0, 0);
    }

    TempFolder m_folder;
    Environment m_log{"FAKE_NORVPATCH_LOG", m_folder.File("calls.log")};
    MessageBoxRecorder m_recorder;
    CPatchDriverDlg* m_pDlg = nullptr;
    std::string m_strWindow;
};

TEST_F(AbiLibrary, CallsArriveInOrderWithTheirArgumentsAndTheCallbacksAnswer) {
    Environment check("FAKE_NORVPATCH_CHECK", "1");
    Environment download("FAKE_NORVPATCH_DOWNLOAD", "2");
    Environment file("FAKE_NORVPATCH_PATCH_FILE", "C:\\Patches\\patch 1.2.exe");
    std::string strPatchFile;
    // Every field its own value, so that two crossed arguments show.
    Run([&](CPatchDriverDlg& d) {
        d.m_edtProductName.SetWindowText("Product");
        d.m_edtDisplayName.SetWindowText("Display");
        d.m_edtPatchFolder.SetWindowText("C:\\Patches");
        d.m_edtCurrentVersion.SetWindowText("1.2");
        d.m_edtDirectoryServer1.SetWindowText("first");
        d.m_edtDirectoryServer3.SetWindowText("third");
        d.m_edtSelectImage.SetWindowText("select.bmp");
        d.m_edtProxyImage.SetWindowText("proxy.bmp");
        d.m_edtDownloadImage.SetWindowText("download.bmp");
        d.m_chkSelectHelp.SetCheck(1);
        d.m_chkProxyHelp.SetCheck(0);
        d.m_chkDownloadHelp.SetCheck(1);
        d.m_chkAbortable.SetCheck(0);
        Click(d, IDC_CHECK_VERSION);
        Click(d, IDC_SELECT_AND_DOWNLOAD);
        CString str;
        d.m_edtPatchFile.GetWindowText(str);
        strPatchFile = str.str();
    });

    const std::vector<std::string> configuration = {
        "NR_SetParentWindow(" + m_strWindow + ")",
        "NR_SetProductName(\"Product\")",
        "NR_SetDisplayName(\"Display\")",
        "NR_SetPatchFolder(\"C:\\Patches\")",
        "NR_SetCurrentVersion(\"1.2\")",
        "NR_ClearDirectoryServers()",
        "NR_AddDirectoryServer(\"first\")",
        "NR_AddDirectoryServer(\"third\")",
        "NR_SetSelectDlgImageFile(\"select.bmp\")",
        "NR_SetSelectDlgHelpCallback(callback)",
        "NR_SetProxyDlgImageFile(\"proxy.bmp\")",
        "NR_SetProxyDlgHelpCallback(null)",
        "NR_SetDownloadDlgImageFile(\"download.bmp\")",
        "NR_SetDownloadDlgHelpCallback(callback)",
    };
    std::vector<std::string> expected = configuration;
    // The help callbacks' boxes were answered with OK (1), which the library got back.
    for (const char* psz : {"NR_CheckForPatch(false)", "help 0 returned 1", "help 2 returned 1"})
        expected.push_back(psz);
    expected.insert(expected.end(), configuration.begin(), configuration.end());
    for (const char* psz : {"NR_DownloadPatch()", "NR_GetPatchFile(260)"})
        expected.push_back(psz);
    EXPECT_EQ(Texts(ReadCalls(m_folder.File("calls.log"))), expected);
    EXPECT_EQ(strPatchFile, "C:\\Patches\\patch 1.2.exe"); // what the library wrote in the buffer

    std::vector<std::string> boxes;
    for (const MessageBoxRecord& box : m_recorder.boxes)
        boxes.push_back(box.caption + ": " + box.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Demo Alert: User requested help on the Select Host Dialog",
                         "Demo Alert: User requested help on the Download Dialog",
                         "Version Check: Patch Found",
                         "Select and Download: Patch Downloaded",
                     }));
}

TEST_F(AbiLibrary, TheStackIsWhereItWasAtEveryCallOverManyOperations) {
    constexpr int kOperations = 30;
    Run([&](CPatchDriverDlg& d) {
        d.m_edtProductName.SetWindowText("Product");
        d.m_edtDirectoryServer2.SetWindowText("server");
        for (int i = 0; i < kOperations; ++i)
            Click(d, IDC_CHECK_VERSION);
    });

    // A call after which the stack is not where it was before moves every later call of the same
    // function. The 13 configuration calls come from one function: those of one argument each
    // find the stack at one place, whether the caller stores the arguments into space it keeps
    // or pushes and pops them. And each operation is the same 14 calls from the same places.
    const std::vector<Call> calls = ReadCalls(m_folder.File("calls.log"));
    constexpr size_t kPerOperation = 14;
    ASSERT_EQ(calls.size(), kOperations * kPerOperation);
    EXPECT_EQ(calls[kPerOperation - 1].text, "NR_CheckForPatch(true)");
    for (size_t i = 1; i < kPerOperation - 1; ++i) {
        if (calls[i].text.ends_with("()"))
            continue; // NR_ClearDirectoryServers takes no argument
        EXPECT_EQ(calls[i].frame, calls[0].frame)
            << calls[i].text << " found the stack elsewhere than " << calls[0].text;
    }
    for (size_t i = kPerOperation; i < calls.size(); ++i) {
        const Call& first = calls[i % kPerOperation];
        ASSERT_FALSE(first.frame.empty()) << first.text;
        ASSERT_EQ(calls[i].text, first.text) << "call " << i;
        ASSERT_EQ(calls[i].frame, first.frame)
            << "call " << i << ", " << calls[i].text << ", in operation " << i / kPerOperation + 1
            << ": the stack moved since the first operation";
    }
    EXPECT_EQ(m_recorder.boxes.size(), size_t(kOperations));
}

// The program started in its own folder beside this library and nothing else, as a user on
// Windows runs it unattended.
TEST(AbiProgram, TheUnattendedRunBesideTheLibraryStartsThePatchAndEndsWithZero) {
    TempFolder folder;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{PATCHDRIVER_EXE, "PatchDriver.exe"},
          {"NorvPatch.dll", "NorvPatch.dll"},
          {MARKER_PATCH_EXE, "patch.exe"}})
        ASSERT_TRUE(CopyFileA((TestFolder() + "\\" + from).c_str(), folder.File(to).c_str(), FALSE))
            << from;
    Environment check("FAKE_NORVPATCH_CHECK", "1");
    Environment download("FAKE_NORVPATCH_DOWNLOAD", "2");
    Environment file("FAKE_NORVPATCH_PATCH_FILE", folder.File("patch.exe"));
    Environment log("FAKE_NORVPATCH_LOG", folder.File("calls.log"));

    std::string strCommandLine = "\"" + folder.File("PatchDriver.exe") + "\" -download";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, strCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.Path().c_str(), &startup, &process));
    const DWORD dwWait = WaitForSingleObject(process.hProcess, 30000);
    DWORD dwCode = 99;
    if (dwWait == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &dwCode);
    else
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(dwWait, WAIT_OBJECT_0) << "the unattended run did not end within 30 s";
    EXPECT_EQ(dwCode, 0u);

    std::string strMark;
    for (int i = 0; i < 100 && strMark.empty(); ++i, Sleep(50))
        strMark = ReadFile(folder.File("patch.exe.ran"));
    EXPECT_EQ(strMark, folder.File("patch.exe"));
    const std::vector<std::string> calls = Texts(ReadCalls(folder.File("calls.log")));
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"NR_CheckForPatch(true)", "NR_DownloadPatch()",
                                        "NR_GetPatchFile(260)"}));
    EXPECT_TRUE(FileExists(folder.File("patch.exe")));
}

} // namespace
