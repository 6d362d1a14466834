#include "platform/loader.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

BOOL AfxLoadImports(std::string& error) {
    const std::string folder = AfxExecutableFolder();
    for (const AFX_IMPORT_MODULE* module : AfxRegisteredImports()) {
        const std::string beside = folder + "/" + module->pszFile;
        void* handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        std::string why;
        if (!handle) {
            why = dlerror();
            // Only a library that is not there is looked for elsewhere: one that is there but
            // does not load must not be quietly replaced by another of the same name.
            if (access(beside.c_str(), F_OK) != 0)
                handle = dlopen(module->pszFile, RTLD_NOW | RTLD_LOCAL);
        }
        if (!handle) {
            const char* last = dlerror(); // null when the system's path was not tried
            error = AfxLibraryNotLoaded(module->pszFile, folder,
                                        why + (last ? std::string("\n") + last : std::string()));
            return FALSE;
        }
        for (const AFX_IMPORT& import : module->imports) {
            dlerror();
            void* address = dlsym(handle, import.pszName);
            if (!address) {
                link_map* linkMap = nullptr;
                const std::string where = dlinfo(handle, RTLD_DI_LINKMAP, &linkMap) == 0 && linkMap
                                              ? linkMap->l_name
                                              : module->pszFile;
                error = AfxFunctionNotFound(import.pszName, where);
                return FALSE;
            }
            std::memcpy(import.ppfn, &address, sizeof address);
        }
    }
    return TRUE;
}
