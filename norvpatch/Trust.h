// What makes downloaded bytes trustworthy: SHA-256 digests and Ed25519 signatures.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace norvpatch {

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

// The folder libNorvPatch.so was loaded from: its trusted keys and its network part lie there.
std::string LibraryFolder();

// The file of trusted public keys beside the library: lines of base64 text, each one raw
// 32-byte Ed25519 public key; blank lines and lines starting with '#' are ignored.
std::string TrustedKeysPath();

// The keys read from the file at path; lines that are not a key are skipped (and logged).
std::vector<std::string> LoadTrustedKeys(const std::string& path);

// True when signatureText (base64 of a 64-byte Ed25519 signature, blanks around it allowed)
// signs message under one of keys.
bool VerifySignature(std::string_view message, std::string_view signatureText,
                     const std::vector<std::string>& keys);

} // namespace norvpatch
