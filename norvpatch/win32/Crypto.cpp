#include "norvpatch/Crypto.h"

#include <mutex>
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
// libgcrypt for Ed25519 (the system's CNG has no Ed25519), linked in statically.
#include <gcrypt.h>

namespace norvpatch {

namespace {
// The system's SHA-256, opened once; the provider handle may be shared by threads.
BCRYPT_ALG_HANDLE Sha256Provider() {
    static BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
            h = nullptr;
        return h;
    }();
    return provider;
}

constexpr std::size_t kDigestSize = 32;

void GcryptReady() {
    static std::once_flag once;
    std::call_once(once, [] {
        gcry_check_version(nullptr);
        // Public keys only: no secret memory to lock.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// An S-expression freed on every way out.
struct Sexp {
    gcry_sexp_t s = nullptr;
    Sexp() = default;
    Sexp(const Sexp&) = delete;
    Sexp& operator=(const Sexp&) = delete;
    ~Sexp() { gcry_sexp_release(s); }
};
} // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    const BCRYPT_ALG_HANDLE provider = Sha256Provider();
    m_state->failed =
        !provider || BCryptCreateHash(provider, &m_state->hash, nullptr, 0, nullptr, 0, 0) != 0;
}

Sha256::~Sha256() {
    if (m_state->hash)
        BCryptDestroyHash(m_state->hash);
}

void Sha256::Update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (!m_state->failed && size > 0) {
        const ULONG n = size > 0x40000000 ? 0x40000000 : ULONG(size);
        m_state->failed = BCryptHashData(m_state->hash, const_cast<PUCHAR>(bytes), n, 0) != 0;
        bytes += n;
        size -= n;
    }
}

std::string Sha256::Hex() {
    unsigned char digest[kDigestSize];
    // A digest the system could not take matches no stated one: 64 digits that are not hex.
    if (m_state->failed || BCryptFinishHash(m_state->hash, digest, kDigestSize, 0) != 0)
        return std::string(64, '-');
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string Sha256Bytes(std::string_view data) {
    Sha256 digest;
    digest.Update(data.data(), data.size());
    const std::string hex = digest.Hex();
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        bytes += char(value(hex[i]) * 16 + value(hex[i + 1]));
    }
    return bytes;
}

bool VerifySignature(std::string_view message, std::string_view signature, std::string_view key) {
    if (signature.size() != kEd25519SignatureSize || key.size() != kEd25519KeySize)
        return false;
    GcryptReady();
    Sexp publicKey, data, sig;
    if (gcry_sexp_build(&publicKey.s, nullptr,
                        "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", int(key.size()),
                        key.data()) != 0 ||
        gcry_sexp_build(&data.s, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        int(message.size()), message.data()) != 0 ||
        gcry_sexp_build(&sig.s, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(),
                        32, signature.data() + 32) != 0)
        return false;
    return gcry_pk_verify(sig.s, data.s, publicKey.s) == 0;
}

void WipeBytes(void* data, std::size_t size) {
    SecureZeroMemory(data, size);
}

} // namespace norvpatch
