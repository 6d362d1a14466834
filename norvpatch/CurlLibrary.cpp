#include "norvpatch/CurlLibrary.h"

#include <dlfcn.h>
#include <mutex>

#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
CurlLibrary g_curl;
bool g_loaded = false;
std::string g_error;
std::once_flag g_once;

template <typename F> bool Resolve(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

void Load() {
    // The soname the build linked against; RTLD_LOCAL keeps its symbols (and those of the
    // libraries it brings) out of the caller's namespace.
    void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        g_error = "the network library libcurl.so.4 cannot be loaded";
        Log(g_error + ": " + (why ? why : ""));
        return;
    }
    CurlLibrary& c = g_curl;
    const bool all = Resolve(h, "curl_easy_init", c.easy_init) &&
                     Resolve(h, "curl_easy_setopt", c.easy_setopt) &&
                     Resolve(h, "curl_easy_getinfo", c.easy_getinfo) &&
                     Resolve(h, "curl_easy_cleanup", c.easy_cleanup) &&
                     Resolve(h, "curl_easy_strerror", c.easy_strerror) &&
                     Resolve(h, "curl_multi_init", c.multi_init) &&
                     Resolve(h, "curl_multi_add_handle", c.multi_add_handle) &&
                     Resolve(h, "curl_multi_remove_handle", c.multi_remove_handle) &&
                     Resolve(h, "curl_multi_perform", c.multi_perform) &&
                     Resolve(h, "curl_multi_poll", c.multi_poll) &&
                     Resolve(h, "curl_multi_wakeup", c.multi_wakeup) &&
                     Resolve(h, "curl_multi_info_read", c.multi_info_read) &&
                     Resolve(h, "curl_multi_cleanup", c.multi_cleanup);
    decltype(&curl_global_init) globalInit = nullptr;
    if (!all || !Resolve(h, "curl_global_init", globalInit) ||
        globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        g_error = "the network library libcurl.so.4 is too old or does not start";
        Log(g_error);
        return;
    }
    // Never unloaded: its threads (the resolver's) and TLS state live until the process ends.
    g_loaded = true;
}
} // namespace

const CurlLibrary* Curl(std::string* error) {
    std::call_once(g_once, Load);
    if (!g_loaded && error)
        *error = g_error;
    return g_loaded ? &g_curl : nullptr;
}

bool CurlLoaded() {
    return g_loaded;
}

} // namespace norvpatch
