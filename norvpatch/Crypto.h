// The library's cryptography, one implementation per system: SHA-256 digests and Ed25519
// signature checks (on Linux through Nettle; on Windows SHA-256 through the system's CNG and
// Ed25519 through libgcrypt). Both read the same keys and signatures. And the wipe of a secret's
// bytes, which each system offers in its own way.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace norvpatch {

constexpr std::size_t kEd25519KeySize = 32;
constexpr std::size_t kEd25519SignatureSize = 64;

// An incremental SHA-256; Hex() ends it and gives 64 lower-case hexadecimal digits.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    std::string Hex();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The 32 raw bytes of data's SHA-256.
std::string Sha256Bytes(std::string_view data);

// True when signature (64 raw bytes) is the Ed25519 signature of message by key (32 raw bytes).
bool VerifySignature(std::string_view message, std::string_view signature, std::string_view key);

// Overwrites size bytes at data with zeros in a way the compiler may not drop as a dead store.
void WipeBytes(void* data, std::size_t size);

} // namespace norvpatch
