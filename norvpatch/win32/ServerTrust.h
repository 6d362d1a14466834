// Whether an https server's certificate is trusted, judged by the library rather than by WinHTTP:
// WinHTTP is told to let every certificate through, and the client asks here once the TLS
// handshake is done, before it reads a byte of the answer. So one rule holds on every Windows
// (and under Wine, whose WinHTTP reports an unknown authority as a channel error and matches no
// certificate to an address), and a CA bundle can take the system store's place, as on Linux.
#pragma once

#include <string>
#include <wincrypt.h>
#include <windows.h>

namespace norvpatch::win32 {

struct ServerTrust {
    // A PEM file whose certificates are the only trust anchors; empty for the system's store.
    std::string bundle;
    // For a reason a user reads: "the system's certificate store", or "the CA bundle
    // C:/x/ca.pem (from SSL_CERT_FILE)".
    std::string described;
};

// The CA bundle named by CURL_CA_BUNDLE, else by SSL_CERT_FILE, else the system's store.
ServerTrust TrustFromEnvironment();

// Whether certificate (as the server sent it: its store holds whatever chain came with it) is
// valid now for server authentication, chains to a trust anchor of trust, and names host (a
// name, or an IPv4 or IPv6 address without brackets). A bundle that cannot be read trusts
// nothing.
bool CertificateTrusted(PCCERT_CONTEXT certificate, const std::string& host,
                        const ServerTrust& trust);

// Whether certificate names host: an address among its subject alternative addresses; a name
// among its DNS names (a "*." first label standing for exactly one label), or, when it has
// none, as its common name. Letters compared without regard to case.
bool CertificateNames(PCCERT_CONTEXT certificate, const std::string& host);

} // namespace norvpatch::win32
