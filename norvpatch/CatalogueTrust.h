// The rule that decides whether a signed catalogue counts, apart from how it was fetched: the
// key, the signature, the catalogue's digest, the expiry, and the serial against the record of
// those accepted before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/SerialStore.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

struct TrustVerdict {
    bool counts = false;
    // When it does not count: what is wrong, as the report says it ("changed since it was
    // signed"), and whether that is said of the signature file rather than of the catalogue.
    std::string happened;
    bool aboutSignature = false;
    // When the signature holds: the key's id and the serial (0 for none).
    std::string keyId;
    std::uint64_t serial = 0;
};

// A statement: its key trusted, its signature by that key, the catalogue's SHA-256 (hex) the
// one stated, and now (seconds since the epoch) not past its expiry.
TrustVerdict JudgeStatement(const SignatureStatement& statement, const TrustedKeys& trusted,
                            const std::string& catalogueSha256, std::int64_t now);

// The older bare signature of the catalogue's bytes, by any trusted key; it has no serial.
TrustVerdict JudgeBare(std::string_view catalogue, std::string_view signature,
                       const TrustedKeys& trusted);

// The serial rule for a signature that held: a lower serial than one accepted before from base
// with that key, or none (serial 0) once one was, is a replay of an older catalogue. Gives what
// the report says then, or nothing when the serial counts.
std::optional<std::string> Replayed(const SerialStore& store, const std::string& base,
                                    const std::string& keyId, std::uint64_t serial);

} // namespace norvpatch
