// The built PatchDriver.exe as a file: the machine it is for, its one export, the manifest that
// has it run as whoever starts it, its version record, and the help page beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/windows/WinDriver.h"

using windows_test::ReadFile;
using windows_test::TestFolder;

namespace {

constexpr bool k64 = sizeof(void*) == 8;

std::string ProgramPath() {
    return TestFolder() + "\\" PATCHDRIVER_EXE;
}

// The parts of a PE file the tests read, from its bytes.
class PeFile {
public:
    explicit PeFile(const std::string& strBytes) : m_bytes(strBytes) {
        if (m_bytes.size() < sizeof(IMAGE_DOS_HEADER))
            return;
        const auto* dos = At<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
            return;
        m_nt = size_t(dos->e_lfanew);
        const auto* signature = At<DWORD>(m_nt);
        m_bValid = signature && *signature == IMAGE_NT_SIGNATURE &&
                   At<IMAGE_FILE_HEADER>(m_nt + 4) != nullptr;
    }

    bool Valid() const { return m_bValid; }
    WORD Machine() const { return Header().Machine; }
    WORD OptionalMagic() const { return *At<WORD>(Optional()); }

    // The names of the export table, in its order.
    std::vector<std::string> ExportNames() const {
        const IMAGE_DATA_DIRECTORY* directory = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
        if (!directory || !directory->VirtualAddress)
            return {};
        const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(Offset(directory->VirtualAddress));
        if (!exports)
            return {};
        std::vector<std::string> names;
        for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
            const auto* rva = At<DWORD>(Offset(exports->AddressOfNames) + i * sizeof(DWORD));
            const size_t at = rva ? Offset(*rva) : 0;
            if (!at)
                return {};
            names.emplace_back(m_bytes.c_str() + at);
        }
        return names;
    }

private:
    template <typename T> const T* At(size_t offset) const {
        return offset + sizeof(T) <= m_bytes.size()
                   ? reinterpret_cast<const T*>(m_bytes.data() + offset)
                   : nullptr;
    }
    const IMAGE_FILE_HEADER& Header() const { return *At<IMAGE_FILE_HEADER>(m_nt + 4); }
    size_t Optional() const { return m_nt + 4 + sizeof(IMAGE_FILE_HEADER); }
    const IMAGE_DATA_DIRECTORY* Directory(int index) const {
        const bool bPlus = OptionalMagic() == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
        const size_t directories =
            Optional() + (bPlus ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
        return At<IMAGE_DATA_DIRECTORY>(directories + index * sizeof(IMAGE_DATA_DIRECTORY));
    }
    // The file offset of an address in the loaded image, 0 when no section holds it.
    size_t Offset(DWORD rva) const {
        const size_t sections = Optional() + Header().SizeOfOptionalHeader;
        for (WORD i = 0; i < Header().NumberOfSections; ++i) {
            const auto* section =
                At<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER));
            if (section && rva >= section->VirtualAddress &&
                rva < section->VirtualAddress + section->SizeOfRawData)
                return rva - section->VirtualAddress + section->PointerToRawData;
        }
        return 0;
    }

    std::string m_bytes;
    size_t m_nt = 0;
    bool m_bValid = false;
};

TEST(WindowsExecutable, IsForThisWidthsMachineAndExportsTheCopyAssignmentOfAutoUpdateC) {
    const PeFile exe(ReadFile(ProgramPath()));
    ASSERT_TRUE(exe.Valid()) << ProgramPath();
    EXPECT_EQ(exe.Machine(), k64 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(exe.OptionalMagic(),
              k64 ? IMAGE_NT_OPTIONAL_HDR64_MAGIC : IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    // AutoUpdateC& AutoUpdateC::operator=(const AutoUpdateC&), and nothing else.
    EXPECT_EQ(exe.ExportNames(), std::vector<std::string>{"_ZN11AutoUpdateCaSERKS_"});
}

// A resource of the program, as the system's loader finds it.
std::string Resource(LPCSTR pszName, LPCSTR pszType) {
    HMODULE hModule = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!hModule)
        return {};
    std::string strData;
    if (HRSRC hResource = FindResourceA(hModule, pszName, pszType)) {
        const void* p = LockResource(LoadResource(hModule, hResource));
        if (p)
            strData.assign(static_cast<const char*>(p), SizeofResource(hModule, hResource));
    }
    FreeLibrary(hModule);
    return strData;
}

TEST(WindowsExecutable, ItsManifestRunsItAsTheInvokerOnTheSystemsItNames) {
    const std::string strManifest = Resource(CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    ASSERT_FALSE(strManifest.empty()) << "no manifest in " << ProgramPath();
    EXPECT_NE(strManifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos)
        << strManifest;
    EXPECT_NE(
        strManifest.find(k64 ? "processorArchitecture=\"amd64\"" : "processorArchitecture=\"x86\""),
        std::string::npos)
        << strManifest;
    for (const char* pszSystem : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                                  "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) // 10 and 11
        EXPECT_NE(strManifest.find(std::string("<supportedOS Id=\"") + pszSystem + "\"/>"),
                  std::string::npos)
            << pszSystem;
}

TEST(WindowsExecutable, ItsVersionRecordNamesTheProductAndTheFileVersion) {
    const std::string strPath = ProgramPath();
    DWORD dwHandle = 0;
    const DWORD dwSize = GetFileVersionInfoSizeA(strPath.c_str(), &dwHandle);
    ASSERT_GT(dwSize, 0u) << "no version record in " << strPath;
    std::vector<char> info(dwSize);
    ASSERT_TRUE(GetFileVersionInfoA(strPath.c_str(), 0, dwSize, info.data()));
    const auto text = [&](const char* pszName) {
        char* p = nullptr;
        UINT n = 0;
        const std::string strQuery = std::string("\\StringFileInfo\\040904b0\\") + pszName;
        return VerQueryValueA(info.data(), strQuery.c_str(), reinterpret_cast<void**>(&p), &n) && p
                   ? std::string(p)
                   : std::string("(none)");
    };
    EXPECT_EQ(text("ProductName"), "Patch Driver");
    EXPECT_EQ(text("FileVersion"), "1.0.0.0");
    EXPECT_EQ(text("OriginalFilename"), "PatchDriver.exe");
    EXPECT_EQ(text("FileDescription"), k64 ? "Patch Driver (64-bit)" : "Patch Driver (32-bit)");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &n) && fixed);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u); // 1.0
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
}

TEST(WindowsExecutable, TheHelpPageBesideItGivesTheWindowsSettingsRule) {
    std::string strPage = ProgramPath();
    strPage = strPage.substr(0, strPage.rfind('.')) + ".html";
    const std::string strHtml = ReadFile(strPage);
    ASSERT_FALSE(strHtml.empty()) << strPage;
    EXPECT_NE(strHtml.find("<code>c:\\tools\\patchdriver\\x86\\patchdriver.ini</code>"),
              std::string::npos);
    EXPECT_NE(strHtml.find("lower-cased"), std::string::npos);
    EXPECT_EQ(strHtml.find("/opt/tools"), std::string::npos); // the Linux rule's example
    EXPECT_NE(strHtml.find("<section id=\"0x20066\">"), std::string::npos);
}

} // namespace
