// What a transfer is given and what it ends with: the settings it runs under, why it failed, its
// outcome. Shared by the transfers (Transfer.h), what runs their network requests (NetworkJob.h)
// and the reasons (Report.h), none of which needs the others' threads to speak of them.
#pragma once

#include <cstdint>
#include <string>

#include "norvpatch/Proxy.h"

namespace norvpatch {

struct NetworkSettings {
    long connectTimeoutSeconds = 10;
    long stallTimeoutSeconds = 15; // no byte received for this long ends the transfer
    // The whole transfer may last this long (0: no limit). Catalogues and host lists get one,
    // so that a server sending a byte now and then cannot hold a check for ever.
    long deadlineSeconds = 0;
    // A transfer that receives fewer than minBytesPerSecond on average over any rateWindow
    // (counted window by window from the start) is given up (0: no minimum). Patches get one.
    std::uint64_t minBytesPerSecond = 0;
    long rateWindowSeconds = 30;
    ProxySettings proxy;

    // The defaults, or NORVPATCH_CONNECT_TIMEOUT / NORVPATCH_STALL_TIMEOUT (whole seconds, each
    // within its range in Limits.h); neither a deadline nor a minimum rate.
    static NetworkSettings FromEnvironment(const ProxySettings& proxy);
    // For catalogues, signatures and host lists: a deadline of 60 s, or NORVPATCH_DEADLINE.
    NetworkSettings ForSmallFile() const;
    // For a patch: at least 1024 bytes/s over each 30 s, or NORVPATCH_MIN_RATE (bytes/s) and
    // NORVPATCH_RATE_WINDOW (s).
    NetworkSettings ForPatch() const;
};

// Why a transfer did not end well. Callers decide on this, never on the words of `error`.
enum class TransferFailure {
    None,
    Cancelled,            // Cancel() was called
    ConnectionRefused,    // nothing listens at the host's port
    HostNotFound,         // the host's name does not resolve
    ConnectTimeout,       // no connection within the connect timeout
    Stalled,              // no byte within the stall timeout
    TooSlow,              // the whole transfer outlived its deadline or minimum rate
    HttpError,            // the server answered with status 400 or above (see `status`)
    ProxyLoginNeeded,     // the proxy answered 407 and no login was given
    ProxyLoginRefused,    // the proxy answered 407 to the login given
    CertificateUntrusted, // the server's TLS certificate does not verify
    NotFound,             // a local file (folder or file:// feed) that is not there
    NotRegularFile,       // a local name that is a folder, FIFO, device...
    SinkRefused,          // the receiver said no: too much data, or it could not be stored
    Other,                // anything else; `error` says what
};

struct TransferOutcome {
    bool ok = false; // complete, and for HTTP a status below 400
    TransferFailure failure = TransferFailure::None;
    long status = 0; // HTTP status of the last response, 0 for local files
    std::uint64_t bytes = 0;
    // When not ok: what happened, in plain words a user can be shown ("connection refused",
    // "HTTP 404", "no answer within 10 s", ...). Never holds a password.
    std::string error;
    std::string effectiveUrl; // where the last request went, after redirects
    bool plainHttp = false;   // the first request or any redirect hop was plain http
};

} // namespace norvpatch
