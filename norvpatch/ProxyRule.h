// Which proxy a request goes through: the one rule, shared by the library's own plain-http
// client (which takes a request only when no proxy applies), the network part (which turns the
// answer into its toolkit's proxy) and the Windows client. Standard C++ only, and nothing out of
// line from the library, so that it can be compiled into every binary that needs it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "norvpatch/Proxy.h"

namespace norvpatch {

struct ProxyChoice {
    enum class Kind { None, Http, Socks5 };
    Kind kind = Kind::None; // None: the request goes straight to the host
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;
};

// For url under the settings: none, whatever the environment says, in mode None; the user's
// proxy in mode Manual (it beats no_proxy); in mode System the environment's, read as the
// usual command-line tools read it: http_proxy (lower case only, as an upper-case one may be
// set by a web server's CGI) for http, https_proxy or HTTPS_PROXY for https, else all_proxy or
// ALL_PROXY; none for a host that no_proxy or NO_PROXY lists (NoProxyLists).
ProxyChoice ProxyFor(const ProxySettings& settings, const std::string& url);

// Whether the no_proxy list `list` names a request to host at port. host is as a URL gives it:
// a name, or an IPv4 or IPv6 address (without brackets). The list's entries are separated by
// commas, blanks around them ignored, letters compared without regard to case; each is one of
//   *                          every host
//   example.com, .example.com  that name and every name under it (a.example.com), never a
//                              name that merely ends in the same letters (badexample.com)
//   192.0.2.7, ::1, [::1]      that address
//   192.0.2.0/24, fd00::/8     every address in that range
// and a name or an address may end in :port ([::1]:8080 for IPv6), which then narrows it to
// that port. Names are never looked up: an address entry matches only a URL that gives the
// address. A name outside ASCII is compared in its ASCII (punycode) form, as a URL's host is
// written. An entry that fits none of these forms names nothing.
bool NoProxyLists(std::string_view list, std::string_view host, int port);

} // namespace norvpatch
