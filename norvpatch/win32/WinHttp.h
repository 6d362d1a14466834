// http and https on Windows: the system's own client (WinHTTP) with the system's TLS and
// certificate store, in place of the library's POSIX client and its TLS parts. It keeps the
// transports' contract (NetworkJob.h) to the word: the same request ("Range: bytes=N-" when
// resuming), the redirect rule of Redirect.h followed hop by hop, the same failure kinds and
// plain words, Watch() about five times a second and Cancel answered at once.
#pragma once

namespace norvpatch {

class NetworkJob;

// Runs job (an http or https address) to its end, redirects included, under the proxy of its
// settings.
void RunWinHttp(NetworkJob& job);

} // namespace norvpatch
