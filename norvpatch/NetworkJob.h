// The seam between a Transfer (in libNorvPatch.so) and what runs its network requests: the
// library's own http client (HttpClient.h) for http and https, direct or through an http proxy,
// and for the rest (a socks5 proxy, a login in the URL, a proxy login in a scheme other than
// basic) the network part (libNorvPatchNetwork.so, on Qt Network). The network part is loaded
// the first time it is needed, so that a program which never needs it loads no network stack.
// Only virtual calls cross the seam, so the network part needs no symbol of libNorvPatch.so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "norvpatch/TransferTypes.h"

namespace norvpatch {

// One transfer as the network part sees it; every call comes from the transfer's worker thread.
class NetworkJob {
public:
    virtual const std::string& Address() const = 0;
    virtual const NetworkSettings& Settings() const = 0;
    virtual std::uint64_t ResumeFrom() const = 0; // 0: the whole file is asked for
    virtual bool Cancelled() const = 0;
    // Set by the network part while it runs (null when it has ended): wakes it to look at
    // Cancelled(). May be called from any thread, under the job's own lock.
    virtual void SetWaker(std::function<void()> waker) = 0;

    // Before the first byte of a successful response's body; contentRange is its
    // Content-Range header ("" when none). False: the body is not wanted (the failure is set).
    virtual bool BeginBody(long status, const std::string& contentRange,
                           std::int64_t contentLength) = 0;
    virtual bool Deliver(const char* data, std::size_t size) = 0; // false: stop
    virtual bool Watch() = 0; // about five times a second; false: a limit was passed
    virtual void Fail(TransferFailure failure, std::string error) = 0;
    virtual bool Failed() const = 0;
    // The last response's status and URL, and whether any request on the way was plain http.
    virtual void Reached(long status, const std::string& url, bool plainHttp) = 0;
    virtual void Log(const std::string& line) = 0;
    // For a job handed on in the middle of a redirect chain (the library's own plain-http
    // client passes on a hop it does not take itself): the redirects already followed, and
    // whether a request on the way was plain http. 0 and false for a fresh job.
    virtual int RedirectsTaken() const = 0;
    virtual bool CameOverPlainHttp() const = 0;

protected:
    ~NetworkJob() = default;
};

// The one function the network part exports, as "norvpatch_run_network": runs job to its end.
using RunNetworkJob = void (*)(NetworkJob& job);

// The loaded network part, or null when it cannot be loaded (then error says why). Loads it
// on the first call.
RunNetworkJob NetworkPart(std::string* error = nullptr);

} // namespace norvpatch
