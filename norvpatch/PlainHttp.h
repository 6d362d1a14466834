// The library's own HTTP/1.1 client, for the requests that need neither TLS nor a proxy: plain
// http://, no login in the URL, and no proxy for it under the settings (ProxyRule.h). Such a
// run loads no network stack: on POSIX sockets, one request per connection ("Connection:
// close"), on the transfer's worker thread.
//
// It keeps the network part's contract (NetworkJob.h) to the word: the same request headers
// ("Range: bytes=N-" when resuming), the same redirect rule (Redirect.h), the same failure
// kinds and plain words; Watch() about five times a second, and Cancel answered at once, also
// while a host name is being looked up. A redirect to a URL it does not take (https, or one a
// proxy applies to) is handed to the network part for the rest of the chain.
#pragma once

#include <string>

#include "norvpatch/Proxy.h"

namespace norvpatch {

class NetworkJob;

// Whether url is one this client takes under those proxy settings.
bool PlainHttpTakes(const std::string& url, const ProxySettings& proxy);

// Runs job (whose Address() PlainHttpTakes) to its end, redirects included.
void RunPlainHttp(NetworkJob& job);

} // namespace norvpatch
