#include "norvpatch/Fetch.h"

#include "norvpatch/DialogParts.h"
#include "norvpatch/Feed.h"
#include "norvpatch/Log.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

Fetched FetchSmall(const std::string& url, const NetworkSettings& net, WaitWindow& window,
                   CatalogueScan* scan) {
    Fetched f;
    const bool keep = !scan || SchemeOf(url) != "file";
    std::uint64_t received = 0;
    const Transfer* transfer = nullptr;
    Transfer t(url, net.ForSmallFile(), [&](const char* data, std::size_t n) {
        if (received + n > kSmallFileLimit)
            return false;
        received += n;
        if (scan)
            scan->Add({data, n});
        if (!keep)
            return true;
        // Growing a buffer of many megabytes by doubling would copy it several times over.
        if (f.text.Size() == 0) {
            const std::int64_t expected = transfer->Expected();
            f.text.Reserve(expected > 0 && std::uint64_t(expected) <= kSmallFileLimit
                               ? std::size_t(expected)
                               : 256 * 1024);
        }
        f.text.Append(data, n);
        return true;
    });
    // A local file wanted whole is read into the text in place.
    if (!scan)
        t.CollectLocalInto(&f.text, kSmallFileLimit);
    transfer = &t;
    f.cancelled = !RunResponsive(t, window);
    f.outcome = t.Outcome();
    f.ok = !f.cancelled && f.outcome.ok;
    return f;
}

bool Trusted(const Fetched& catalogue, const std::string& base, const NetworkSettings& net,
             WaitWindow& window, bool& cancelled, Reason& why) {
    if (!catalogue.outcome.plainHttp)
        return true;
    const std::string sigUrl = FileUrl(base, "catalogue.ini.sig");
    const Fetched sig = FetchSmall(sigUrl, net, window);
    cancelled = sig.cancelled;
    if (!sig.ok) {
        Log("catalogue came over http without a signature; ignored");
        const bool absent = sig.outcome.failure == TransferFailure::HttpError &&
                            (sig.outcome.status == 404 || sig.outcome.status == 410);
        why = absent ? Reason{FileUrl(base, "catalogue.ini"),
                              "catalogue is not signed, and http catalogues must be"}
                     : TransferReason(sigUrl, sig.outcome);
        return false;
    }
    if (!VerifySignature(catalogue.text.View(), sig.text.View(),
                         LoadTrustedKeys(TrustedKeysPath()))) {
        Log("catalogue signature does not verify with a trusted key; ignored");
        why = {FileUrl(base, "catalogue.ini"), "signed by a key that is not trusted"};
        return false;
    }
    Log("catalogue signature verified");
    return true;
}

} // namespace norvpatch
