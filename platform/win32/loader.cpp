#include "platform/win32/winsdk.h"

#include "platform/loader.h"

#include <cstring>
#include <fstream>

#include "platform/module.h"

namespace {
// The system's text for code, its inserts filled with file (the system's texts for a library
// that will not load name it as %1).
std::string SystemMessage(DWORD code, const std::string& file) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : AfxFillMessageInserts(message, file);
}

// The width a library file is built for, from the machine its PE header names: 32, 64, or 0 for
// a file that is no such library or of another processor.
int LibraryBits(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char dos[64] = {};
    if (!file.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return 0;
    std::uint32_t peOffset = 0;
    std::memcpy(&peOffset, dos + 0x3c, sizeof peOffset);
    unsigned char pe[6] = {};
    if (!file.seekg(peOffset) || !file.read(reinterpret_cast<char*>(pe), sizeof pe) ||
        std::memcmp(pe, "PE\0\0", 4) != 0)
        return 0;
    switch (pe[4] | pe[5] << 8) {
    case IMAGE_FILE_MACHINE_I386:
        return 32;
    case IMAGE_FILE_MACHINE_AMD64:
        return 64;
    default:
        return 0;
    }
}

// Why the library at path would not load: that it is of the other width, when it is, as the
// system's text for that says only that the file is bad; else the system's text for code.
std::string WhyNotLoaded(const std::string& path, LPCSTR file, DWORD code) {
    constexpr int kProgramBits = sizeof(void*) * 8;
    const int bits = LibraryBits(path);
    if (bits && bits != kProgramBits) {
        std::string program = ExecutablePath();
        program = program.substr(program.find_last_of(kNativeSeparators) + 1);
        program = program.substr(0, program.rfind('.'));
        return AfxLibraryOfOtherWidth(file, bits, kProgramBits, program);
    }
    return SystemMessage(code, path);
}
} // namespace

BOOL AfxLoadImports(std::string& error) {
    const std::string folder = AfxExecutableFolder();
    for (const AFX_IMPORT_MODULE* entry : AfxRegisteredImports()) {
        const std::string beside = folder + "\\" + entry->pszFile;
        HMODULE module = LoadLibraryA(beside.c_str());
        if (!module) {
            const DWORD code = GetLastError();
            // Only a library that is not there is looked for elsewhere: one that is there but
            // does not load must not be quietly replaced by another of the same name.
            if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES) {
                error = AfxLibraryFoundNotLoaded(entry->pszFile,
                                                 WhyNotLoaded(beside, entry->pszFile, code));
                return FALSE;
            }
            module = LoadLibraryA(entry->pszFile);
            if (!module) {
                // The system's path: where the search found a file, what is wrong with that
                // one; else the search's one answer (not once more for the program's folder).
                const DWORD searched = GetLastError();
                char found[MAX_PATH] = "";
                const DWORD n =
                    SearchPathA(nullptr, entry->pszFile, nullptr, sizeof found, found, nullptr);
                error = AfxLibraryNotLoaded(entry->pszFile, folder,
                                            n && n < sizeof found
                                                ? WhyNotLoaded(found, entry->pszFile, searched)
                                                : SystemMessage(searched, entry->pszFile));
                return FALSE;
            }
        }
        for (const AFX_IMPORT& import : entry->imports) {
            const FARPROC function = GetProcAddress(module, import.pszName);
            if (!function) {
                char where[MAX_PATH] = "";
                if (!GetModuleFileNameA(module, where, sizeof where))
                    lstrcpynA(where, entry->pszFile, sizeof where);
                error = AfxFunctionNotFound(import.pszName, where);
                return FALSE;
            }
            std::memcpy(import.ppfn, &function, sizeof function);
        }
    }
    return TRUE;
}
