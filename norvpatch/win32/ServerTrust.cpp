// Before windows.h (which the header brings), or the old winsock.h would come with it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "norvpatch/win32/ServerTrust.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>
#include <winhttp.h> // the checks a server chain may leave out

#include "norvpatch/LocalFile.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch::win32 {

namespace {
// A CA bundle is a few hundred KiB; anything this large is not one.
constexpr std::size_t kMaxBundle = 16 << 20;

struct StoreClose {
    void operator()(HCERTSTORE s) const { CertCloseStore(s, 0); }
};
using Store = std::unique_ptr<void, StoreClose>;

struct ChainFree {
    void operator()(PCCERT_CHAIN_CONTEXT c) const { CertFreeCertificateChain(c); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// The certificates of a PEM file, in a store of their own; null when it cannot be read.
Store ReadBundle(const std::string& path) {
    const LocalRead read = ReadRegularFile(path, kMaxBundle);
    if (!read.ok)
        return nullptr;
    Store store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
    if (!store)
        return nullptr;
    static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    const std::string_view text = read.text;
    for (std::size_t at = text.find(kBegin); at != std::string_view::npos;
         at = text.find(kBegin, at)) {
        const std::size_t end = text.find(kEnd, at);
        if (end == std::string_view::npos)
            break;
        const std::string_view block = text.substr(at, end + kEnd.size() - at);
        at = end + kEnd.size();
        DWORD size = 0;
        if (!CryptStringToBinaryA(block.data(), DWORD(block.size()), CRYPT_STRING_BASE64HEADER,
                                  nullptr, &size, nullptr, nullptr))
            continue;
        std::vector<BYTE> der(size);
        if (CryptStringToBinaryA(block.data(), DWORD(block.size()), CRYPT_STRING_BASE64HEADER,
                                 der.data(), &size, nullptr, nullptr))
            CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(), size,
                                             CERT_STORE_ADD_USE_EXISTING, nullptr);
    }
    return store;
}

// Whether anchors holds a certificate with element's name and key: an anchor is a name and a
// key, so a chain that reaches it through another issuer's copy of it (a cross-signed CA) still
// ends there.
bool IsAnchor(HCERTSTORE anchors, PCCERT_CONTEXT element) {
    const CERT_INFO& info = *element->pCertInfo;
    for (PCCERT_CONTEXT c = nullptr;
         (c = CertFindCertificateInStore(anchors, X509_ASN_ENCODING, 0, CERT_FIND_PUBLIC_KEY,
                                         &info.SubjectPublicKeyInfo, c));) {
        if (CertCompareCertificateName(X509_ASN_ENCODING, &c->pCertInfo->Subject,
                                       const_cast<CERT_NAME_BLOB*>(&info.Subject))) {
            CertFreeCertificateContext(c);
            return true;
        }
    }
    return false;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A certificate's name for host: "*.example.com" stands for one label, and only as the whole
// first label of a name with at least two more.
bool NameMatches(std::string_view pattern, std::string_view host) {
    if (pattern.size() > 2 && pattern.substr(0, 2) == "*." &&
        pattern.find('.', 2) != std::string_view::npos) {
        const std::size_t dot = host.find('.');
        return dot != std::string_view::npos && dot > 0 &&
               SameLetters(pattern.substr(1), host.substr(dot));
    }
    return SameLetters(pattern, host);
}

struct LocalFreeDeleter {
    void operator()(void* p) const { LocalFree(p); }
};
} // namespace

ServerTrust TrustFromEnvironment() {
    const std::string curl = EnvironmentVariable(L"CURL_CA_BUNDLE");
    const std::string file = EnvironmentVariable(L"SSL_CERT_FILE");
    if (!curl.empty()) {
        ServerTrust t{curl, "the CA bundle " + curl + " (from CURL_CA_BUNDLE"};
        if (!file.empty() && file != curl)
            t.described += "; SSL_CERT_FILE is not used while it is set";
        t.described += ")";
        return t;
    }
    if (!file.empty())
        return {file, "the CA bundle " + file + " (from SSL_CERT_FILE)"};
    return {"", "the system's certificate store"};
}

bool CertificateNames(PCCERT_CONTEXT certificate, const std::string& given) {
    std::string_view host = given;
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    in_addr four{};
    in6_addr six{};
    const std::string h(host);
    const bool isFour = inet_pton(AF_INET, h.c_str(), &four) == 1;
    const bool isSix = !isFour && inet_pton(AF_INET6, h.c_str(), &six) == 1;

    bool anyName = false;
    const CERT_INFO& info = *certificate->pCertInfo;
    if (const PCERT_EXTENSION ext =
            CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension)) {
        CERT_ALT_NAME_INFO* names = nullptr;
        DWORD size = 0;
        if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData,
                                 ext->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names,
                                 &size))
            return false;
        const std::unique_ptr<void, LocalFreeDeleter> owned(names);
        for (DWORD i = 0; i < names->cAltEntry; ++i) {
            const CERT_ALT_NAME_ENTRY& e = names->rgAltEntry[i];
            if (e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
                const CRYPT_DATA_BLOB& a = e.IPAddress;
                if ((isFour && a.cbData == 4 && std::memcmp(a.pbData, &four, 4) == 0) ||
                    (isSix && a.cbData == 16 && std::memcmp(a.pbData, &six, 16) == 0))
                    return true;
            } else if (e.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && e.pwszDNSName) {
                anyName = true;
                if (!isFour && !isSix && NameMatches(Narrow(e.pwszDNSName), host))
                    return true;
            }
        }
    }
    // The common name counts only for a name, and only when no DNS name is given.
    if (isFour || isSix || anyName)
        return false;
    wchar_t common[256] = {};
    const DWORD n = CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0,
                                       const_cast<char*>(szOID_COMMON_NAME), common, 256);
    return n > 1 && NameMatches(Narrow(common), host);
}

bool CertificateTrusted(PCCERT_CONTEXT certificate, const std::string& host,
                        const ServerTrust& trust) {
    if (!CertificateNames(certificate, host))
        return false;
    Store anchors;
    Store extra(
        CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!extra || !CertAddStoreToCollection(extra.get(), certificate->hCertStore, 0, 0))
        return false;
    if (!trust.bundle.empty()) {
        anchors = ReadBundle(trust.bundle);
        if (!anchors || !CertAddStoreToCollection(extra.get(), anchors.get(), 0, 0))
            return false;
    }

    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuth};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT built = nullptr;
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, extra.get(), &para, 0, nullptr,
                                 &built))
        return false;
    const Chain chain(built);

    // The system's rule for a server's chain (times, usages, constraints, signatures, the
    // system's roots); the name is ours (above), and with a bundle so is the anchor (below).
    std::wstring name = Wide(host);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.fdwChecks =
        SECURITY_FLAG_IGNORE_CERT_CN_INVALID | (anchors ? SECURITY_FLAG_IGNORE_UNKNOWN_CA : 0);
    ssl.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status) ||
        status.dwError != 0)
        return false;
    // And the chain's own word, which not every system's policy reads whole (Wine's lets a chain
    // that reaches no root pass). Revocation is not asked for, as WinHTTP does not by default.
    const DWORD errors =
        chain->TrustStatus.dwErrorStatus &
        ~DWORD(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
    if (!anchors)
        return errors == 0;
    // With a bundle, its certificates are the roots: a chain may end at one the system does not
    // trust, or at one that is not self-signed itself, but it must pass through one.
    if ((errors & ~DWORD(CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) != 0 ||
        chain->cChain == 0)
        return false;
    const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
    for (DWORD i = 0; i < simple.cElement; ++i)
        if (IsAnchor(anchors.get(), simple.rgpElement[i]->pCertContext))
            return true;
    return false;
}

} // namespace norvpatch::win32
