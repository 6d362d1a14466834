#include <dlfcn.h>
#include <mutex>

#include "norvpatch/Log.h"
#include "norvpatch/NetworkJob.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

namespace {
constexpr const char* kNetworkPartFile = "libNorvPatchNetwork.so";

RunNetworkJob g_run = nullptr;
std::string g_error;
std::once_flag g_once;

void Load() {
    // Beside this library, by full path, never from the library search path (nor the working
    // folder, when this library's own cannot be found). RTLD_LOCAL keeps its symbols (and those
    // of the libraries it brings) out of the caller's namespace.
    const std::string folder = LibraryFolder();
    if (folder.empty()) {
        g_error = std::string("the library's network part ") + kNetworkPartFile +
                  " is not loaded: the library's own folder cannot be found";
        Log(g_error);
        return;
    }
    const std::string path = folder + "/" + kNetworkPartFile;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        g_error =
            std::string("the library's network part ") + kNetworkPartFile + " cannot be loaded";
        Log(g_error + ": " + (why ? why : ""));
        return;
    }
    // Never unloaded: the network stack's threads and caches live until the process ends.
    g_run = reinterpret_cast<RunNetworkJob>(dlsym(h, "norvpatch_run_network"));
    if (!g_run) {
        g_error = std::string("the library's network part ") + kNetworkPartFile + " is broken";
        Log(g_error);
    }
}
} // namespace

RunNetworkJob NetworkPart(std::string* error) {
    std::call_once(g_once, Load);
    if (!g_run && error)
        *error = g_error;
    return g_run;
}

} // namespace norvpatch
