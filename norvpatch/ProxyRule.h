// Which proxy a request goes through: the one rule, shared by the library's own plain-http
// client (which takes a request only when no proxy applies) and the network part (which turns
// the answer into a QNetworkProxy). Qt Core only, and nothing out of line from libNorvPatch.so,
// so that it can be compiled into both binaries.
#pragma once

#include <QString>
#include <QUrl>

#include "norvpatch/Proxy.h"

namespace norvpatch {

struct ProxyChoice {
    enum class Kind { None, Http, Socks5 };
    Kind kind = Kind::None; // None: the request goes straight to the host
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
};

// For url under the settings: none, whatever the environment says, in mode None; the user's
// proxy in mode Manual (it beats no_proxy); in mode System the environment's, read as the
// usual command-line tools read it: http_proxy (lower case only, as an upper-case one may be
// set by a web server's CGI) for http, https_proxy or HTTPS_PROXY for https, else all_proxy or
// ALL_PROXY; none for a host that no_proxy or NO_PROXY lists (NoProxyLists).
ProxyChoice ProxyFor(const ProxySettings& settings, const QUrl& url);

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
// address. An entry that fits none of these forms names nothing.
bool NoProxyLists(const QString& list, const QString& host, int port);

} // namespace norvpatch
