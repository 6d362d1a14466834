#include "norvpatch/Fetch.h"

#include "norvpatch/DialogParts.h"
#include "norvpatch/Feed.h"
#include "norvpatch/Log.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

namespace {
// Catalogues, host lists and signatures are small; anything bigger is not one of them.
constexpr std::size_t kSmallFileLimit = 1 << 20;
} // namespace

Fetched FetchSmall(const std::string& url, const NetworkSettings& net, WaitWindow& window) {
    Fetched f;
    Transfer t(url, net, [&f](const char* data, std::size_t n) {
        if (f.text.size() + n > kSmallFileLimit)
            return false;
        f.text.append(data, n);
        return true;
    });
    f.cancelled = !RunResponsive(t, window);
    f.ok = !f.cancelled && t.Outcome().ok;
    f.effectiveUrl = t.Outcome().effectiveUrl;
    f.outcome = t.Outcome();
    return f;
}

bool Trusted(const Fetched& catalogue, const std::string& base, const NetworkSettings& net,
             WaitWindow& window, bool& cancelled, Reason& why) {
    if (SchemeOf(catalogue.effectiveUrl) != "http")
        return true;
    const std::string sigUrl = FileUrl(base, "catalogue.ini.sig");
    const Fetched sig = FetchSmall(sigUrl, net, window);
    cancelled = sig.cancelled;
    if (!sig.ok) {
        Log("catalogue came over http without a signature; ignored");
        const bool absent = sig.outcome.failure == TransferFailure::HttpError &&
                            (sig.outcome.status == 404 || sig.outcome.status == 410);
        why = absent ? Reason{catalogue.effectiveUrl,
                              "catalogue is not signed, and http catalogues must be"}
                     : TransferReason(sigUrl, sig.outcome);
        return false;
    }
    if (!VerifySignature(catalogue.text, sig.text, LoadTrustedKeys(TrustedKeysPath()))) {
        Log("catalogue signature does not verify with a trusted key; ignored");
        why = {catalogue.effectiveUrl, "signed by a key that is not trusted"};
        return false;
    }
    Log("catalogue signature verified");
    return true;
}

} // namespace norvpatch
