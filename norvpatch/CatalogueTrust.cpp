#include "norvpatch/CatalogueTrust.h"

#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
const std::string* KeyWithId(const TrustedKeys& trusted, const std::string& keyId) {
    for (const std::string& key : trusted.keys)
        if (KeyId(key) == keyId)
            return &key;
    return nullptr;
}

std::string Untrusted(const TrustedKeys& trusted) {
    return trusted.problem.empty()
               ? "signed by a key that is not trusted"
               : "signed by a key that is not trusted (" + trusted.problem + ")";
}

TrustVerdict Refused(std::string happened, bool aboutSignature = false) {
    TrustVerdict v;
    v.happened = std::move(happened);
    v.aboutSignature = aboutSignature;
    return v;
}
} // namespace

TrustVerdict JudgeStatement(const SignatureStatement& s, const TrustedKeys& trusted,
                            const std::string& catalogueSha256, std::int64_t now) {
    const std::string* key = KeyWithId(trusted, s.keyId);
    if (!key) {
        Log("catalogue signed by key " + s.keyId + ", which is not trusted; ignored");
        return Refused(Untrusted(trusted));
    }
    if (!VerifySignature(s.signedText, s.signature, *key)) {
        Log("the signature statement does not verify with key " + s.keyId + "; ignored");
        return Refused("changed since it was signed", true);
    }
    if (catalogueSha256 != s.sha256) {
        Log("catalogue SHA-256 differs from the one key " + s.keyId + " signed; ignored");
        return Refused("changed since it was signed");
    }
    if (s.expires < now) {
        Log("catalogue expired on " + UtcText(s.expires) + "; ignored");
        return Refused("catalogue expired on " + UtcText(s.expires));
    }
    TrustVerdict v;
    v.counts = true;
    v.keyId = s.keyId;
    v.serial = s.serial;
    return v;
}

TrustVerdict JudgeBare(std::string_view catalogue, std::string_view signature,
                       const TrustedKeys& trusted) {
    TrustVerdict v;
    for (const std::string& key : trusted.keys)
        if (VerifySignature(catalogue, signature, key))
            v.keyId = KeyId(key);
    if (v.keyId.empty()) {
        Log("catalogue signature does not verify with a trusted key; ignored");
        return Refused(Untrusted(trusted));
    }
    v.counts = true;
    return v;
}

std::optional<std::string> Replayed(const SerialStore& store, const std::string& base,
                                    const std::string& keyId, std::uint64_t serial) {
    const std::optional<std::uint64_t> seen = store.Seen(base, keyId);
    if (!seen || serial >= *seen)
        return std::nullopt;
    Log("catalogue serial " + (serial ? std::to_string(serial) : std::string("(none)")) + " from " +
        base + " with key " + keyId + ", " + std::to_string(*seen) + " accepted before; ignored");
    return serial ? "catalogue is older than one already seen (serial " + std::to_string(serial) +
                        ", " + std::to_string(*seen) + " seen before)"
                  : "catalogue is older than one already seen (it has no serial, serial " +
                        std::to_string(*seen) + " was seen before)";
}

} // namespace norvpatch
