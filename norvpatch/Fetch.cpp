#include "norvpatch/Fetch.h"

#include <algorithm>
#include <ctime>

#include "norvpatch/BesideUi.h"
#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/Log.h"
#include "norvpatch/SerialStore.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

namespace {

// A signature file is six short lines; a bigger answer is not one.
constexpr std::size_t kSignatureLimit = 64 * 1024;

constexpr std::size_t kFirstRoom = 256 * 1024;

// A catalogue up to this size is kept as it arrives, in case its signature is of the older bare
// form, which needs every byte; a bigger one is only hashed and, for such a signature, fetched
// again.
constexpr std::size_t kKeptForBareSignature = 1 << 20;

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

// The serial rule, for a catalogue whose signature verified with the key keyId: a lower serial
// than one accepted before, or none (serial 0) once one was, is a replay of an older catalogue.
bool Fresh(const SerialStore& store, const std::string& base, const std::string& keyId,
           std::uint64_t serial, const std::string& catalogueUrl, Reason& why) {
    const std::optional<std::uint64_t> seen = store.Seen(base, keyId);
    if (!seen || serial >= *seen)
        return true;
    Log("catalogue serial " + (serial ? std::to_string(serial) : std::string("(none)")) + " from " +
        base + " with key " + keyId + ", " + std::to_string(*seen) + " accepted before; ignored");
    why = {catalogueUrl, serial ? "catalogue is older than one already seen (serial " +
                                      std::to_string(serial) + ", " + std::to_string(*seen) +
                                      " seen before)"
                                : "catalogue is older than one already seen (it has no serial, "
                                  "serial " +
                                      std::to_string(*seen) + " was seen before)"};
    return false;
}

} // namespace

Fetched FetchSmall(const std::string& url, const NetworkSettings& net, WaitView& window,
                   CatalogueScan* scan, Sha256* digest, std::size_t keepUpTo) {
    Fetched f;
    f.whole = true;
    std::uint64_t received = 0;
    const Transfer* transfer = nullptr;
    const std::size_t limit = scan ? keepUpTo : kSmallFileLimit;
    Transfer t(url, net.ForSmallFile(), [&](const char* data, std::size_t n) {
        if (received + n > kSmallFileLimit)
            return false;
        received += n;
        if (scan) {
            scan->Add({data, n});
            if (digest)
                digest->Update(data, n);
        }
        if (!f.whole)
            return true;
        const std::int64_t expected = transfer->Expected();
        if (received > limit || (expected > 0 && std::uint64_t(expected) > limit)) {
            f.whole = false;
            f.text = ByteBuffer();
            return true;
        }
        // Growing a buffer of many megabytes by doubling would copy it several times over.
        if (f.text.Size() == 0)
            f.text.Reserve(expected > 0 ? std::size_t(expected) : std::min(limit, kFirstRoom));
        f.text.Append(data, n);
        return true;
    });
    // A local file wanted whole is read into the text in place.
    if (!scan)
        t.CollectLocalInto(&f.text, kSmallFileLimit);
    transfer = &t;
    f.cancelled = !RunTransfer(t, window);
    f.outcome = t.Outcome();
    f.ok = !f.cancelled && f.outcome.ok;
    return f;
}

CatalogueFetch FetchCatalogue(const std::string& base, const std::string& product,
                              const NetworkSettings& net, WaitView& window) {
    CatalogueFetch out;
    const std::string url = FileUrl(base, "catalogue.ini");
    CatalogueScan scan(product);
    Sha256 digest;
    // A local file never needs a signature (no redirect leads it over http), so it is neither
    // hashed nor kept; over the network the catalogue may yet turn out to have come over http.
    const bool local = SchemeOf(url) == "file";
    const Fetched cat = FetchSmall(url, net, window, &scan, local ? nullptr : &digest,
                                   local ? 0 : kKeptForBareSignature);
    out.cancelled = cat.cancelled;
    if (!cat.ok) {
        if (!cat.cancelled)
            out.why = TransferReason(url, cat.outcome);
        return out;
    }
    if (!cat.outcome.plainHttp) {
        out.ok = true;
        out.found = scan.Finish();
        return out;
    }

    const std::string sigUrl = FileUrl(base, "catalogue.ini.sig");
    const Fetched sig = FetchSmall(sigUrl, net, window);
    out.cancelled = sig.cancelled;
    if (sig.cancelled)
        return out;
    if (!sig.ok) {
        Log("catalogue came over http without a signature; ignored");
        const bool absent = sig.outcome.failure == TransferFailure::HttpError &&
                            (sig.outcome.status == 404 || sig.outcome.status == 410);
        out.why = absent ? Reason{url, "catalogue is not signed, and http catalogues must be"}
                         : TransferReason(sigUrl, sig.outcome);
        return out;
    }
    const ParsedSignature parsed =
        sig.text.Size() > kSignatureLimit ? ParsedSignature{} : ParseSignature(sig.text.View());
    if (parsed.form == ParsedSignature::Form::Unreadable) {
        Log("catalogue signature unreadable: " +
            (parsed.problem.empty() ? std::string("too large") : parsed.problem));
        out.why = {sigUrl, "is not a catalogue signature"};
        return out;
    }
    const TrustedKeys trusted = LoadTrustedKeys(TrustedKeysPath());
    SerialStore store;
    if (!store.Ok()) {
        // Without the record an older catalogue cannot be told from the newest.
        Log("catalogue serials cannot be read: " + store.Error());
        out.why = {SerialStorePath(),
                   "the record of catalogues already seen cannot be read: " + store.Error()};
        return out;
    }

    std::string keyId;
    std::uint64_t serial = 0;
    if (parsed.form == ParsedSignature::Form::Statement) {
        const SignatureStatement& s = parsed.statement;
        const std::string* key = KeyWithId(trusted, s.keyId);
        if (!key) {
            Log("catalogue signed by key " + s.keyId + ", which is not trusted; ignored");
            out.why = {url, Untrusted(trusted)};
            return out;
        }
        if (!VerifySignature(s.signedText, s.signature, *key)) {
            Log("the signature statement does not verify with key " + s.keyId + "; ignored");
            out.why = {sigUrl, "changed since it was signed"};
            return out;
        }
        if (digest.Hex() != s.sha256) {
            Log("catalogue SHA-256 differs from the one key " + s.keyId + " signed; ignored");
            out.why = {url, "changed since it was signed"};
            return out;
        }
        if (s.expires < std::int64_t(std::time(nullptr))) {
            Log("catalogue expired on " + UtcText(s.expires) + "; ignored");
            out.why = {url, "catalogue expired on " + UtcText(s.expires)};
            return out;
        }
        keyId = s.keyId;
        serial = s.serial;
        out.found = scan.Finish();
    } else {
        // The bare form signs the catalogue's bytes themselves, so they are needed whole.
        Fetched again;
        if (!cat.whole) {
            Log("catalogue signed in the older form, without key, serial or expiry, and too big "
                "to have been kept: reading it again whole");
            again = FetchSmall(url, net, window);
            out.cancelled = again.cancelled;
            if (!again.ok) {
                if (!again.cancelled)
                    out.why = TransferReason(url, again.outcome);
                return out;
            }
        }
        const std::string_view text = cat.whole ? cat.text.View() : again.text.View();
        for (const std::string& key : trusted.keys)
            if (VerifySignature(text, parsed.bare, key))
                keyId = KeyId(key);
        if (keyId.empty()) {
            Log("catalogue signature does not verify with a trusted key; ignored");
            out.why = {url, Untrusted(trusted)};
            return out;
        }
        out.found = cat.whole ? scan.Finish() : FindProduct(text, product);
    }
    if (!Fresh(store, base, keyId, serial, url, out.why))
        return out;
    if (serial) {
        std::string error;
        // The catalogue is good either way; only a later replay would go unnoticed.
        if (!store.Record(base, keyId, serial, error))
            Log("catalogue serial not recorded in " + Quoted(SerialStorePath()) + ": " + error);
    }
    Log("catalogue signature verified (key " + keyId +
        (serial ? ", serial " + std::to_string(serial) + ")" : ", no serial)"));
    out.ok = true;
    return out;
}

} // namespace norvpatch
