#include "tests/norvpatch/TestCertificates.h"

#include <cstdio>
#include <filesystem>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testing_support {

namespace {
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    const bool ok = ext && X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

X509* MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                      long serial) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    const bool ok =
        (issuer ? AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
                      AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1") &&
                      AddExtension(cert, signer, NID_ext_key_usage, "serverAuth")
                : AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
                      AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign")) &&
        AddExtension(cert, signer, NID_subject_key_identifier, "hash") &&
        X509_sign(cert, issuerKey, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

bool WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const bool ok = cert ? PEM_write_X509(f, cert) == 1
                         : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}
} // namespace

TestCertificates MakeTestCertificates(const std::string& folder) {
    TestCertificates out;
    out.caFile = folder + "/ca.pem";
    out.server = {folder + "/server.pem", folder + "/server-key.pem"};
    EVP_PKEY* caKey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    EVP_PKEY* serverKey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* ca = caKey ? MakeCertificate(caKey, "Loopback test CA", nullptr, caKey, 1) : nullptr;
    X509* server =
        ca && serverKey ? MakeCertificate(serverKey, "127.0.0.1", ca, caKey, 2) : nullptr;
    out.ok = server && WritePem(out.caFile, ca, nullptr) &&
             WritePem(out.server.certificateFile, server, nullptr) &&
             WritePem(out.server.keyFile, nullptr, serverKey);
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    return out;
}

bool MakeHashedFolder(const std::string& caFile, const std::string& folder) {
    FILE* in = std::fopen(caFile.c_str(), "r");
    X509* ca = in ? PEM_read_X509(in, nullptr, nullptr, nullptr) : nullptr;
    if (in)
        std::fclose(in);
    if (!ca)
        return false;
    char name[16];
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca));
    X509_free(ca);
    std::error_code e;
    std::filesystem::copy_file(caFile, folder + "/" + name, e);
    return !e;
}

} // namespace testing_support
