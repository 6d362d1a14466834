// The one redirect rule of both transports (the library's plain-http client and the network
// part): at most 5 hops, to http and https only, each hop logged. Qt Core only, reaching the
// transfer through NetworkJob's virtual calls, so that it can be compiled into both binaries.
#pragma once

#include <QUrl>
#include <optional>

namespace norvpatch {

class NetworkJob;

constexpr int kMaxRedirects = 5;

// After a 3xx answer to target with that Location (empty when it had none), hop being the
// number of redirects already followed: the URL to ask next (location resolved against
// target), or none when the chain ends here, the failure then set on job.
std::optional<QUrl> NextHop(NetworkJob& job, const QUrl& target, int status, const QUrl& location,
                            int hop);

} // namespace norvpatch
