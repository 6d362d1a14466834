#include "norvpatch/Transfer.h"

#include <chrono>
#include <cstdlib>
#include <curl/curl.h>
#include <mutex>

#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
std::once_flag g_curlInit;

long SecondsFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return (*end == '\0' && v > 0) ? v : fallback;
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

Transfer::Transfer(std::string url, const NetworkSettings& settings, Sink sink)
    : m_url(std::move(url)), m_settings(settings), m_sink(std::move(sink)) {
    // curl_global_init is not thread-safe; the first transfer is always set up on the UI thread.
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
    CURL* e = curl_easy_init();
    m_easy = e;

    curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // A redirect must not turn a web fetch into a read of a local file.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, m_settings.connectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "NorvPatch/1.0");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);

    const ProxySettings& p = m_settings.proxy;
    switch (p.mode) {
    case ProxySettings::Mode::None:
        curl_easy_setopt(e, CURLOPT_PROXY, ""); // "" also stops curl reading the environment
        break;
    case ProxySettings::Mode::System:
        break; // curl reads http_proxy, https_proxy, all_proxy and no_proxy itself
    case ProxySettings::Mode::Manual:
        curl_easy_setopt(e, CURLOPT_PROXY, p.host.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPORT, long(p.port));
        curl_easy_setopt(e, CURLOPT_NOPROXY, ""); // the user's choice beats no_proxy
        if (!p.user.empty()) {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, p.user.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, p.Password().c_str());
            curl_easy_setopt(e, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
        }
        break;
    }
    curl_multi_add_handle(m_multi, e);
}

Transfer::~Transfer() {
    Cancel();
    Wait();
    curl_multi_remove_handle(m_multi, m_easy);
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
}

void Transfer::Start(std::function<void()> onFinished) {
    m_onFinished = std::move(onFinished);
    Log("GET " + m_url + " " + m_settings.proxy.Describe());
    m_worker = std::thread([this] { Run(); });
}

void Transfer::Cancel() {
    m_cancel = true;
    curl_multi_wakeup(m_multi);
}

void Transfer::Wait() {
    if (m_worker.joinable())
        m_worker.join();
}

void Transfer::Run() {
    // curl's own low-speed check averages over several seconds, so a transfer that stalls
    // after a quick start would outlive the stall timeout by that much; this watch does not.
    using Clock = std::chrono::steady_clock;
    const auto stallLimit = std::chrono::seconds(m_settings.stallTimeoutSeconds);
    auto lastActivity = Clock::now();
    std::uint64_t lastReceived = 0;
    bool stalled = false;
    CURLcode code = CURLE_OK;
    int running = 1;
    while (running) {
        if (curl_multi_perform(m_multi, &running) != CURLM_OK)
            break;
        if (!running || m_cancel)
            break;
        if (m_received != lastReceived) {
            lastReceived = m_received;
            lastActivity = Clock::now();
        } else if (Clock::now() - lastActivity > stallLimit) {
            stalled = true;
            break;
        }
        curl_multi_poll(m_multi, nullptr, 0, 200, nullptr);
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued))
        if (msg->msg == CURLMSG_DONE)
            code = msg->data.result;

    CURL* e = m_easy;
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    const char* effective = nullptr;
    curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
    m_outcome.status = status;
    m_outcome.bytes = m_received;
    m_outcome.effectiveUrl = effective ? effective : m_url;
    m_outcome.cancelled = m_cancel;
    m_outcome.ok = !running && code == CURLE_OK && !m_cancel && !m_refused;
    if (m_outcome.cancelled)
        Fail(TransferFailure::Cancelled, "cancelled");
    else if (stalled)
        Fail(TransferFailure::Stalled,
             "no data within " + std::to_string(m_settings.stallTimeoutSeconds) + " s");
    else if (m_refused)
        Fail(TransferFailure::SinkRefused, "more data than expected, or it could not be stored");
    else if (!m_outcome.ok)
        Classify(code, status);

    Log("  " + m_outcome.effectiveUrl + " status=" + std::to_string(status) +
        " bytes=" + std::to_string(m_outcome.bytes) +
        (m_outcome.ok ? std::string(" ok") : " error=" + Quoted(m_outcome.error)));
    if (m_onFinished)
        m_onFinished();
}

void Transfer::Fail(TransferFailure failure, std::string error) {
    m_outcome.ok = false;
    m_outcome.failure = failure;
    m_outcome.error = std::move(error);
}

void Transfer::Classify(int curlCode, long status) {
    const auto code = CURLcode(curlCode);
    long connectCode = 0;
    curl_easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    const bool loginGiven =
        m_settings.proxy.mode == ProxySettings::Mode::Manual && !m_settings.proxy.user.empty();
    // Some proxies turn a wrong login down with 401 rather than 407. A directory server or host
    // never asks for a login of its own (the library could not give one), so a 401 through a
    // proxy that was given a login is the proxy's refusal.
    if (status == 407 || connectCode == 407 || (status == 401 && loginGiven)) {
        if (loginGiven)
            Fail(TransferFailure::ProxyLoginRefused, "the proxy refused the login");
        else
            Fail(TransferFailure::ProxyLoginNeeded, "the proxy asks for a login");
        return;
    }
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        Fail(TransferFailure::HttpError, "HTTP " + std::to_string(status));
        return;
    case CURLE_COULDNT_CONNECT:
        Fail(TransferFailure::ConnectionRefused, "connection refused");
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        Fail(TransferFailure::HostNotFound, "host name not found");
        return;
    case CURLE_OPERATION_TIMEDOUT:
        Fail(TransferFailure::ConnectTimeout,
             "no answer within " + std::to_string(m_settings.connectTimeoutSeconds) + " s");
        return;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        Fail(TransferFailure::CertificateUntrusted, "certificate not trusted");
        return;
    case CURLE_FILE_COULDNT_READ_FILE:
        Fail(TransferFailure::NotFound, "no such file");
        return;
    default:
        Fail(TransferFailure::Other, curl_easy_strerror(code));
        return;
    }
}

std::size_t Transfer::OnData(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (t->m_cancel)
        return 0;
    if (t->m_sink && !t->m_sink(data, n)) {
        t->m_refused = true;
        return 0;
    }
    t->m_received += n;
    return n;
}

int Transfer::OnProgress(void* self, std::int64_t total, std::int64_t, std::int64_t, std::int64_t) {
    auto* t = static_cast<Transfer*>(self);
    if (total > 0)
        t->m_expected = total;
    return t->m_cancel ? 1 : 0;
}

} // namespace norvpatch
