#include "norvpatch/Redirect.h"

#include "norvpatch/NetworkJob.h"
#include "norvpatch/UrlReference.h"

namespace norvpatch {

std::optional<std::string> NextHop(NetworkJob& job, const std::string& target, int status,
                                   const std::string& location, int hop) {
    const std::optional<std::string> next =
        location.empty() ? std::nullopt : ResolveReference(target, location);
    if (!next) {
        job.Fail(TransferFailure::HttpError, "HTTP " + std::to_string(status));
        return std::nullopt;
    }
    if (hop >= kMaxRedirects) {
        job.Fail(TransferFailure::Other,
                 "more than " + std::to_string(kMaxRedirects) + " redirects");
        return std::nullopt;
    }
    // A redirect must not turn a web fetch into a read of a local file, or worse. The scheme
    // comes back in lower case.
    if (next->rfind("http://", 0) != 0 && next->rfind("https://", 0) != 0) {
        job.Fail(TransferFailure::Other, "redirected to an address that is not http or https");
        return std::nullopt;
    }
    job.Log("  " + target + " status=" + std::to_string(status) + " redirects to " + *next);
    return next;
}

} // namespace norvpatch
