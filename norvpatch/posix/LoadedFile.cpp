#include <dlfcn.h>

#include "norvpatch/LocalFile.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

std::string FolderOfLoadedFile(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return "";
    const std::string file = AbsolutePath(info.dli_fname);
    const std::size_t slash = file.rfind('/');
    return slash == 0 ? "/" : file.substr(0, slash);
}

} // namespace norvpatch
