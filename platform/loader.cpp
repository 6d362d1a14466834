#include "platform/loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <vector>

namespace {
std::vector<const AFX_IMPORT_MODULE*>& Modules() {
    static std::vector<const AFX_IMPORT_MODULE*> modules;
    return modules;
}

std::string ExecutableFolder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath().toStdString();
}
} // namespace

AfxImportRegistration::AfxImportRegistration(const AFX_IMPORT_MODULE& module) {
    Modules().push_back(&module);
}

BOOL AfxLoadImports(std::string& strError) {
    for (const AFX_IMPORT_MODULE* pModule : Modules()) {
        const std::string strFolder = ExecutableFolder();
        const std::string strBeside = strFolder + "/" + pModule->pszFile;
        void* hModule = dlopen(strBeside.c_str(), RTLD_NOW | RTLD_LOCAL);
        std::string strWhy;
        if (!hModule) {
            strWhy = dlerror();
            hModule = dlopen(pModule->pszFile, RTLD_NOW | RTLD_LOCAL);
        }
        if (!hModule) {
            strError = std::string("The patch library ") + pModule->pszFile +
                       " could not be loaded.\n\nLooked for it in " + strFolder +
                       " (the program's folder) and in the system's library path.\n\n" + strWhy +
                       "\n" + dlerror();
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
