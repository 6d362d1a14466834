#include "norvpatch/Crypto.h"

#include <cstdint>
#include <string.h>
// Nettle rather than OpenSSL: libcrypto alone cost every run of the driver about 1.5 MiB and
// 2 ms to load and relocate, and its first Ed25519 check another 2.4 MiB of configuration and
// provider tables. Nettle's SHA-256 uses the same SHA instructions (1.6 against 1.8 GB/s here).
#include <nettle/eddsa.h>
#include <nettle/sha2.h>

namespace norvpatch {

static_assert(kEd25519KeySize == ED25519_KEY_SIZE);
static_assert(kEd25519SignatureSize == ED25519_SIGNATURE_SIZE);

struct Sha256::State {
    sha256_ctx ctx;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    sha256_init(&m_state->ctx);
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
    sha256_update(&m_state->ctx, size, static_cast<const std::uint8_t*>(data));
}

std::string Sha256::Hex() {
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&m_state->ctx, SHA256_DIGEST_SIZE, digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < SHA256_DIGEST_SIZE; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string Sha256Bytes(std::string_view data) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.size(), reinterpret_cast<const std::uint8_t*>(data.data()));
    std::string digest(SHA256_DIGEST_SIZE, '\0');
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, reinterpret_cast<std::uint8_t*>(digest.data()));
    return digest;
}

bool VerifySignature(std::string_view message, std::string_view signature, std::string_view key) {
    if (signature.size() != ED25519_SIGNATURE_SIZE || key.size() != ED25519_KEY_SIZE)
        return false;
    const auto bytes = [](std::string_view v) {
        return reinterpret_cast<const std::uint8_t*>(v.data());
    };
    return ed25519_sha512_verify(bytes(key), message.size(), bytes(message), bytes(signature)) == 1;
}

void WipeBytes(void* data, std::size_t size) {
    explicit_bzero(data, size);
}

} // namespace norvpatch
