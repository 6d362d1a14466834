#include "norvpatch/TlsPart.h"

#include <dlfcn.h>
#include <mutex>

#include "norvpatch/Log.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

namespace {
constexpr const char* kTlsPartFile = "libNorvPatchTls.so";

OpenTls g_open = nullptr;
std::string g_error;
std::once_flag g_once;

void Load() {
    // Beside this library, by full path, never from the library search path; RTLD_LOCAL keeps
    // OpenSSL's symbols out of the caller's namespace.
    // Without the library's own folder there is nowhere safe to load it from.
    const std::string folder = LibraryFolder();
    if (folder.empty()) {
        g_error = std::string("the library's TLS part ") + kTlsPartFile +
                  " is not loaded: the library's own folder cannot be found";
        Log(g_error);
        return;
    }
    const std::string path = folder + "/" + kTlsPartFile;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        g_error = std::string("the library's TLS part ") + kTlsPartFile + " cannot be loaded";
        Log(g_error + ": " + (why ? why : ""));
        return;
    }
    // Never unloaded: OpenSSL keeps process-wide state until the process ends.
    g_open = reinterpret_cast<OpenTls>(dlsym(h, "norvpatch_open_tls"));
    if (!g_open) {
        g_error = std::string("the library's TLS part ") + kTlsPartFile + " is broken";
        Log(g_error);
    }
}
} // namespace

OpenTls TlsPart(std::string* error) {
    std::call_once(g_once, Load);
    if (!g_open && error)
        *error = g_error;
    return g_open;
}

} // namespace norvpatch
