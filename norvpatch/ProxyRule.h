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
// ALL_PROXY; none for a host that no_proxy or NO_PROXY lists.
ProxyChoice ProxyFor(const ProxySettings& settings, const QUrl& url);

} // namespace norvpatch
