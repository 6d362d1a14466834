#include "norvpatch/Transfer.h"

#include <algorithm>
#include <memory>

#include "norvpatch/Feed.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"
#include "norvpatch/NetworkJob.h"
#include "norvpatch/OpenFile.h"
#include "norvpatch/SteadyClock.h"
#ifdef _WIN32
#include "norvpatch/win32/WinHttp.h"
#else
#include "norvpatch/HttpClient.h"
#include "norvpatch/TlsPart.h"
#endif

namespace norvpatch {

namespace {
constexpr std::size_t kLocalBlock = 256 * 1024;
constexpr std::size_t kLocalChunk = 4 << 20; // a read into memory, between looks at cancel
constexpr const char* kSinkRefused = "more data than expected, or it could not be stored";

// "bytes 100-999/1000" for offset 100 of a 1000-byte file.
std::string ContentRange(std::uint64_t offset, std::uint64_t total) {
    return "bytes " + std::to_string(offset) + "-" + std::to_string(total - 1) + "/" +
           std::to_string(total);
}

// The Content-Range of that range, blanks around it allowed.
bool RangeMatches(std::string_view value, std::uint64_t offset, std::uint64_t total) {
    const std::string expected = ContentRange(offset, total);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    return value == expected;
}
} // namespace

// What the network part sees of a Transfer.
class Transfer::Job final : public NetworkJob {
public:
    explicit Job(Transfer& t) : m_t(t) {}
    const std::string& Address() const override { return m_t.m_url; }
    const NetworkSettings& Settings() const override { return m_t.m_settings; }
    std::uint64_t ResumeFrom() const override { return m_t.m_resumeFrom; }
    bool Cancelled() const override { return m_t.m_cancel; }
    void SetWaker(std::function<void()> waker) override {
        std::lock_guard lock(m_t.m_wakerMutex);
        m_t.m_waker = std::move(waker);
    }
    bool BeginBody(long status, const std::string& contentRange,
                   std::int64_t contentLength) override {
        return m_t.BeginBody(status, contentRange, contentLength);
    }
    bool Deliver(const char* data, std::size_t size) override { return m_t.Deliver(data, size); }
    bool Watch() override { return m_t.Watch(); }
    void Fail(TransferFailure failure, std::string error) override {
        m_t.Fail(failure, std::move(error));
    }
    bool Failed() const override { return m_t.m_outcome.failure != TransferFailure::None; }
    void Reached(long status, const std::string& url, bool plainHttp) override {
        m_t.m_outcome.status = status;
        m_t.m_outcome.effectiveUrl = url;
        m_t.m_outcome.plainHttp = plainHttp;
    }
    void Log(const std::string& line) override { norvpatch::Log(line); }
    int RedirectsTaken() const override { return 0; }
    bool CameOverPlainHttp() const override { return false; }

private:
    Transfer& m_t;
};

Transfer::Transfer(std::string url, const NetworkSettings& settings, Sink sink)
    : m_url(std::move(url)), m_settings(settings), m_sink(std::move(sink)) {
#ifndef _WIN32
    const std::string scheme = SchemeOf(m_url);
    m_direct = HttpClientTakes(m_url, m_settings.proxy);
    // Loaded here, on the thread that sets transfers up, rather than on a worker: TLS for the
    // library's own client's https, the network part for what that client does not take (not
    // at all while the client takes every URL).
    if (m_direct && scheme == "https")
        TlsPart();
    else if ((scheme == "http" || scheme == "https") && !m_direct)
        NetworkPart();
#endif
}

Transfer::~Transfer() {
    Cancel();
    Wait();
}

void Transfer::ResumeFrom(std::uint64_t offset, std::uint64_t total, Begin begin) {
    m_resumeFrom = offset < total ? offset : 0;
    m_total = total;
    m_begin = std::move(begin);
}

void Transfer::Start(std::function<void()> onFinished) {
    m_onFinished = std::move(onFinished);
    const bool local = SchemeOf(m_url) == "file";
    // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) where a literal is put
    // in front of a temporary string.
    std::string line = "GET " + m_url;
    if (!local)
        line.append(" ").append(m_settings.proxy.Describe());
    if (m_resumeFrom)
        line.append(" from byte ").append(std::to_string(m_resumeFrom));
    Log(line);
    m_worker = std::thread([this] { Run(); });
}

void Transfer::Cancel() {
    m_cancel = true;
    std::lock_guard lock(m_wakerMutex);
    if (m_waker)
        m_waker();
}

void Transfer::Wait() {
    if (m_worker.joinable())
        m_worker.join();
}

void Transfer::Run() {
    m_startMs = m_lastActivityMs = m_windowStartMs = NowMs();
    m_outcome.effectiveUrl = m_url;
    const std::string scheme = SchemeOf(m_url);
    if (scheme == "file") {
        RunLocal();
    } else if (scheme == "http" || scheme == "https") {
        Job job(*this);
#ifdef _WIN32
        // The system's own client, for every http and https address and proxy.
        RunWinHttp(job);
#else
        std::string why;
        if (m_direct) {
            RunHttpClient(job);
        } else if (const RunNetworkJob run = NetworkPart(&why)) {
            run(job);
        } else {
            Fail(TransferFailure::Other, why);
        }
#endif
    } else {
        Fail(TransferFailure::Other, "unsupported address");
    }
    m_outcome.bytes = m_received;
    if (m_cancel)
        Fail(TransferFailure::Cancelled, "cancelled");
    else if (m_outcome.failure == TransferFailure::None)
        m_outcome.ok = true;

    Log("  " + m_outcome.effectiveUrl + " status=" + std::to_string(m_outcome.status) +
        " bytes=" + std::to_string(m_outcome.bytes) +
        (m_outcome.ok ? std::string(" ok") : " error=" + Quoted(m_outcome.error)));
    if (m_onFinished)
        m_onFinished();
}

void Transfer::RunLocal() {
    OpenedRegularFile opened = OpenRegularFile(LocalPathOfFileUrl(m_url).value_or(""));
    if (!opened.file.IsOpen()) {
        if (opened.missing)
            Fail(TransferFailure::NotFound, "no such file");
        else
            Fail(opened.notRegular ? TransferFailure::NotRegularFile : TransferFailure::Other,
                 opened.error);
        return;
    }
    OpenFile& file = opened.file;
    const std::uint64_t size = opened.size;
    m_expected = std::int64_t(size);
    // A local file always honours a range: it is the same file.
    std::uint64_t offset = m_resumeFrom && size == m_total ? m_resumeFrom : 0;
    const std::string range = offset ? ContentRange(offset, m_total) : "";
    if (!BeginBody(offset ? 206 : 200, range, std::int64_t(size - offset)))
        return;
    if (m_localText)
        return ReadLocalInto(file, offset, size - offset);
    // Left uninitialised: a read fills what is used, and a small file then touches few pages.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kLocalBlock);
    std::string error;
    while (!m_cancel) {
        const std::int64_t n = file.ReadAt(offset + m_received, buffer.get(), kLocalBlock, error);
        if (n < 0) {
            Fail(TransferFailure::Other, error);
            break;
        }
        if (n == 0 || !Deliver(buffer.get(), std::size_t(n)) || !Watch())
            break;
    }
}

// Read in place: a host list of many megabytes is not copied once more on its way.
void Transfer::ReadLocalInto(OpenFile& file, std::uint64_t offset, std::uint64_t size) {
    ByteBuffer& text = *m_localText;
    // A byte more than the file held at the look: one that has grown since is read on.
    text.Reserve(std::size_t(std::min<std::uint64_t>(text.Size() + size + 1, m_localLimit + 1)));
    std::string error;
    while (!m_cancel) {
        if (text.RoomSize() == 0)
            text.Reserve(
                std::min(text.Size() + std::max(text.Size(), kLocalBlock), m_localLimit + 1));
        const std::int64_t n = file.ReadAt(offset + m_received, text.Room(),
                                           std::min(text.RoomSize(), kLocalChunk), error);
        if (n < 0) {
            Fail(TransferFailure::Other, error);
            break;
        }
        if (n == 0)
            break;
        text.Took(std::size_t(n));
        m_received += std::uint64_t(n);
        if (text.Size() > m_localLimit) {
            Fail(TransferFailure::SinkRefused, kSinkRefused);
            break;
        }
        if (!Watch())
            break;
    }
    text.Truncate(m_localLimit);
}

// On the first byte of a response's body: a 206 must be the range asked for.
bool Transfer::BeginBody(long status, const std::string& contentRange, std::int64_t contentLength) {
    std::uint64_t offset = 0;
    if (status == 206) {
        if (!m_resumeFrom || !RangeMatches(contentRange, m_resumeFrom, m_total)) {
            Fail(TransferFailure::Other, "the host's answer to a range request does not match");
            return false;
        }
        offset = m_resumeFrom;
    }
    if (m_begin && !m_begin(offset)) {
        Fail(TransferFailure::SinkRefused, "the received data could not be stored");
        return false;
    }
    m_offset = offset;
    if (contentLength >= 0)
        m_expected = std::int64_t(offset) + contentLength;
    return true;
}

bool Transfer::Deliver(const char* data, std::size_t size) {
    if (m_sink && !m_sink(data, size)) {
        Fail(TransferFailure::SinkRefused, kSinkRefused);
        return false;
    }
    m_received += size;
    return true;
}

bool Transfer::Watch() {
    const std::int64_t now = NowMs();
    const std::uint64_t received = m_received;
    if (received != m_lastReceived) {
        m_lastReceived = received;
        m_lastActivityMs = now;
    } else if (now - m_lastActivityMs > m_settings.stallTimeoutSeconds * 1000) {
        // Watched here, for local and network transfers alike, to within the network part's
        // polling interval: a transfer that stalls after a quick start ends on time.
        Fail(TransferFailure::Stalled,
             "no data within " + std::to_string(m_settings.stallTimeoutSeconds) + " s");
        return false;
    }
    if (m_settings.deadlineSeconds > 0 && now - m_startMs > m_settings.deadlineSeconds * 1000) {
        Fail(TransferFailure::TooSlow,
             "not complete within " + std::to_string(m_settings.deadlineSeconds) + " s");
        return false;
    }
    const std::int64_t window = m_settings.rateWindowSeconds * 1000;
    if (m_settings.minBytesPerSecond > 0 && now - m_windowStartMs >= window) {
        const std::uint64_t wanted =
            m_settings.minBytesPerSecond * std::uint64_t(m_settings.rateWindowSeconds);
        if (received - m_windowStartBytes < wanted) {
            Fail(TransferFailure::TooSlow,
                 "slower than " + std::to_string(m_settings.minBytesPerSecond) + " bytes/s over " +
                     std::to_string(m_settings.rateWindowSeconds) + " s");
            return false;
        }
        m_windowStartMs = now;
        m_windowStartBytes = received;
    }
    return true;
}

void Transfer::Fail(TransferFailure failure, std::string error) {
    m_outcome.ok = false;
    m_outcome.failure = failure;
    m_outcome.error = std::move(error);
}

} // namespace norvpatch
