#include "platform/loader.h"

#include "platform/module.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace {
std::vector<const AFX_IMPORT_MODULE*>& Modules() {
    static std::vector<const AFX_IMPORT_MODULE*> modules;
    return modules;
}

std::string ExecutableFolder() {
    const std::string strExe = ExecutablePath();
    return strExe.substr(0, strExe.rfind('/'));
}
} // namespace

AfxImportRegistration::AfxImportRegistration(const AFX_IMPORT_MODULE& module) {
    Modules().push_back(&module);
}

BOOL AfxLoadImports(std::string& strError) {
    const std::string strFolder = ExecutableFolder();
    for (const AFX_IMPORT_MODULE* pModule : Modules()) {
        const std::string strBeside = strFolder + "/" + pModule->pszFile;
        void* hModule = dlopen(strBeside.c_str(), RTLD_NOW | RTLD_LOCAL);
        std::string strWhy;
        if (!hModule) {
            strWhy = dlerror();
            // Only a library that is not there is looked for elsewhere: one that is there but
            // does not load must not be quietly replaced by another of the same name.
            if (access(strBeside.c_str(), F_OK) != 0)
                hModule = dlopen(pModule->pszFile, RTLD_NOW | RTLD_LOCAL);
        }
        if (!hModule) {
            const char* pszLast = dlerror(); // null when the system's path was not tried
            strError = std::string("The patch library ") + pModule->pszFile +
                       " could not be loaded.\n\nLooked for it in " + strFolder +
                       " (the program's folder) and in the system's library path.\n\n" + strWhy +
                       (pszLast ? std::string("\n") + pszLast : std::string());
            return FALSE;
        }
        for (const AFX_IMPORT& import : pModule->imports) {
            dlerror();
            void* pfn = dlsym(hModule, import.pszName);
            if (!pfn) {
                link_map* pMap = nullptr;
                const std::string strWhere = dlinfo(hModule, RTLD_DI_LINKMAP, &pMap) == 0 && pMap
                                                 ? pMap->l_name
                                                 : pModule->pszFile;
                strError = std::string("The function ") + import.pszName +
                           " was not found in the patch library " + strWhere + ".";
                return FALSE;
            }
            std::memcpy(import.ppfn, &pfn, sizeof pfn);
        }
    }
    return TRUE;
}
