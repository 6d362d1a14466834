// The seam between the library's own HTTP client (HttpClient.h) and TLS: two parts beside the
// library, one of them loaded the first time an https URL is fetched, so that a run on folder
// and plain-http feeds maps no TLS library at all. Only virtual calls and one exported function
// cross it, as with the network part (NetworkJob.h).
//
// Which certificates are trusted is read from the environment per connection (TlsTrust.h):
// CURL_CA_BUNDLE names a bundle file, else SSL_CERT_FILE does, and libNorvPatchTlsBundle.so (on
// GnuTLS) trusts it; with neither, libNorvPatchTls.so (on OpenSSL's libssl) trusts the system's
// store (SSL_CERT_DIR, else the hashed certificate folder OpenSSL was built with), looked up one
// issuer at a time rather than parsed whole. A bundle is parsed once while its part is loaded,
// and again only when its file changes. Sessions are resumed across a process's connections
// (TlsSessions.h) while the part stays loaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace norvpatch {

// One TLS connection over a connected, non-blocking socket that the caller keeps owning. Every
// call returns at once: kWantRead / kWantWrite ask the caller to wait until the socket is
// readable / writable and call again.
class TlsStream {
public:
    static constexpr long kWantRead = -1;
    static constexpr long kWantWrite = -2;
    static constexpr long kFailed = -3;

    virtual ~TlsStream() = default;
    // 1 when the handshake is done and the server's certificate verified for the host.
    virtual long Handshake() = 0;
    // Bytes read (> 0), 0 at the server's orderly end (close_notify), or one of the above.
    virtual long Read(char* into, std::size_t room) = 0;
    virtual long Write(const char* data, std::size_t size) = 0;
    // Whether bytes have been received and decrypted that no Read has taken yet: the socket then
    // looks idle while the stream is not.
    virtual bool Pending() const = 0;
    // After kFailed: whether the certificate did not verify (else the connection failed), and
    // what happened in words.
    virtual bool CertificateRejected() const = 0;
    virtual std::string Error() const = 0;
    // The trusted certificates in words, for a reason a user reads: "the CA bundle /x/ca.pem
    // (from CURL_CA_BUNDLE)", "the system's store /etc/ssl/certs".
    virtual std::string Trust() const = 0;
};

// The function each TLS part exports, as "norvpatch_open_tls": a stream for host (a name or an
// address, checked against the certificate) over fd, or null with *error set. The bundle's part
// also exports "norvpatch_release_tls", which frees its state unless a stream is still open.
using OpenTls = TlsStream* (*)(int fd, const std::string& host, std::string* error);

// The TLS part for the trust the environment names now, or null when it cannot be loaded (then
// error says why). Loads it on its first call, and on the first after ReleaseBundlePart.
OpenTls TlsPart(std::string* error = nullptr);

// Closes the kept connections over the CA bundle's part and unloads it with GnuTLS, when no
// connection over it is left: a run's last step (the download) frees the 2 MiB they map, and a
// later https URL loads the part again. To be called while no transfer is running.
void ReleaseBundlePart();

} // namespace norvpatch
