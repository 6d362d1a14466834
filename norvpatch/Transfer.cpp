#include "norvpatch/Transfer.h"

#include <QUrl>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "norvpatch/CurlLibrary.h"
#include "norvpatch/Feed.h"
#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
constexpr int kMaxRedirects = 5;
constexpr std::size_t kLocalBlock = 256 * 1024;

long SecondsFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return (*end == '\0' && v > 0) ? v : fallback;
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

// "bytes 100-999/1000" for offset 100 of a 1000-byte file, blanks around it allowed.
bool RangeMatches(std::string_view value, std::uint64_t offset, std::uint64_t total) {
    const std::string expected = "bytes " + std::to_string(offset) + "-" +
                                 std::to_string(total - 1) + "/" + std::to_string(total);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    return value == expected;
}

// The CA bundle a user names the standard ways; curl's own default otherwise.
const char* CaBundleFromEnvironment() {
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return nullptr;
}
} // namespace

NetworkSettings NetworkSettings::FromEnvironment(const ProxySettings& proxy) {
    NetworkSettings s;
    s.connectTimeoutSeconds =
        SecondsFromEnvironment("NORVPATCH_CONNECT_TIMEOUT", s.connectTimeoutSeconds);
    s.stallTimeoutSeconds =
        SecondsFromEnvironment("NORVPATCH_STALL_TIMEOUT", s.stallTimeoutSeconds);
    s.proxy = proxy;
    return s;
}

NetworkSettings NetworkSettings::ForSmallFile() const {
    NetworkSettings s = *this;
    s.deadlineSeconds = SecondsFromEnvironment("NORVPATCH_DEADLINE", 60);
    s.minBytesPerSecond = 0;
    return s;
}

NetworkSettings NetworkSettings::ForPatch() const {
    NetworkSettings s = *this;
    s.deadlineSeconds = 0;
    s.minBytesPerSecond = std::uint64_t(SecondsFromEnvironment("NORVPATCH_MIN_RATE", 1024));
    s.rateWindowSeconds = SecondsFromEnvironment("NORVPATCH_RATE_WINDOW", 30);
    return s;
}

// libcurl's handles and what the callbacks learn of the response being received.
struct Transfer::Curl {
    enum class Body { Undecided, Discard, Deliver };
    const CurlLibrary* api = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    Transfer* owner = nullptr;
    Body body = Body::Undecided;
    std::string contentRange;
    bool stopped = false; // a callback ended the transfer; owner's outcome says why

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, curl_off_t total, curl_off_t, curl_off_t, curl_off_t);
    bool DecideBody();
    void Classify(CURLcode code, long status);
};

Transfer::Transfer(std::string url, const NetworkSettings& settings, Sink sink)
    : m_url(std::move(url)), m_settings(settings), m_sink(std::move(sink)) {
    const std::string scheme = SchemeOf(m_url);
    if (scheme != "http" && scheme != "https")
        return;
    std::string why;
    const CurlLibrary* api = norvpatch::Curl(&why);
    if (!api)
        return; // Run() reports it
    m_curl = new Curl;
    Curl& c = *m_curl;
    c.api = api;
    c.owner = this;
    c.multi = api->multi_init();
    CURL* e = c.easy = api->easy_init();
    const auto set = api->easy_setopt;

    set(e, CURLOPT_PROTOCOLS_STR, "http,https");
    set(e, CURLOPT_FOLLOWLOCATION, 0L); // followed hop by hop in RunNetwork
    set(e, CURLOPT_FAILONERROR, 1L);
    set(e, CURLOPT_NOSIGNAL, 1L);
    set(e, CURLOPT_CONNECTTIMEOUT, m_settings.connectTimeoutSeconds);
    set(e, CURLOPT_BUFFERSIZE, 256L * 1024);
    set(e, CURLOPT_USERAGENT, "NorvPatch/1.0");
    set(e, CURLOPT_HEADERFUNCTION, &Curl::OnHeader);
    set(e, CURLOPT_HEADERDATA, &c);
    set(e, CURLOPT_WRITEFUNCTION, &Curl::OnData);
    set(e, CURLOPT_WRITEDATA, &c);
    set(e, CURLOPT_NOPROGRESS, 0L);
    set(e, CURLOPT_XFERINFOFUNCTION, &Curl::OnProgress);
    set(e, CURLOPT_XFERINFODATA, &c);
    if (const char* bundle = CaBundleFromEnvironment())
        set(e, CURLOPT_CAINFO, bundle);
    if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir)
        set(e, CURLOPT_CAPATH, dir);

    const ProxySettings& p = m_settings.proxy;
    switch (p.mode) {
    case ProxySettings::Mode::None:
        set(e, CURLOPT_PROXY, ""); // "" also stops curl reading the environment
        break;
    case ProxySettings::Mode::System:
        break; // curl reads http_proxy, https_proxy, all_proxy and no_proxy itself
    case ProxySettings::Mode::Manual:
        set(e, CURLOPT_PROXY, p.host.c_str());
        set(e, CURLOPT_PROXYPORT, long(p.port));
        set(e, CURLOPT_NOPROXY, ""); // the user's choice beats no_proxy
        if (!p.user.empty()) {
            set(e, CURLOPT_PROXYUSERNAME, p.user.c_str());
            set(e, CURLOPT_PROXYPASSWORD, p.Password().c_str());
            set(e, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
        }
        break;
    }
}

Transfer::~Transfer() {
    Cancel();
    Wait();
    if (m_curl) {
        m_curl->api->easy_cleanup(m_curl->easy);
        m_curl->api->multi_cleanup(m_curl->multi);
        delete m_curl;
    }
}

void Transfer::ResumeFrom(std::uint64_t offset, std::uint64_t total, Begin begin) {
    m_resumeFrom = offset < total ? offset : 0;
    m_total = total;
    m_begin = std::move(begin);
}

void Transfer::Start(std::function<void()> onFinished) {
    m_onFinished = std::move(onFinished);
    const bool local = SchemeOf(m_url) == "file";
    Log("GET " + m_url + (local ? "" : " " + m_settings.proxy.Describe()) +
        (m_resumeFrom ? " from byte " + std::to_string(m_resumeFrom) : ""));
    m_worker = std::thread([this] { Run(); });
}

void Transfer::Cancel() {
    m_cancel = true;
    if (m_curl)
        m_curl->api->multi_wakeup(m_curl->multi);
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
    } else if (m_curl) {
        RunNetwork();
    } else if (scheme == "http" || scheme == "https") {
        std::string why;
        norvpatch::Curl(&why);
        Fail(TransferFailure::Other, why);
    } else {
        Fail(TransferFailure::Other, "unsupported address");
    }
    m_outcome.bytes = m_received;
    m_outcome.cancelled = m_cancel;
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
    const std::string path = QUrl(QString::fromStdString(m_url)).toLocalFile().toStdString();
    // Look before opening: opening a FIFO or a device can block or have effects of its own.
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        if (path.empty() || errno == ENOENT || errno == ENOTDIR)
            Fail(TransferFailure::NotFound, "no such file");
        else
            Fail(TransferFailure::Other, std::strerror(errno));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(TransferFailure::NotRegularFile, "not a regular file");
        return;
    }
    // Non-blocking too, in case the name was swapped for something else since the look.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Fail(TransferFailure::Other, std::strerror(errno));
        return;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Fail(TransferFailure::NotRegularFile, "not a regular file");
        return;
    }
    m_expected = std::int64_t(st.st_size);
    // A local file always honours a range: it is the same file.
    std::uint64_t offset = m_resumeFrom && std::uint64_t(st.st_size) == m_total ? m_resumeFrom : 0;
    if (m_begin && !m_begin(offset)) {
        close(fd);
        Fail(TransferFailure::SinkRefused, "the received data could not be stored");
        return;
    }
    m_offset = offset;
    std::vector<char> buffer(kLocalBlock);
    while (!m_cancel) {
        const ssize_t n = pread(fd, buffer.data(), buffer.size(), off_t(offset + m_received));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            Fail(TransferFailure::Other, std::strerror(errno));
            break;
        }
        if (n == 0 || !Deliver(buffer.data(), std::size_t(n)) || !Watch())
            break;
    }
    close(fd);
}

void Transfer::RunNetwork() {
    Curl& c = *m_curl;
    const CurlLibrary& api = *c.api;
    std::string url = m_url;
    m_outcome.plainHttp = SchemeOf(url) == "http";
    const std::string range = std::to_string(m_resumeFrom) + "-";
    for (int hop = 0;; ++hop) {
        api.easy_setopt(c.easy, CURLOPT_URL, url.c_str());
        api.easy_setopt(c.easy, CURLOPT_RANGE, m_resumeFrom ? range.c_str() : nullptr);
        c.body = Curl::Body::Undecided;
        c.contentRange.clear();
        api.multi_add_handle(c.multi, c.easy);
        int running = 1;
        while (running && !m_cancel && !c.stopped) {
            if (api.multi_perform(c.multi, &running) != CURLM_OK)
                break;
            if (!running || m_cancel || c.stopped || !Watch())
                break;
            api.multi_poll(c.multi, nullptr, 0, 200, nullptr);
        }
        CURLcode code = CURLE_OK;
        int queued = 0;
        while (CURLMsg* msg = api.multi_info_read(c.multi, &queued))
            if (msg->msg == CURLMSG_DONE)
                code = msg->data.result;
        api.multi_remove_handle(c.multi, c.easy);
        long status = 0;
        api.easy_getinfo(c.easy, CURLINFO_RESPONSE_CODE, &status);
        m_outcome.status = status;
        m_outcome.effectiveUrl = url;
        if (m_cancel || m_outcome.failure != TransferFailure::None)
            return;
        if (running) {
            Fail(TransferFailure::Other, "the network library failed");
            return;
        }
        if (code != CURLE_OK) {
            c.Classify(code, status);
            return;
        }
        if (status < 300 || status >= 400)
            return;
        char* location = nullptr;
        api.easy_getinfo(c.easy, CURLINFO_REDIRECT_URL, &location);
        const std::string next = location ? location : "";
        const std::string scheme = SchemeOf(next);
        if (next.empty()) {
            Fail(TransferFailure::HttpError, "HTTP " + std::to_string(status));
            return;
        }
        if (hop == kMaxRedirects) {
            Fail(TransferFailure::Other,
                 "more than " + std::to_string(kMaxRedirects) + " redirects");
            return;
        }
        // A redirect must not turn a web fetch into a read of a local file, or worse.
        if (scheme != "http" && scheme != "https") {
            Fail(TransferFailure::Other, "redirected to an address that is not http or https");
            return;
        }
        Log("  " + url + " status=" + std::to_string(status) + " redirects to " + next);
        m_outcome.plainHttp = m_outcome.plainHttp || scheme == "http";
        url = next;
    }
}

bool Transfer::Deliver(const char* data, std::size_t size) {
    if (m_sink && !m_sink(data, size)) {
        Fail(TransferFailure::SinkRefused, "more data than expected, or it could not be stored");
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
        // curl's own low-speed check averages over several seconds, so a transfer that stalls
        // after a quick start would outlive the stall timeout by that much; this watch does not.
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

std::size_t Transfer::Curl::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* c = static_cast<Curl*>(self);
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") { // a new response: a proxy's, an interim one, the last
        c->body = Body::Undecided;
        c->contentRange.clear();
    } else if (StartsWithNoCase(line, "content-range:")) {
        c->contentRange = std::string(line.substr(14));
    }
    return size * count;
}

// On the first byte of a response's body: a redirect's body is dropped; a 206 must be the
// range asked for.
bool Transfer::Curl::DecideBody() {
    long status = 0;
    api->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400) {
        body = Body::Discard;
        return true;
    }
    Transfer& t = *owner;
    std::uint64_t offset = 0;
    if (status == 206) {
        if (!t.m_resumeFrom || !RangeMatches(contentRange, t.m_resumeFrom, t.m_total)) {
            t.Fail(TransferFailure::Other, "the host's answer to a range request does not match");
            return false;
        }
        offset = t.m_resumeFrom;
    }
    if (t.m_begin && !t.m_begin(offset)) {
        t.Fail(TransferFailure::SinkRefused, "the received data could not be stored");
        return false;
    }
    t.m_offset = offset;
    body = Body::Deliver;
    return true;
}

std::size_t Transfer::Curl::OnData(char* data, std::size_t size, std::size_t count, void* self) {
    auto* c = static_cast<Curl*>(self);
    Transfer& t = *c->owner;
    const std::size_t n = size * count;
    if (t.m_cancel)
        return 0;
    if (c->body == Body::Undecided && !c->DecideBody()) {
        c->stopped = true;
        return 0;
    }
    if (c->body == Body::Discard)
        return n;
    if (!t.Deliver(data, n)) {
        c->stopped = true;
        return 0;
    }
    return n;
}

int Transfer::Curl::OnProgress(void* self, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    auto* c = static_cast<Curl*>(self);
    Transfer& t = *c->owner;
    if (total > 0 && c->body == Body::Deliver)
        t.m_expected = std::int64_t(t.m_offset.load()) + total;
    return t.m_cancel ? 1 : 0;
}

void Transfer::Curl::Classify(CURLcode code, long status) {
    Transfer& t = *owner;
    long connectCode = 0;
    api->easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (status == 407 || connectCode == 407) {
        const ProxySettings& p = t.m_settings.proxy;
        if (p.mode == ProxySettings::Mode::Manual && !p.user.empty())
            t.Fail(TransferFailure::ProxyLoginRefused, "the proxy refused the login");
        else
            t.Fail(TransferFailure::ProxyLoginNeeded, "the proxy asks for a login");
        return;
    }
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        t.Fail(TransferFailure::HttpError, "HTTP " + std::to_string(status));
        return;
    case CURLE_COULDNT_CONNECT:
        t.Fail(TransferFailure::ConnectionRefused, "connection refused");
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        t.Fail(TransferFailure::HostNotFound, "host name not found");
        return;
    case CURLE_OPERATION_TIMEDOUT:
        t.Fail(TransferFailure::ConnectTimeout,
               "no answer within " + std::to_string(t.m_settings.connectTimeoutSeconds) + " s");
        return;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        t.Fail(TransferFailure::CertificateUntrusted, "certificate not trusted");
        return;
    case CURLE_PARTIAL_FILE:
        t.Fail(TransferFailure::Other, "the connection closed before the end of the file");
        return;
    default:
        t.Fail(TransferFailure::Other, api->easy_strerror(code));
        return;
    }
}

} // namespace norvpatch
