#include "norvpatch/win32/WinHttp.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "norvpatch/HopWatch.h"
#include "norvpatch/NetworkJob.h"
#include "norvpatch/Redirect.h"
#include "norvpatch/TransferWords.h"
#include "norvpatch/win32/ServerTrust.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch {

namespace {
constexpr DWORD kReadBlock = 256 * 1024;

// A WinHTTP handle, closed with its owner. Closing never waits: what is pending on the handle
// ends on WinHTTP's threads, which say so through the callback.
class Handle {
public:
    explicit Handle(HINTERNET h = nullptr) : m_h(h) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HINTERNET Get() const { return m_h; }
    void Reset(HINTERNET h = nullptr) {
        if (m_h)
            WinHttpCloseHandle(m_h);
        m_h = h;
    }

private:
    HINTERNET m_h;
};

// The worker's wake-up, rung by WinHTTP's callbacks and by Cancel (the job's waker). Shared with
// both, so that a late callback or a Cancel after the run has ended still finds it.
struct Signal {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Signal() {
        if (event)
            CloseHandle(event);
    }
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
};

// One request's asynchronous calls as WinHTTP's threads report them. WinHTTP holds a reference
// through the request's context value until it says the handle is closing, so that a callback
// after the worker has gone (a Cancel during a name look-up, a connect or a handshake) finds it
// alive, and so does the buffer a pending read writes into.
struct Exchange {
    explicit Exchange(std::shared_ptr<Signal> s) : signal(std::move(s)) {}
    const std::shared_ptr<Signal> signal;
    std::mutex mutex;
    bool done = false; // the call begun last has completed
    DWORD error = 0;   // how it failed (0: it did not)
    DWORD bytes = 0;   // what a read brought
    DWORD secureFlags = 0;
    DWORD headBytes = 0;            // what WinHTTP read of an answer before it gave up on it
    std::unique_ptr<char[]> buffer; // a read's, while one may be pending
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    if (!context)
        return;
    auto* owner = reinterpret_cast<std::shared_ptr<Exchange>*>(context);
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
        delete owner; // the handle's last word
        return;
    }
    Exchange& x = **owner;
    {
        std::lock_guard lock(x.mutex);
        switch (status) {
        case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
            x.secureFlags = info ? *static_cast<DWORD*>(info) : 0;
            return;
        case WINHTTP_CALLBACK_STATUS_RESPONSE_RECEIVED:
            x.headBytes += info ? *static_cast<DWORD*>(info) : 0;
            return;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            x.bytes = length;
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            x.bytes = info ? *static_cast<DWORD*>(info) : 0;
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            x.error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
            break;
        default:
            return;
        }
        x.done = true;
    }
    SetEvent(x.signal->event);
}

// The parts of a URL a request is made of.
struct Target {
    bool https = false;
    std::wstring host; // without brackets
    INTERNET_PORT port = 0;
    std::wstring object; // path and query, as the URL spells them
};

std::optional<Target> Crack(const std::string& url) {
    const std::wstring wide = win32::Wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength =
        parts.dwExtraInfoLength = DWORD(-1);
    if (!WinHttpCrackUrl(wide.c_str(), DWORD(wide.size()), 0, &parts) ||
        parts.dwHostNameLength == 0)
        return std::nullopt;
    Target t;
    t.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (!t.https && parts.nScheme != INTERNET_SCHEME_HTTP)
        return std::nullopt;
    t.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    if (t.host.size() > 2 && t.host.front() == L'[' && t.host.back() == L']')
        t.host = t.host.substr(1, t.host.size() - 2);
    t.port = parts.nPort;
    t.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) {
        // The fragment is the reader's, never the server's.
        std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        extra = extra.substr(0, extra.find(L'#'));
        t.object += extra;
    }
    if (t.object.empty() || t.object.front() != L'/')
        t.object.insert(0, 1, L'/');
    return t;
}

// A header's value as the server sent it, or none. WinHTTP widened each byte; the bytes the
// library works with are had back unless a byte was above Latin-1 to the system.
std::optional<std::string> Header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    value.resize(size / sizeof(wchar_t));
    std::string out;
    for (const wchar_t c : value) {
        if (c < 0x100)
            out += char(c);
        else
            out += win32::Narrow(std::wstring_view(&c, 1));
    }
    return out;
}

// WinHTTP's own sentence for error, which the system's message table does not hold.
std::string WinHttpErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                       FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   GetModuleHandleW(L"winhttp.dll"), error,
                                   MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n ? win32::Narrow(std::wstring_view(buffer, n)) : "";
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "network error " + std::to_string(error) : text;
}

// Clears the job's waker when the run ends, however it ends.
struct WakerScope {
    NetworkJob& job;
    ~WakerScope() { job.SetWaker({}); }
};

class Client {
public:
    explicit Client(NetworkJob& job) : m_job(job), m_net(job.Settings()) {}
    void Run();

private:
    bool OpenSession();
    bool Ask(const Target& target, const std::string& url); // the request, up to the answer's head
    bool Prepare(const Target& target);
    bool GiveLogin();
    bool GiveServerLogin(const std::string& url);
    bool Judge(const Target& target);
    void ReadBody();
    bool Deliver(const char* data, std::size_t size);
    void Close();
    // Begins a call on the request (which returns whether it was begun) and waits for it.
    template <typename Call> bool Complete(Call&& call);
    bool Check();
    void Failed(DWORD error);

    NetworkJob& m_job;
    const NetworkSettings& m_net;
    std::shared_ptr<Signal> m_signal;
    Handle m_session;
    Handle m_connection;
    Handle m_request;
    std::shared_ptr<Exchange> m_exchange;
    win32::ServerTrust m_trust;
    std::string m_noTls; // why https cannot be spoken, when it cannot
    long m_status = 0;
    std::string m_location, m_contentRange;
    std::int64_t m_contentLength = -1;
    bool m_proxied = false;    // a proxy of the user's own is on the way (mode Manual)
    bool m_viaHeader = false;  // the answer names a proxy that relayed it
    bool m_loginGiven = false; // the proxy's login went with the request
    bool m_answered = false;   // the head of the answer is in
    bool m_begun = false;      // BeginBody was called
    bool m_plainHttp = false;  // a request on the way was plain http
    std::uint64_t m_delivered = 0;
    HopWatch m_watch; // over the hop being asked
};

void Client::Run() {
    m_signal = std::make_shared<Signal>();
    if (!m_signal->event)
        return m_job.Fail(TransferFailure::Other, win32::ErrorText(GetLastError()));
    m_job.SetWaker([signal = m_signal] { SetEvent(signal->event); });
    const WakerScope scope{m_job};
    if (!OpenSession())
        return;
    m_plainHttp = m_job.CameOverPlainHttp();
    m_trust = win32::TrustFromEnvironment();

    std::string url = m_job.Address();
    for (int hop = m_job.RedirectsTaken();; ++hop) {
        const std::optional<Target> target = Crack(url);
        if (!target)
            return m_job.Fail(TransferFailure::Other, "unsupported address");
        m_plainHttp = m_plainHttp || !target->https;
        if (Ask(*target, url) && m_status < 300)
            ReadBody();
        Close();
        m_job.Reached(m_status, url, m_plainHttp);
        if (!m_answered || m_job.Cancelled() || m_job.Failed())
            return;
        const long s = m_status;
        if (s >= 300 && s < 400) {
            const std::optional<std::string> next = NextHop(m_job, url, int(s), m_location, hop);
            if (!next)
                return;
            url = *next;
            continue;
        }
        // As the library's own client reads them: a 401 that a proxy given a login passed on
        // is the proxy's refusal, and an http answer through the proxy that no proxy relayed
        // is the proxy's own.
        const bool passedOn = m_proxied && !target->https;
        if (s == 407 || (s == 401 && passedOn && m_loginGiven)) {
            if (m_loginGiven)
                m_job.Fail(TransferFailure::ProxyLoginRefused, kLoginRefused);
            else
                m_job.Fail(TransferFailure::ProxyLoginNeeded, kLoginNeeded);
        } else if (s >= 400) {
            const bool fromProxy = passedOn && !m_viaHeader;
            m_job.Fail(TransferFailure::HttpError,
                       (fromProxy ? "the proxy answered HTTP " : "HTTP ") + std::to_string(s));
        }
        return;
    }
}

bool Client::OpenSession() {
    const ProxySettings& proxy = m_net.proxy;
    DWORD access = WINHTTP_ACCESS_TYPE_NO_PROXY;
    std::wstring named;
    const wchar_t* bypass = WINHTTP_NO_PROXY_BYPASS;
    if (proxy.mode == ProxySettings::Mode::Manual && !proxy.host.empty()) {
        // The user's proxy for every host: it beats any list of hosts that go direct.
        access = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
        const bool six = proxy.host.find(':') != std::string::npos;
        named = win32::Wide((six ? "[" + proxy.host + "]" : proxy.host) + ":" +
                            std::to_string(proxy.port));
        m_proxied = true;
    } else if (proxy.mode == ProxySettings::Mode::System) {
        // The user's settings as the system applies them: a configured proxy, a script, or
        // automatic detection, each looked up by WinHTTP for each URL.
        access = WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY;
    }
    m_session.Reset(WinHttpOpen(L"NorvPatch/1.0", access,
                                named.empty() ? WINHTTP_NO_PROXY_NAME : named.c_str(), bypass,
                                WINHTTP_FLAG_ASYNC));
    if (!m_session.Get() && access == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY &&
        GetLastError() == ERROR_INVALID_PARAMETER) {
        // Before Windows 8.1: the proxy named in the user's settings, else the machine's.
        WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
        std::wstring user, userBypass;
        if (WinHttpGetIEProxyConfigForCurrentUser(&ie)) {
            if (ie.lpszProxy)
                user = ie.lpszProxy;
            if (ie.lpszProxyBypass)
                userBypass = ie.lpszProxyBypass;
            for (LPWSTR s : {ie.lpszAutoConfigUrl, ie.lpszProxy, ie.lpszProxyBypass})
                if (s)
                    GlobalFree(s);
        }
        m_session.Reset(WinHttpOpen(
            L"NorvPatch/1.0",
            user.empty() ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
            user.empty() ? WINHTTP_NO_PROXY_NAME : user.c_str(),
            userBypass.empty() ? WINHTTP_NO_PROXY_BYPASS : userBypass.c_str(), WINHTTP_FLAG_ASYNC));
    }
    if (!m_session.Get()) {
        m_job.Fail(TransferFailure::Other, WinHttpErrorText(GetLastError()));
        return false;
    }
    if (WinHttpSetStatusCallback(
            m_session.Get(), OnStatus,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                WINHTTP_CALLBACK_FLAG_RECEIVE_RESPONSE | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK) {
        m_job.Fail(TransferFailure::Other, WinHttpErrorText(GetLastError()));
        return false;
    }
    // TLS 1.2 or later, as on Linux (a session's option: older systems allow TLS 1.0 unless told
    // otherwise, and some know no TLS 1.3).
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(m_session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        // Then no https request is made (Prepare); plain http still is.
        if (!WinHttpSetOption(m_session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                              sizeof protocols))
            m_noTls = "TLS 1.2 cannot be asked for: " + WinHttpErrorText(GetLastError());
    }
    // The limits are the client's (Check), looked at five times a second; WinHTTP's own are a
    // backstop well behind them, so that a connection it keeps after a Cancel ends in time.
    const int backstop =
        int(std::max(m_net.connectTimeoutSeconds, m_net.stallTimeoutSeconds) + 30) * 1000;
    WinHttpSetTimeouts(m_session.Get(), 0, backstop, backstop, backstop);
    return true;
}

// The request's handles and options, and its context.
bool Client::Prepare(const Target& target) {
    if (target.https && !m_noTls.empty()) {
        m_job.Fail(TransferFailure::Other, m_noTls);
        return false;
    }
    m_connection.Reset(WinHttpConnect(m_session.Get(), target.host.c_str(), target.port, 0));
    if (!m_connection.Get()) {
        m_job.Fail(TransferFailure::Other, WinHttpErrorText(GetLastError()));
        return false;
    }
    // The path as the URL spells it: the library's URLs are already encoded.
    m_request.Reset(WinHttpOpenRequest(m_connection.Get(), L"GET", target.object.c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       WINHTTP_FLAG_ESCAPE_DISABLE |
                                           WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                                           (target.https ? WINHTTP_FLAG_SECURE : 0)));
    if (!m_request.Get()) {
        m_job.Fail(TransferFailure::Other, WinHttpErrorText(GetLastError()));
        return false;
    }
    m_exchange = std::make_shared<Exchange>(m_signal);
    auto* owner = new std::shared_ptr<Exchange>(m_exchange);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(owner);
    if (!WinHttpSetOption(m_request.Get(), WINHTTP_OPTION_CONTEXT_VALUE, &context,
                          sizeof context)) {
        delete owner;
        m_job.Fail(TransferFailure::Other, WinHttpErrorText(GetLastError()));
        return false;
    }
    HINTERNET r = m_request.Get();
    // Every hop is the library's to judge (Redirect.h), and nothing is kept between requests.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(r, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(r, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    if (target.https) {
        // The certificate is judged by ServerTrust once the handshake is done.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                      SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                      SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
        WinHttpSetOption(r, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    return true;
}

bool Client::Ask(const Target& target, const std::string& url) {
    m_status = 0;
    m_location.clear();
    m_contentRange.clear();
    m_contentLength = -1;
    m_answered = m_begun = m_viaHeader = m_loginGiven = false;
    bool serverLoginGiven = false;
    m_delivered = 0;
    m_watch.Start();
    if (!Prepare(target))
        return false;
    HINTERNET r = m_request.Get();
    // The bytes as the host holds them: sizes, digests and ranges are of the file itself. The
    // agent named here too, since not every WinHTTP sends the session's own.
    std::wstring fields = L"User-Agent: NorvPatch/1.0\r\nAccept-Encoding: identity\r\n";
    if (const std::uint64_t from = m_job.ResumeFrom())
        fields += L"Range: bytes=" + std::to_wstring(from) + L"-\r\n";
    for (;;) {
        if (!Complete([&] {
                return WinHttpSendRequest(r, fields.c_str(), DWORD(fields.size()),
                                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
            }))
            return false;
        if (target.https && !Judge(target))
            return false;
        if (!Complete([&] { return WinHttpReceiveResponse(r, nullptr); }))
            return false;
        DWORD status = 0, size = sizeof status;
        if (!WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                 WINHTTP_NO_HEADER_INDEX)) {
            m_job.Fail(TransferFailure::Other, kNotHttp);
            return false;
        }
        m_status = long(status);
        // The proxy's login, asked for: given once, with the same request; a second 407 is the
        // proxy's refusal of it (Run).
        if (m_status == 407 && m_proxied && !m_net.proxy.user.empty() && !m_loginGiven) {
            if (!GiveLogin())
                return false;
            continue;
        }
        // A login written into the URL goes to a server that asks for one, once.
        if (m_status == 401 && !serverLoginGiven && GiveServerLogin(url)) {
            serverLoginGiven = true;
            continue;
        }
        break;
    }
    m_answered = true;
    m_location = Header(r, WINHTTP_QUERY_LOCATION).value_or("");
    m_contentRange = Header(r, WINHTTP_QUERY_CONTENT_RANGE).value_or("");
    m_viaHeader = Header(r, WINHTTP_QUERY_VIA).has_value();
    const std::optional<std::string> coding = Header(r, WINHTTP_QUERY_TRANSFER_ENCODING);
    const std::optional<std::string> length = Header(r, WINHTTP_QUERY_CONTENT_LENGTH);
    // Digits only (a chunked body's length is its chunks'); anything else frames nothing the
    // client can count on.
    if (!coding && length && !length->empty() && length->size() <= 18 &&
        length->find_first_not_of("0123456789") == std::string::npos)
        m_contentLength = std::stoll(*length);
    return true;
}

// The server's certificate, judged on a thread of its own: building its chain may fetch a
// missing issuer from the network, and Cancel must not wait for that.
struct Judgement {
    explicit Judgement(std::shared_ptr<Signal> s) : signal(std::move(s)) {}
    const std::shared_ptr<Signal> signal;
    std::atomic<bool> done{false};
    bool trusted = false; // read once done
};

bool Client::Judge(const Target& target) {
    PCCERT_CONTEXT certificate = nullptr;
    DWORD size = sizeof certificate;
    if (!WinHttpQueryOption(m_request.Get(), WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate,
                            &size) ||
        !certificate) {
        m_job.Fail(TransferFailure::CertificateUntrusted,
                   "certificate not trusted by " + m_trust.described);
        return false;
    }
    const auto judgement = std::make_shared<Judgement>(m_signal);
    try {
        std::thread([judgement, certificate, host = win32::Narrow(target.host), trust = m_trust] {
            judgement->trusted = win32::CertificateTrusted(certificate, host, trust);
            CertFreeCertificateContext(certificate);
            judgement->done.store(true, std::memory_order_release);
            SetEvent(judgement->signal->event);
        }).detach();
    } catch (const std::system_error& e) {
        CertFreeCertificateContext(certificate);
        m_job.Fail(TransferFailure::Other, e.what());
        return false;
    }
    while (!judgement->done.load(std::memory_order_acquire)) {
        if (!Check())
            return false;
        WaitForSingleObject(m_signal->event, DWORD(m_watch.UntilNextLook()));
    }
    if (!judgement->trusted) {
        m_job.Fail(TransferFailure::CertificateUntrusted,
                   "certificate not trusted by " + m_trust.described);
        return false;
    }
    return true;
}

// The strongest scheme the last answer offers that WinHTTP speaks; basic when it names none.
DWORD StrongestScheme(HINTERNET request) {
    DWORD supported = 0, first = 0, target = 0;
    if (WinHttpQueryAuthSchemes(request, &supported, &first, &target)) {
        for (const DWORD s : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM,
                              WINHTTP_AUTH_SCHEME_DIGEST, WINHTTP_AUTH_SCHEME_BASIC})
            if (supported & s)
                return s;
    }
    return WINHTTP_AUTH_SCHEME_BASIC;
}

// The user name and password written into url, decoded, for a server that answered 401; false
// when url has none or they cannot be given. Every copy made here is wiped.
bool Client::GiveServerLogin(const std::string& url) {
    std::wstring wide = win32::Wide(url);
    std::wstring user(wide.size() + 1, L'\0'), password(wide.size() + 1, L'\0');
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszUserName = user.data();
    parts.dwUserNameLength = DWORD(user.size());
    parts.lpszPassword = password.data();
    parts.dwPasswordLength = DWORD(password.size());
    const bool given = WinHttpCrackUrl(wide.c_str(), DWORD(wide.size()), ICU_DECODE, &parts) &&
                       parts.dwUserNameLength > 0 &&
                       WinHttpSetCredentials(m_request.Get(), WINHTTP_AUTH_TARGET_SERVER,
                                             StrongestScheme(m_request.Get()), user.c_str(),
                                             password.c_str(), nullptr);
    for (std::wstring* s : {&wide, &user, &password})
        SecureZeroMemory(s->data(), s->size() * sizeof(wchar_t));
    return given;
}

// The user's login for the proxy, in the scheme the proxy offers that WinHTTP speaks best. The
// UTF-16 copies it needs are wiped once handed over.
bool Client::GiveLogin() {
    HINTERNET r = m_request.Get();
    const DWORD scheme = StrongestScheme(r);
    std::wstring user = win32::Wide(m_net.proxy.user);
    std::wstring password = win32::Wide(m_net.proxy.Password());
    const bool given = WinHttpSetCredentials(r, WINHTTP_AUTH_TARGET_PROXY, scheme, user.c_str(),
                                             password.c_str(), nullptr);
    const DWORD error = GetLastError();
    SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
    SecureZeroMemory(user.data(), user.size() * sizeof(wchar_t));
    if (!given) {
        m_job.Fail(TransferFailure::Other, WinHttpErrorText(error));
        return false;
    }
    m_loginGiven = true;
    return true;
}

// A successful answer's body, as WinHTTP frames it (Content-Length, chunks, or the end of the
// connection).
void Client::ReadBody() {
    if (!m_exchange->buffer)
        m_exchange->buffer = std::make_unique_for_overwrite<char[]>(kReadBlock);
    char* buffer = m_exchange->buffer.get();
    const auto bytes = [this] {
        std::lock_guard lock(m_exchange->mutex);
        return m_exchange->bytes;
    };
    for (;;) {
        // Asked first how much has come, so that a read takes what is there rather than waiting
        // for a whole block: each byte reaches the job (and its watch) as it arrives.
        if (!Complete([&] { return WinHttpQueryDataAvailable(m_request.Get(), nullptr); }))
            return;
        DWORD n = std::min(bytes(), kReadBlock);
        if (n > 0) {
            if (!Complete([&] { return WinHttpReadData(m_request.Get(), buffer, n, nullptr); }))
                return;
            n = bytes();
        }
        if (n == 0) {
            // The end, as WinHTTP sees it; a Content-Length not reached is a connection cut.
            if (m_contentLength >= 0 && m_delivered < std::uint64_t(m_contentLength))
                m_job.Fail(TransferFailure::Other, m_delivered ? kCutShort : kNoAnswer);
            return;
        }
        if (!Deliver(buffer, n))
            return;
    }
}

bool Client::Deliver(const char* data, std::size_t size) {
    // On the first byte, as the other clients do: an empty body begins nothing.
    if (!m_begun) {
        m_begun = true;
        if (!m_job.BeginBody(m_status, m_contentRange, m_contentLength))
            return false;
    }
    m_delivered += size;
    return m_job.Deliver(data, size);
}

// Lets go of the hop's handles; whatever is still pending ends on WinHTTP's side.
void Client::Close() {
    m_request.Reset();
    m_connection.Reset();
    m_exchange.reset();
}

template <typename Call> bool Client::Complete(Call&& call) {
    Exchange& x = *m_exchange;
    {
        std::lock_guard lock(x.mutex);
        x.done = false;
        x.error = 0;
        x.bytes = 0;
    }
    if (!call()) {
        Failed(GetLastError());
        return false;
    }
    for (;;) {
        DWORD error = 0;
        bool done = false;
        {
            std::lock_guard lock(x.mutex);
            done = x.done;
            error = x.error;
        }
        if (done) {
            if (error == 0)
                return true;
            Failed(error);
            return false;
        }
        if (!Check())
            return false;
        WaitForSingleObject(m_signal->event, DWORD(m_watch.UntilNextLook()));
    }
}

// Cancel at once; the limits every HopWatch::kTickMs. False: stop.
bool Client::Check() {
    return m_watch.Check(m_job, m_answered);
}

// WinHTTP's error in the words of the library's other clients.
void Client::Failed(DWORD error) {
    if (m_job.Cancelled() || m_job.Failed())
        return;
    switch (error) {
    case ERROR_WINHTTP_OPERATION_CANCELLED:
        return m_job.Fail(TransferFailure::Other, "cancelled");
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return m_job.Fail(TransferFailure::HostNotFound, "host name not found");
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return m_job.Fail(TransferFailure::ConnectionRefused, "connection refused");
    case ERROR_WINHTTP_TIMEOUT:
        if (m_answered)
            return m_job.Fail(TransferFailure::Stalled,
                              "no data within " + std::to_string(m_net.stallTimeoutSeconds) + " s");
        return m_job.Fail(TransferFailure::ConnectTimeout,
                          "no answer within " + std::to_string(m_net.connectTimeoutSeconds) + " s");
    case ERROR_WINHTTP_SECURE_FAILURE: {
        DWORD flags = 0;
        {
            std::lock_guard lock(m_exchange->mutex);
            flags = m_exchange->secureFlags;
        }
        // Only the certificate's faults are a distrust; the rest is a handshake that failed.
        const DWORD certificate =
            WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED |
            WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT | WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED |
            WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA | WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID |
            WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID |
            WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE;
        if (flags & certificate || flags == 0)
            return m_job.Fail(TransferFailure::CertificateUntrusted,
                              "certificate not trusted by " + m_trust.described);
        return m_job.Fail(TransferFailure::Other,
                          "the TLS handshake failed: " + WinHttpErrorText(error));
    }
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        return m_job.Fail(TransferFailure::Other,
                          "the TLS handshake failed: " + WinHttpErrorText(error));
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
    case WSAECONNABORTED:
        return m_job.Fail(TransferFailure::Other, m_answered ? kResetInBody : kResetBeforeAnswer);
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: {
        // Nothing read at all is a server that closed, not one that spoke another tongue.
        DWORD read = 0;
        {
            std::lock_guard lock(m_exchange->mutex);
            read = m_exchange->headBytes;
        }
        return m_job.Fail(TransferFailure::Other, m_answered ? kCutShort
                                                  : read     ? kNotHttp
                                                             : kNoAnswer);
    }
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
    case ERROR_WINHTTP_HEADER_COUNT_EXCEEDED:
        return m_job.Fail(TransferFailure::Other, kHeadTooLong);
    default:
        return m_job.Fail(TransferFailure::Other, WinHttpErrorText(error));
    }
}
} // namespace

void RunWinHttp(NetworkJob& job) {
    Client(job).Run();
}

} // namespace norvpatch
