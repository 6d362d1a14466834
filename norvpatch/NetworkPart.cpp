#include "norvpatch/NetworkPart.h"

#include <dlfcn.h>
#include <mutex>

#include "norvpatch/Log.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

namespace {
constexpr const char* kNetworkPartFile = "libNorvPatchNetwork.so";

LoadedNetworkPart g_part;
std::once_flag g_once;
} // namespace

LoadedNetworkPart LoadNetworkPart(const std::string& folder) {
    LoadedNetworkPart part;
    if (folder.empty()) {
        part.error = std::string("the library's network part ") + kNetworkPartFile +
                     " is not loaded: the library's own folder cannot be found";
        Log(part.error);
        return part;
    }
    // RTLD_LOCAL keeps its symbols (and those of the libraries it brings) out of the caller's
    // namespace.
    const std::string path = folder + "/" + kNetworkPartFile;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        part.error =
            std::string("the library's network part ") + kNetworkPartFile + " cannot be loaded";
        Log(part.error + ": " + (why ? why : ""));
        return part;
    }
    part.run = reinterpret_cast<RunNetworkJob>(dlsym(h, "norvpatch_run_network"));
    if (!part.run) {
        part.error = std::string("the library's network part ") + kNetworkPartFile + " is broken";
        Log(part.error);
    }
    return part;
}

RunNetworkJob NetworkPart(std::string* error) {
    std::call_once(g_once, [] { g_part = LoadNetworkPart(LibraryFolder()); });
    if (!g_part.run && error)
        *error = g_part.error;
    return g_part.run;
}

} // namespace norvpatch
