// What makes downloaded bytes trustworthy: the trusted keys beside the library, and the
// digests and signatures that check bytes against them (Crypto.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "norvpatch/Crypto.h"

namespace norvpatch {

// The folder of the loaded file (the library, or the program) that address lies in, or "" when
// none can be found: then nothing is read or loaded from "beside the library".
std::string FolderOfLoadedFile(const void* address);

// The folder libNorvPatch.so was loaded from: its trusted keys and its network part lie there.
// "" when it cannot be found.
std::string LibraryFolder();

// The file of trusted public keys beside the library: lines of base64 text, each one raw
// 32-byte Ed25519 public key; blank lines and lines starting with '#' are ignored. "" when the
// library's folder cannot be found.
std::string TrustedKeysPath();

// Trusted keys files are a few lines; a bigger one is not one.
constexpr std::size_t kTrustedKeysLimit = 1 << 20;

struct TrustedKeys {
    std::vector<std::string> keys; // raw 32-byte public keys
    std::string problem;           // why the file could not be read, or ""
};

// The keys read from the file at path (read as a regular file only, never waited on); lines
// that are not a key are skipped (and logged).
TrustedKeys LoadTrustedKeys(const std::string& path);

} // namespace norvpatch
