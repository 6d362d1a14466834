#include "norvpatch/Redirect.h"

#include "norvpatch/NetworkJob.h"

namespace norvpatch {

std::optional<QUrl> NextHop(NetworkJob& job, const QUrl& target, int status, const QUrl& location,
                            int hop) {
    const QUrl next = target.resolved(location);
    const QString scheme = next.scheme();
    if (location.isEmpty() || !next.isValid()) {
        job.Fail(TransferFailure::HttpError, "HTTP " + std::to_string(status));
        return std::nullopt;
    }
    if (hop >= kMaxRedirects) {
        job.Fail(TransferFailure::Other,
                 "more than " + std::to_string(kMaxRedirects) + " redirects");
        return std::nullopt;
    }
    // A redirect must not turn a web fetch into a read of a local file, or worse.
    if (scheme != "http" && scheme != "https") {
        job.Fail(TransferFailure::Other, "redirected to an address that is not http or https");
        return std::nullopt;
    }
    job.Log("  " + target.toString(QUrl::FullyEncoded).toStdString() +
            " status=" + std::to_string(status) + " redirects to " +
            next.toString(QUrl::FullyEncoded).toStdString());
    return next;
}

} // namespace norvpatch
