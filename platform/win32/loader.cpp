#include "platform/win32/winsdk.h"

#include "platform/loader.h"

#include <cstring>

namespace {
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}
} // namespace

BOOL AfxLoadImports(std::string& error) {
    const std::string folder = AfxExecutableFolder();
    for (const AFX_IMPORT_MODULE* entry : AfxRegisteredImports()) {
        const std::string beside = folder + "\\" + entry->pszFile;
        HMODULE module = LoadLibraryA(beside.c_str());
        std::string why;
        if (!module) {
            why = SystemMessage(GetLastError());
            // Only a library that is not there is looked for elsewhere: one that is there but
            // does not load must not be quietly replaced by another of the same name.
            if (GetFileAttributesA(beside.c_str()) == INVALID_FILE_ATTRIBUTES) {
                module = LoadLibraryA(entry->pszFile);
                if (!module)
                    why += "\n" + SystemMessage(GetLastError());
            }
        }
        if (!module) {
            error = AfxLibraryNotLoaded(entry->pszFile, folder, why);
            return FALSE;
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
