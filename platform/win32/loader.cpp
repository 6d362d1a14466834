#include "platform/win32/winsdk.h"

#include "platform/loader.h"

#include <cstring>
#include <vector>

#include "platform/module.h"

namespace {
std::vector<const AFX_IMPORT_MODULE*>& Modules() {
    static std::vector<const AFX_IMPORT_MODULE*> modules;
    return modules;
}

std::string ExecutableFolder() {
    const std::string strExe = ExecutablePath();
    return strExe.substr(0, strExe.find_last_of("\\/"));
}

std::string SystemMessage(DWORD dwError) {
    char* pszText = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, dwError, 0, reinterpret_cast<LPSTR>(&pszText), 0, nullptr);
    std::string strText = n && pszText ? std::string(pszText, n) : std::string();
    LocalFree(pszText);
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText.empty() ? "error " + std::to_string(dwError) : strText;
}
} // namespace

AfxImportRegistration::AfxImportRegistration(const AFX_IMPORT_MODULE& module) {
    Modules().push_back(&module);
}

BOOL AfxLoadImports(std::string& strError) {
    const std::string strFolder = ExecutableFolder();
    for (const AFX_IMPORT_MODULE* pModule : Modules()) {
        const std::string strBeside = strFolder + "\\" + pModule->pszFile;
        HMODULE hModule = LoadLibraryA(strBeside.c_str());
        std::string strWhy;
        if (!hModule) {
            strWhy = SystemMessage(GetLastError());
            // Only a library that is not there is looked for elsewhere: one that is there but
            // does not load must not be quietly replaced by another of the same name.
            if (GetFileAttributesA(strBeside.c_str()) == INVALID_FILE_ATTRIBUTES) {
                hModule = LoadLibraryA(pModule->pszFile);
                if (!hModule)
                    strWhy += "\n" + SystemMessage(GetLastError());
            }
        }
        if (!hModule) {
            strError = std::string("The patch library ") + pModule->pszFile +
                       " could not be loaded.\n\nLooked for it in " + strFolder +
                       " (the program's folder) and in the system's library path.\n\n" + strWhy;
            return FALSE;
        }
        for (const AFX_IMPORT& import : pModule->imports) {
            const FARPROC pfn = GetProcAddress(hModule, import.pszName);
            if (!pfn) {
                char szWhere[MAX_PATH] = "";
                if (!GetModuleFileNameA(hModule, szWhere, sizeof szWhere))
                    lstrcpynA(szWhere, pModule->pszFile, sizeof szWhere);
                strError = std::string("The function ") + import.pszName +
                           " was not found in the patch library " + szWhere + ".";
                return FALSE;
            }
            std::memcpy(import.ppfn, &pfn, sizeof pfn);
        }
    }
    return TRUE;
}
