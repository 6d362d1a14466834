#include "norvpatch/Fetch.h"

#include <algorithm>
#include <ctime>

#include "norvpatch/BesideUi.h"
#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/CatalogueTrust.h"
#include "norvpatch/Log.h"
#include "norvpatch/SerialStore.h"
#include "norvpatch/Transfer.h"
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

    TrustVerdict verdict;
    if (parsed.form == ParsedSignature::Form::Statement) {
        verdict = JudgeStatement(parsed.statement, trusted, digest.Hex(),
                                 std::int64_t(std::time(nullptr)));
        if (verdict.counts)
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
        verdict = JudgeBare(text, parsed.bare, trusted);
        if (verdict.counts)
            out.found = cat.whole ? scan.Finish() : FindProduct(text, product);
    }
    if (!verdict.counts) {
        out.why = {verdict.aboutSignature ? sigUrl : url, verdict.happened};
        return out;
    }
    const std::string& keyId = verdict.keyId;
    const std::uint64_t serial = verdict.serial;
    if (const auto replay = Replayed(store, base, keyId, serial)) {
        out.why = {url, *replay};
        return out;
    }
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
