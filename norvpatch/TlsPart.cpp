#include "norvpatch/TlsPart.h"

#include <dlfcn.h>
#include <mutex>

#include "norvpatch/KeptConnections.h"
#include "norvpatch/Log.h"
#include "norvpatch/TlsTrust.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

namespace {
// A named CA bundle goes to the GnuTLS part, the system's store to the OpenSSL part.
constexpr const char* kSystemStorePart = "libNorvPatchTls.so";
constexpr const char* kBundlePart = "libNorvPatchTlsBundle.so";

using ReleaseTls = bool (*)();

struct Part {
    explicit Part(const char* name) : file(name) {}
    const char* file;
    OpenTls open = nullptr;
    std::string error;
    std::mutex mutex;
    bool tried = false;
    void* handle = nullptr;
    // Set for a part that can be unloaded (the GnuTLS one; OpenSSL pins itself in the process).
    ReleaseTls release = nullptr;

    void Load() {
        // Beside this library, by full path, never from the library search path (nor the
        // working folder, when this library's own cannot be found); RTLD_LOCAL keeps the TLS
        // library's symbols out of the caller's namespace.
        const std::string folder = LibraryFolder();
        if (folder.empty()) {
            error = std::string("the library's TLS part ") + file +
                    " is not loaded: the library's own folder cannot be found";
            norvpatch::Log(error);
            return;
        }
        const std::string path = folder + "/" + file;
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* why = dlerror();
            error = std::string("the library's TLS part ") + file + " cannot be loaded";
            norvpatch::Log(error + ": " + (why ? why : ""));
            return;
        }
        handle = h;
        open = reinterpret_cast<OpenTls>(dlsym(h, "norvpatch_open_tls"));
        release = reinterpret_cast<ReleaseTls>(dlsym(h, "norvpatch_release_tls"));
        if (!open) {
            error = std::string("the library's TLS part ") + file + " is broken";
            norvpatch::Log(error);
        }
    }

    void Unload() {
        std::lock_guard lock(mutex);
        if (!handle || !release || !release())
            return;
        dlclose(handle);
        handle = nullptr;
        open = nullptr;
        release = nullptr;
        tried = false;
    }
};

Part g_systemStore(kSystemStorePart), g_bundle(kBundlePart);
} // namespace

OpenTls TlsPart(std::string* error) {
    Part& part = BundleFromEnvironment() ? g_bundle : g_systemStore;
    std::lock_guard lock(part.mutex);
    if (!part.tried) {
        part.tried = true;
        part.error.clear();
        part.Load();
    }
    if (!part.open && error)
        *error = part.error;
    return part.open;
}

void ReleaseBundlePart() {
    CloseKeptBundleConnections();
    g_bundle.Unload();
}

} // namespace norvpatch
