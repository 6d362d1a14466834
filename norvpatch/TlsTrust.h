// The CA bundle a user names, as the usual tools read it: CURL_CA_BUNDLE, else SSL_CERT_FILE.
// Header only, for the library (which picks the TLS part by it) and both TLS parts.
#pragma once

#include <arpa/inet.h>
#include <cstdlib>
#include <optional>
#include <string>

namespace norvpatch {

// A host given as an IPv4 or IPv6 address is checked against the certificate's addresses, and
// gets no server name in the handshake; any other host is a name.
inline bool IsAddress(const std::string& host) {
    in6_addr six{};
    in_addr four{};
    return inet_pton(AF_INET, host.c_str(), &four) == 1 ||
           inet_pton(AF_INET6, host.c_str(), &six) == 1;
}

struct NamedBundle {
    std::string path;
    // "the CA bundle /x/ca.pem (from CURL_CA_BUNDLE)", for a reason a user reads.
    std::string described;
};

inline std::optional<NamedBundle> BundleFromEnvironment() {
    const char* curl = std::getenv("CURL_CA_BUNDLE");
    const char* file = std::getenv("SSL_CERT_FILE");
    if (curl && *curl) {
        NamedBundle b{curl, std::string("the CA bundle ") + curl + " (from CURL_CA_BUNDLE"};
        // Many machines set CURL_CA_BUNDLE already: say that SSL_CERT_FILE did nothing.
        if (file && *file && b.path != file)
            b.described += "; SSL_CERT_FILE is not used while it is set";
        b.described += ")";
        return b;
    }
    if (file && *file)
        return NamedBundle{file, std::string("the CA bundle ") + file + " (from SSL_CERT_FILE)"};
    return std::nullopt;
}

} // namespace norvpatch
