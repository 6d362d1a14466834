// A certificate authority made for one test run and a server certificate for 127.0.0.1 signed
// by it, so that an HTTPS server on loopback can be trusted through SSL_CERT_FILE or
// CURL_CA_BUNDLE without touching the system's store.
#pragma once

#include <string>

#include "tests/norvpatch/LoopbackServer.h"

namespace testing_support {

struct TestCertificates {
    std::string caFile; // the authority's certificate, PEM: the bundle to trust
    TlsIdentity server; // 127.0.0.1's certificate and key, PEM
    bool ok = false;
};

// Writes ca.pem, server.pem and server-key.pem into folder.
TestCertificates MakeTestCertificates(const std::string& folder);

// Copies the certificate in caFile into folder under its hashed name, as the system's store is
// laid out (for SSL_CERT_DIR); false when it cannot.
bool MakeHashedFolder(const std::string& caFile, const std::string& folder);

} // namespace testing_support
