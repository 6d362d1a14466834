// Connections a server left open after a whole answer, kept for the next request of the process
// to the same place: a run fetches the catalogue, its signature, the host list and the patch,
// often from one server, and a kept connection saves each request after the first its connect,
// its proxy tunnel and its TLS handshake.
//
// A connection is kept under a key that names everything it was set up for: the scheme, host
// and port of the URL (the origin), the proxy it goes through (host, port and login name, or
// none) and, over TLS, the trust its certificate was verified under (the bundle and its file's
// stamp, or the system's folder), so that it is never offered to another origin, another proxy
// or after the trust changed. Each is taken by one transfer at a time. One that has been idle
// too long, or that has anything to read (the server's close, or bytes nobody asked for), is
// closed rather than given out; the server may still close one just as a request is sent on it,
// which the client answers by asking once more on a new connection (HttpClient.cpp).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "norvpatch/TlsPart.h"

namespace norvpatch {

// A connected socket and, over https, the TLS stream on it; closed with its owner.
struct KeptConnection {
    int fd = -1;
    std::unique_ptr<TlsStream> tls;

    KeptConnection() = default;
    KeptConnection(int socket, std::unique_ptr<TlsStream> stream)
        : fd(socket), tls(std::move(stream)) {}
    KeptConnection(KeptConnection&& other) noexcept
        : fd(std::exchange(other.fd, -1)), tls(std::move(other.tls)) {}
    KeptConnection& operator=(KeptConnection&& other) noexcept;
    ~KeptConnection() { Close(); }
    void Close();
};

// The key of a connection to origin (scheme://host:port, host as the URL spells it) through the
// proxy named by proxyHost and proxyPort, logged in as proxyUser ("" and 0 for none).
std::string ConnectionKey(const std::string& scheme, const std::string& host, int port,
                          const std::string& proxyHost, int proxyPort,
                          const std::string& proxyUser);

// A live connection kept under key, no longer kept; fd -1 when there is none.
KeptConnection TakeKeptConnection(const std::string& key);

// Keeps connection under key for a later request.
void KeepConnection(const std::string& key, KeptConnection connection);

// Closes the kept https connections whose certificates were verified under a CA bundle.
void CloseKeptBundleConnections();

} // namespace norvpatch
