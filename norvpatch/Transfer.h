// One URL fetched on a worker thread of its own, so that the thread that starts it can keep its
// event loop running. Received bytes go to a sink on the worker thread; progress can be read
// from any thread; Cancel() ends the transfer promptly from any thread.
//
// file:// URLs are read directly with the system's file calls (OpenFile.h), and only when they
// name a regular file (a FIFO, a device or a folder is refused before it is opened, so nothing
// can block). On Linux http and https, direct or through an http proxy, go through the library's
// own client (HttpClient.h, TLS loaded with the first https transfer); a socks5 proxy or a login
// in the URL through the network part (NetworkJob.h), loaded on the first such transfer. On
// Windows every http and https address goes to the system's client (win32/WinHttp.h).
// Redirects (at most 5, to http or https only) are followed hop by hop, so that the outcome can
// say whether any request on the way was plain http.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "norvpatch/ByteBuffer.h"
#include "norvpatch/TransferTypes.h"

namespace norvpatch {

class NetworkJob;
class OpenFile;

class Transfer {
public:
    // Gets each received block; returning false ends the transfer as failed.
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    // Called on the worker thread once, before the first byte of the body, with the offset in
    // the whole file where the body starts: the resume offset when the server sent that range,
    // 0 when it sent the whole file. Returning false ends the transfer as failed.
    using Begin = std::function<bool(std::uint64_t offset)>;

    Transfer(std::string url, const NetworkSettings& settings, Sink sink);
    ~Transfer(); // cancels and waits
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Before Start: ask for the bytes from offset on of a file of total bytes. A server that
    // answers 206 with exactly that Content-Range continues it; one that answers 200 starts
    // again (see Begin); any other range answer fails the transfer.
    void ResumeFrom(std::uint64_t offset, std::uint64_t total, Begin begin);

    // Before Start, for a file wanted whole in memory: a local file's bytes go straight into
    // *text, not through the sink (a network transfer's still go to the sink). More than limit
    // bytes in all fails the transfer as a sink's refusal does.
    void CollectLocalInto(ByteBuffer* text, std::size_t limit) {
        m_localText = text;
        m_localLimit = limit;
    }

    // Starts the worker; onFinished runs on the worker thread when the transfer has ended.
    void Start(std::function<void()> onFinished);
    void Cancel();
    // Waits for the worker; then Outcome() is final.
    void Wait();

    // Bytes of the file received so far, counting a resumed range from its offset.
    std::uint64_t Received() const { return m_offset.load() + m_received.load(); }
    std::int64_t Expected() const { return m_expected.load(); } // -1 while unknown
    const TransferOutcome& Outcome() const { return m_outcome; }

private:
    class Job;
    friend class Job;
    void Run();
    void RunLocal();
    void ReadLocalInto(OpenFile& file, std::uint64_t offset, std::uint64_t size);
    bool BeginBody(long status, const std::string& contentRange, std::int64_t contentLength);
    bool Deliver(const char* data, std::size_t size); // false: stop the transfer
    bool Watch();                                     // false: a limit was passed
    void Fail(TransferFailure failure, std::string error);

    std::string m_url;
    bool m_direct = false; // the library's own http client takes it (HttpClient.h)
    NetworkSettings m_settings;
    Sink m_sink;
    Begin m_begin;
    ByteBuffer* m_localText = nullptr;
    std::size_t m_localLimit = 0;
    std::uint64_t m_resumeFrom = 0;
    std::uint64_t m_total = 0;
    std::function<void()> m_onFinished;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::mutex m_wakerMutex;
    std::function<void()> m_waker; // the network part's, while it runs
    std::atomic<std::uint64_t> m_offset{0};
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<std::int64_t> m_expected{-1};
    TransferOutcome m_outcome;
    // The watch over the limits, on the worker thread only.
    std::int64_t m_startMs = 0, m_lastActivityMs = 0, m_windowStartMs = 0;
    std::uint64_t m_lastReceived = 0, m_windowStartBytes = 0;
};

} // namespace norvpatch
