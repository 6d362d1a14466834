// One URL fetched by libcurl on a worker thread of its own, so that the thread that starts it
// can keep its event loop running. Received bytes go to a sink on the worker thread; progress
// can be read from any thread; Cancel() ends the transfer promptly from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "norvpatch/Proxy.h"

namespace norvpatch {

struct NetworkSettings {
    long connectTimeoutSeconds = 10;
    long stallTimeoutSeconds = 15; // no byte received for this long ends the transfer
    ProxySettings proxy;

    // The defaults, or NORVPATCH_CONNECT_TIMEOUT / NORVPATCH_STALL_TIMEOUT (whole seconds).
    static NetworkSettings FromEnvironment(const ProxySettings& proxy);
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
    bool ok = false;        // complete, and for HTTP a status below 400
    bool cancelled = false; // ended by Cancel()
    TransferFailure failure = TransferFailure::None;
    long status = 0; // HTTP status of the last response, 0 for local files
    std::uint64_t bytes = 0;
    // When not ok: what happened, in plain words a user can be shown ("connection refused",
    // "HTTP 404", "no answer within 10 s", ...). Never holds a password.
    std::string error;
    std::string effectiveUrl;
};

class Transfer {
public:
    // Gets each received block; returning false ends the transfer as failed.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    Transfer(std::string url, const NetworkSettings& settings, Sink sink);
    ~Transfer(); // cancels and waits
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Starts the worker; onFinished runs on the worker thread when the transfer has ended.
    void Start(std::function<void()> onFinished);
    void Cancel();
    // Waits for the worker; then Outcome() is final.
    void Wait();

    std::uint64_t Received() const { return m_received.load(); }
    std::int64_t Expected() const { return m_expected.load(); } // -1 while unknown
    const TransferOutcome& Outcome() const { return m_outcome; }
    const std::string& Url() const { return m_url; }

private:
    void Run();
    void Fail(TransferFailure failure, std::string error);
    void Classify(int curlCode, long status); // after a transfer that did not end well
    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, std::int64_t total, std::int64_t now, std::int64_t,
                          std::int64_t);

    std::string m_url;
    NetworkSettings m_settings;
    Sink m_sink;
    std::function<void()> m_onFinished;
    void* m_multi = nullptr;
    void* m_easy = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_refused{false}; // the sink said no
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<std::int64_t> m_expected{-1};
    TransferOutcome m_outcome;
};

} // namespace norvpatch
