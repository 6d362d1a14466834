// The library's own HTTP/1.1 client, for every http and https request but those through a
// socks5 proxy or with a login in the URL: direct, or through an http proxy (the whole URL
// asked of the proxy for http, a CONNECT tunnel for https; a proxy login in the basic scheme).
// On POSIX sockets, on the transfer's worker thread; a connection the server leaves open after a
// whole answer is kept for the process's next request to the same place (KeptConnections.h).
// TLS through the TLS part (TlsPart.h), loaded with the first https request. A run that fetches
// nothing but plain http loads neither TLS nor a network stack.
//
// It keeps the network part's contract (NetworkJob.h) to the word: the same request headers
// ("Range: bytes=N-" when resuming), the same redirect rule (Redirect.h), the same failure
// kinds and plain words; Watch() about five times a second, and Cancel answered at once, also
// while a host name is being looked up or a TLS handshake waits. What it does not take (a hop
// through a socks5 proxy, a proxy that offers no basic login) is handed to the network part
// for the rest of the chain.
//
// Secrets: a proxy login is turned into its header in memory sized for it beforehand and wiped
// as soon as the request is sent, together with every copy made on the way (UTF-16, UTF-8,
// base64), so that once a transfer has ended the password is left only where the settings keep it.
#pragma once

#include <string>

#include "norvpatch/Proxy.h"

namespace norvpatch {

class NetworkJob;

// Whether url is one this client takes under those proxy settings.
bool HttpClientTakes(const std::string& url, const ProxySettings& proxy);

// Runs job (whose Address() HttpClientTakes) to its end, redirects included.
void RunHttpClient(NetworkJob& job);

} // namespace norvpatch
