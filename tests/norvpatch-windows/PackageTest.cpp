// The Windows package as a user gets it: this width's folder of the zip (PatchDriver.exe, our
// NorvPatch.dll, the keys it trusts, the demo feed, the first-start settings), copied to a new
// place, and PatchDriver.exe -download run there as a process of its own: on the feed as
// shipped, and on the same feed served over loopback http. The run must end by itself with 0
// and the demo patch must have run (it leaves a marker instead of its box, see
// examples/demo-patch/win32/main.cpp). Nobody attends such a run, so any window it opens (the
// driver's failure box, a window of the library) fails the test at once with that window's text.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/norvpatch/LoopbackServer.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPackage = NORVPATCH_PACKAGE;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A window's text in another process, asked of the window itself.
std::string TextOf(HWND window) {
    char text[1024] = "";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 1000,
                        &ignored);
    return text;
}

struct WindowLook {
    DWORD process;
    std::string found;
};

BOOL CALLBACK AddChildText(HWND child, LPARAM param) {
    const std::string text = TextOf(child);
    if (!text.empty())
        *reinterpret_cast<std::string*>(param) += " " + text;
    return TRUE;
}

BOOL CALLBACK AddWindowOfProcess(HWND window, LPARAM param) {
    auto& look = *reinterpret_cast<WindowLook*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != look.process || !IsWindowVisible(window))
        return TRUE;
    look.found += "[" + TextOf(window) + "]";
    EnumChildWindows(window, AddChildText, LPARAM(&look.found));
    return TRUE;
}

// The captions and texts of the process's visible top-level windows, "" when it has none.
std::string WindowsOf(DWORD process) {
    WindowLook look{process, {}};
    EnumWindows(AddWindowOfProcess, LPARAM(&look));
    return look.found;
}

// Sets environment variables for the processes started while it lives, as they were after.
class Environment {
public:
    void Set(const char* name, const std::string& value) {
        char old[32768];
        const DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
        m_saved.emplace_back(name, length ? std::optional<std::string>(old) : std::nullopt);
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~Environment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            SetEnvironmentVariableA(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// This width's package folder copied into a folder of its own (with a blank in its path, as
// under a user's Documents), and a profile and temporary folder for the runs, so that the user's
// record of catalogues and proxy settings in the prefix are never touched.
class UnpackedPackage : public testing::Test {
protected:
    void SetUp() override {
        static int count = 0;
        m_root =
            fs::temp_directory_path() / ("package-test-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(++count));
        m_folder = m_root / "Unpacked here" / "x";
        fs::create_directories(m_folder.parent_path());
        fs::create_directories(m_root / "profile");
        fs::create_directories(m_root / "temp");
        fs::copy(kPackage, m_folder, fs::copy_options::recursive);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // PatchDriver.exe -download started in the package's folder (as Explorer starts it), waited
    // for; "" when it ended by itself with status 0, else what went wrong, with the library's
    // trace.
    std::string RunUnattended() {
        const fs::path trace = m_root / "trace.log";
        Environment environment;
        environment.Set("NORVDEMO_PATCH_MARKER", (m_root / "patch-ran.txt").string());
        environment.Set("NORVPATCH_LOG", trace.string());
        environment.Set("APPDATA", (m_root / "profile").string());
        environment.Set("LOCALAPPDATA", (m_root / "profile").string());
        environment.Set("TEMP", (m_root / "temp").string());
        environment.Set("TMP", (m_root / "temp").string());

        std::string command = "\"" + (m_folder / "PatchDriver.exe").string() + "\" -download";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            m_folder.string().c_str(), &startup, &process))
            return "PatchDriver.exe did not start: error " + std::to_string(GetLastError());

        std::string problem;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
            const std::string windows = WindowsOf(process.dwProcessId);
            if (!windows.empty())
                problem = "the unattended run opened a window: " + windows;
            else if (std::chrono::steady_clock::now() > give_up)
                problem = "the unattended run had not ended after 60 s";
            if (!problem.empty()) {
                TerminateProcess(process.hProcess, 99);
                WaitForSingleObject(process.hProcess, 5000);
                break;
            }
        }
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (problem.empty() && status != 0)
            problem = "the unattended run ended with status " + std::to_string(status);
        return problem.empty() ? "" : problem + "\nThe library's trace:\n" + ReadAll(trace);
    }

    // The demo patch's marker: its own path, then its command line; waited for, since the
    // driver does not wait for the patch it starts.
    std::string PatchMarker() const {
        const fs::path marker = m_root / "patch-ran.txt";
        std::string text;
        for (int i = 0; i < 100 && !Contains(text, "\n"); ++i, Sleep(100))
            text = ReadAll(marker);
        return text;
    }

    // Checks that the run found and downloaded the patch, and that the patch it started is the
    // verified copy of the feed's demo patch in the temporary folder (the settings name no patch
    // folder).
    void ExpectThePatchRan() {
        const std::string trace = ReadAll(m_root / "trace.log");
        EXPECT_TRUE(Contains(trace, "NR_CheckForPatch -> 1")) << trace;
        EXPECT_TRUE(Contains(trace, "NR_DownloadPatch -> 2")) << trace;
        // The path the driver shows in its field, spelt as the system spells paths.
        const std::size_t answer = trace.find("NR_GetPatchFile -> ");
        ASSERT_NE(answer, std::string::npos) << trace;
        const std::string given = trace.substr(answer, trace.find('\n', answer) - answer);
        EXPECT_TRUE(Contains(given, "\\NorvDemoPatch.exe") && !Contains(given, "/")) << given;
        const std::string marker = PatchMarker();
        ASSERT_TRUE(Contains(marker, "\n")) << "the demo patch did not run within 10 s";
        const fs::path patch = marker.substr(0, marker.find('\n'));
        EXPECT_EQ(patch.filename(), "NorvDemoPatch.exe") << marker;
        std::error_code error;
        EXPECT_TRUE(fs::equivalent(patch.parent_path(), m_root / "temp", error)) << marker;
        EXPECT_TRUE(ReadAll(patch) == ReadAll(m_folder / "demo-feed/patches/NorvDemoPatch.exe"))
            << patch << " is not the feed's demo patch";
    }

    fs::path m_root;
    fs::path m_folder;
};

TEST_F(UnpackedPackage, TheShippedFeedGivesThePatchAndTheUnattendedRunStartsIt) {
    const std::string settings = ReadAll(m_folder / "PatchDriver.ini");
    const std::string problem = RunUnattended();
    ASSERT_TRUE(problem.empty()) << problem;
    ExpectThePatchRan();
    EXPECT_EQ(ReadAll(m_folder / "PatchDriver.ini"), settings); // the run saves nothing
}

TEST_F(UnpackedPackage, TheSameFeedServedOverHttpCountsThroughItsSignature) {
    // Every file of the unpacked feed at its path below the server's root, as a web server
    // serving that folder would answer.
    testing_support::LoopbackServer server;
    ASSERT_NE(server.Port(), 0) << "the loopback server could not listen";
    const fs::path feed = m_folder / "demo-feed";
    for (const auto& entry : fs::recursive_directory_iterator(feed)) {
        if (entry.is_regular_file())
            server.Serve("/" + fs::relative(entry.path(), feed).generic_string(),
                         ReadAll(entry.path()));
    }
    std::string settings = ReadAll(m_folder / "PatchDriver.ini");
    const std::string shipped = "DirectoryServer1=demo-feed\r\n";
    ASSERT_TRUE(Contains(settings, shipped)) << settings;
    settings.replace(settings.find(shipped), shipped.size(),
                     "DirectoryServer1=" + server.Url() + "\r\n");
    std::ofstream(m_folder / "PatchDriver.ini", std::ios::binary) << settings;

    const std::string problem = RunUnattended();
    ASSERT_TRUE(problem.empty()) << problem;
    ExpectThePatchRan();
    // Over plain http the catalogue counts only through its signature by the package's key.
    for (const char* path :
         {"/catalogue.ini", "/catalogue.ini.sig", "/hosts.ini", "/patches/NorvDemoPatch.exe"})
        EXPECT_GE(server.CountRequests(path), 1) << path << " was not asked for";
}

// What the zip holds for this width: everything the demo chain needs, and never the private
// half of the key the feed was signed with.
TEST(Package, HoldsTheDemoChainAndNoPrivateKey) {
    for (const char* file :
         {"PatchDriver.exe", "NorvPatch.dll", "norvpatch-trusted-keys.txt", "PatchDriver.html",
          "PatchDriver.ini", "demo-feed/catalogue.ini", "demo-feed/catalogue.ini.sig",
          "demo-feed/hosts.ini", "demo-feed/patches/NorvDemoPatch.exe"})
        EXPECT_TRUE(fs::is_regular_file(kPackage / file)) << file << " is missing";
    for (const auto& entry : fs::recursive_directory_iterator(kPackage)) {
        if (entry.is_regular_file()) {
            EXPECT_FALSE(Contains(ReadAll(entry.path()), "PRIVATE KEY")) << entry.path();
        }
    }
}

// The library's export table holds the 16 functions by their plain names and nothing else, and
// it imports only the system's DLLs: no run-time of the compiler's (libgcc, libstdc++,
// libwinpthread) and no libgcrypt beside it.
TEST(Package, TheLibraryExportsTheSixteenFunctionsAndNeedsOnlySystemDlls) {
    const HMODULE library = LoadLibraryExW((kPackage / "NorvPatch.dll").wstring().c_str(), nullptr,
                                           DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(library, nullptr) << "error " << GetLastError();
    const auto* base = reinterpret_cast<const BYTE*>(library);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto& directories = nt->OptionalHeader.DataDirectory;

    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        base + directories[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        exported.insert(reinterpret_cast<const char*>(base + names[i]));
    const std::set<std::string> sixteen = {"NR_SetParentWindow",
                                           "NR_SetProductName",
                                           "NR_SetDisplayName",
                                           "NR_SetPatchFolder",
                                           "NR_SetCurrentVersion",
                                           "NR_ClearDirectoryServers",
                                           "NR_AddDirectoryServer",
                                           "NR_SetSelectDlgImageFile",
                                           "NR_SetProxyDlgImageFile",
                                           "NR_SetDownloadDlgImageFile",
                                           "NR_SetSelectDlgHelpCallback",
                                           "NR_SetProxyDlgHelpCallback",
                                           "NR_SetDownloadDlgHelpCallback",
                                           "NR_CheckForPatch",
                                           "NR_DownloadPatch",
                                           "NR_GetPatchFile"};
    EXPECT_EQ(exported, sixteen);
    EXPECT_EQ(exports->NumberOfFunctions, 16u); // no function exported by ordinal alone

    std::vector<std::string> imported;
    for (const auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
             base + directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
         import->Name; ++import)
        imported.emplace_back(reinterpret_cast<const char*>(base + import->Name));
    EXPECT_FALSE(imported.empty());
    for (const std::string& dll : imported)
        EXPECT_NE(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, dll.c_str(), 3, "lib", 3),
                  CSTR_EQUAL)
            << dll << " is not the system's";
    FreeLibrary(library);
}

// The library says what it is, as the driver does: a DLL's version record with its names.
TEST(Package, TheLibraryHasAVersionRecord) {
    const std::wstring dll = (kPackage / "NorvPatch.dll").wstring();
    DWORD ignored = 0;
    std::vector<BYTE> record(GetFileVersionInfoSizeW(dll.c_str(), &ignored));
    ASSERT_FALSE(record.empty()) << "no version record";
    ASSERT_TRUE(GetFileVersionInfoW(dll.c_str(), 0, DWORD(record.size()), record.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
    wchar_t* name = nullptr;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\StringFileInfo\\040904b0\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
    EXPECT_EQ(std::wstring(name), L"NorvPatch.dll");
}

} // namespace
