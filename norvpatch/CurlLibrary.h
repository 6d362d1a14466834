// libcurl, loaded the first time a network URL is fetched rather than when the library is, so
// that a program which only reads folder and file:// feeds (or never checks at all) pays
// nothing for it: libcurl brings some two dozen shared libraries of its own. The table holds
// the few functions the transfers use; the declarations come from curl's own header, so the
// types are checked against it at build time.
#pragma once

#include <curl/curl.h>
#include <string>

namespace norvpatch {

struct CurlLibrary {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;
};

// The loaded library, or null when it cannot be loaded (then error says why). Loads and
// initialises it on the first call, which must not race with another thread's first call (the
// library's transfers are always set up on the UI thread).
const CurlLibrary* Curl(std::string* error = nullptr);

// Whether Curl() has loaded it: for the tests that show folder feeds never do.
bool CurlLoaded();

} // namespace norvpatch
