#include "norvpatch/HttpClient.h"

#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "norvpatch/HopWatch.h"
#include "norvpatch/HttpParse.h"
#include "norvpatch/KeptConnections.h"
#include "norvpatch/NetworkJob.h"
#include "norvpatch/ProxyRule.h"
#include "norvpatch/Redirect.h"
#include "norvpatch/TlsPart.h"
#include "norvpatch/TransferWords.h"
#include "norvpatch/posix/UniqueFd.h"

namespace norvpatch {

namespace {
constexpr std::size_t kReadBlock = 1024 * 1024;
// The status line and header fields of one answer: a server that sends more is not one to
// take a file from.
constexpr std::size_t kMaxHead = 64 * 1024;

QUrl Parse(const std::string& url) {
    return QUrl::fromEncoded(QByteArray::fromStdString(url));
}

using Fd = posix::UniqueFd;

void Ring(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(eventFd, &one, sizeof one);
}

void Drain(int eventFd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(eventFd, &count, sizeof count);
}

// A host name looked up beside the worker: getaddrinfo can take seconds and cannot be stopped,
// so it runs on a thread of its own, which shares this with the worker. The worker waits on
// `ready` beside its wake-up, and may leave at any time; the last owner frees the answer.
struct Lookup {
    Fd ready{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> done{false};
    int error = 0;
    addrinfo* addresses = nullptr;
    ~Lookup() {
        if (addresses)
            freeaddrinfo(addresses);
    }
};

// Where an answer's head ends in text (after its blank line), searching from `from` on, or npos.
// Lines may end in CR LF or in LF alone. Looked for before the head is parsed, so that a head
// that comes a byte at a time is parsed once, not once per byte.
std::size_t HeadEnd(std::string_view text, std::size_t from) {
    for (std::size_t i = text.find('\n', from); i != std::string_view::npos;
         i = text.find('\n', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == '\n')
            return i + 2;
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n')
            return i + 3;
    }
    return std::string_view::npos;
}

// What the client keeps of an answer's head, copied out of the buffer the body then reuses.
struct Answer {
    int status = 0;
    std::int64_t contentLength = -1; // -1: none (or a transfer coding overrides it)
    bool chunked = false;
    std::string location;
    std::string contentRange;
};

// The chunked transfer coding, decoded as the bytes arrive. A size line or a chunk's line end
// that arrives in pieces is kept until it is whole, then parsed (HttpParse.h). Chunk extensions
// and trailer fields say nothing the library uses: the body ends with the last chunk.
class Chunked {
public:
    enum class State { Size, Data, DataEnd, Done, Bad };
    State Now() const { return m_state; }

    // Gives deliver the body's pieces of data; false when deliver said stop.
    template <typename Deliver> bool Feed(const char* p, std::size_t n, Deliver&& deliver) {
        while (n > 0 && m_state != State::Done && m_state != State::Bad) {
            switch (m_state) {
            case State::Size: {
                const auto* nl = static_cast<const char*>(std::memchr(p, '\n', n));
                const std::size_t take = nl ? std::size_t(nl - p) + 1 : n;
                if (m_line.size() + take > http::kMaxChunkLine) {
                    m_state = State::Bad;
                    break;
                }
                m_line.append(p, take);
                p += take;
                n -= take;
                if (nl) {
                    const long used = http::ParseChunkSize(m_line, m_left);
                    m_state = used != long(m_line.size()) ? State::Bad
                              : m_left == 0               ? State::Done
                                                          : State::Data;
                    m_line.clear();
                }
                break;
            }
            case State::Data: {
                const std::size_t take = std::size_t(std::min<std::uint64_t>(n, m_left));
                if (!deliver(p, take))
                    return false;
                p += take;
                n -= take;
                m_left -= take;
                if (m_left == 0)
                    m_state = State::DataEnd;
                break;
            }
            case State::DataEnd: {
                m_line += *p++;
                --n;
                const long used = http::ParseChunkEnd(m_line);
                if (used == http::kBad || used > 0)
                    m_state = used == http::kBad ? State::Bad : State::Size;
                if (used != http::kIncomplete)
                    m_line.clear();
                break;
            }
            case State::Done:
            case State::Bad:
                break;
            }
        }
        return true;
    }

private:
    State m_state = State::Size;
    std::string m_line; // a size line or line end that has not arrived whole
    std::uint64_t m_left = 0;
};

// Overwrites a secret's bytes before they are let go: freed memory keeps what it held.
void Wipe(std::string& s) {
    if (!s.empty())
        explicit_bzero(s.data(), s.size());
    s.clear();
}

// A proxy choice whose login copies (the user and password) are wiped with it.
struct Route {
    ProxyChoice choice;
    Route(const ProxySettings& settings, const std::string& url)
        : choice(ProxyFor(settings, url)) {}
    ~Route() {
        Wipe(choice.user);
        Wipe(choice.password);
    }
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;
    bool Proxied() const { return choice.kind == ProxyChoice::Kind::Http; }
    bool LoginGiven() const { return !choice.user.empty(); }
};

// "Proxy-Authorization: Basic <base64 of user:password>\r\n" appended to out, which has room
// for it (so that no copy is left behind by a growing string); nothing without a login.
void AppendLogin(std::string& out, const ProxySettings& settings, const Route& route) {
    if (!route.LoginGiven())
        return;
    // The manual login in the library's own copy; the environment's (already in the process's
    // environment) through the rule's copies.
    std::string plain;
    const std::string& user =
        settings.mode == ProxySettings::Mode::Manual ? settings.user : route.choice.user;
    const std::string& password =
        settings.mode == ProxySettings::Mode::Manual ? settings.Password() : route.choice.password;
    plain.reserve(user.size() + 1 + password.size());
    plain.append(user).append(":").append(password);
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.append("Proxy-Authorization: Basic ");
    const auto* p = reinterpret_cast<const unsigned char*>(plain.data());
    for (std::size_t i = 0; i < plain.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, plain.size() - i);
        const std::uint32_t v = std::uint32_t(p[i]) << 16 |
                                (n > 1 ? std::uint32_t(p[i + 1]) << 8 : 0) | (n > 2 ? p[i + 2] : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
        out += n > 2 ? kDigits[v & 63] : '=';
    }
    out.append("\r\n");
    Wipe(plain);
}

std::size_t LoginRoom(const ProxySettings& settings, const Route& route) {
    const std::size_t plain = settings.user.size() + settings.Password().size() +
                              (route.choice.user.size() + route.choice.password.size()) * 3 + 1;
    return 64 + plain * 4 / 3;
}

std::string HostPort(const QUrl& target, int defaultPort) {
    const QString host = target.host(QUrl::FullyEncoded);
    std::string out = (host.contains(':') ? "[" + host + "]" : host).toStdString();
    if (target.port(defaultPort) != defaultPort)
        out += ':' + std::to_string(target.port());
    return out;
}

int DefaultPort(const QUrl& target) {
    return target.scheme() == "https" ? 443 : 80;
}

// "GET /path HTTP/1.1" (or the whole URL, to a proxy) and the fields the network part sends
// too; a proxy's login when one is given, in a string sized for it beforehand and wiped by the
// caller once sent.
std::string Request(const QUrl& target, std::uint64_t resumeFrom, const ProxySettings& settings,
                    const Route& route) {
    const bool absolute = route.Proxied() && target.scheme() == "http";
    const QByteArray path =
        target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    const std::string host = HostPort(target, DefaultPort(target));
    std::string request;
    request.reserve(std::size_t(path.size()) + 2 * host.size() + 256 +
                    (absolute ? LoginRoom(settings, route) : 0));
    request += "GET ";
    if (absolute)
        request.append("http://").append(host);
    if (!path.startsWith('/'))
        request += '/';
    request.append(path.constData(), std::size_t(path.size()));
    request.append(" HTTP/1.1\r\nHost: ").append(host);
    // The bytes as the host holds them: sizes, digests and ranges are of the file itself.
    request.append("\r\nUser-Agent: NorvPatch/1.0\r\nAccept-Encoding: identity\r\n");
    if (resumeFrom)
        request.append("Range: bytes=").append(std::to_string(resumeFrom)).append("-\r\n");
    if (absolute)
        AppendLogin(request, settings, route);
    request.append("\r\n");
    return request;
}

// "CONNECT host:443 HTTP/1.1": a tunnel through the proxy for an https request.
std::string Tunnel(const QUrl& target, const ProxySettings& settings, const Route& route) {
    const QString h = target.host(QUrl::FullyEncoded);
    const std::string host = (h.contains(':') ? "[" + h + "]" : h).toStdString() + ":" +
                             std::to_string(target.port(443));
    std::string request;
    request.reserve(2 * host.size() + 128 + LoginRoom(settings, route));
    request.append("CONNECT ").append(host).append(" HTTP/1.1\r\nHost: ").append(host);
    request.append("\r\nUser-Agent: NorvPatch/1.0\r\n");
    AppendLogin(request, settings, route);
    request.append("\r\n");
    return request;
}

// Whether a 407 offers the basic scheme (or names none), the one this client answers.
bool OffersBasic(const http::ResponseHead& head) {
    bool named = false;
    for (std::size_t i = 0; i < head.fieldCount; ++i) {
        if (!http::SameName(head.fields[i].name, "Proxy-Authenticate"))
            continue;
        named = true;
        const std::string_view v = head.fields[i].value;
        if (v.size() >= 5 && http::SameName(v.substr(0, 5), "basic") &&
            (v.size() == 5 || v[5] == ' ' || v[5] == ','))
            return true;
        if (v.find(", Basic") != std::string_view::npos ||
            v.find(", basic") != std::string_view::npos)
            return true;
    }
    return !named;
}

bool HasField(const http::ResponseHead& head, std::string_view name) {
    for (std::size_t i = 0; i < head.fieldCount; ++i)
        if (http::SameName(head.fields[i].name, name))
            return true;
    return false;
}

// Whether the server leaves the connection open after this answer: HTTP/1.1, and no "close"
// among the Connection field's options (an HTTP/1.0 server's keep-alive is not relied on).
bool StaysOpen(const http::ResponseHead& head) {
    if (head.minorVersion < 1)
        return false;
    for (std::size_t i = 0; i < head.fieldCount; ++i) {
        if (!http::SameName(head.fields[i].name, "Connection"))
            continue;
        std::string_view v = head.fields[i].value;
        while (!v.empty()) {
            const std::size_t comma = std::min(v.find(','), v.size());
            std::string_view option = v.substr(0, comma);
            while (!option.empty() && (option.front() == ' ' || option.front() == '\t'))
                option.remove_prefix(1);
            while (!option.empty() && (option.back() == ' ' || option.back() == '\t'))
                option.remove_suffix(1);
            if (http::SameName(option, "close"))
                return false;
            v.remove_prefix(std::min(comma + 1, v.size()));
        }
    }
    return true;
}

// The job as the network part continues it: a hop this client does not take (a socks5 proxy,
// or a proxy login in a scheme other than basic).
class HandedOn final : public NetworkJob {
public:
    HandedOn(NetworkJob& job, std::string url, int redirects, bool plainHttp)
        : m_job(job), m_url(std::move(url)), m_redirects(redirects), m_plainHttp(plainHttp) {}
    const std::string& Address() const override { return m_url; }
    int RedirectsTaken() const override { return m_redirects; }
    bool CameOverPlainHttp() const override { return m_plainHttp; }

    const NetworkSettings& Settings() const override { return m_job.Settings(); }
    std::uint64_t ResumeFrom() const override { return m_job.ResumeFrom(); }
    bool Cancelled() const override { return m_job.Cancelled(); }
    void SetWaker(std::function<void()> waker) override { m_job.SetWaker(std::move(waker)); }
    bool BeginBody(long status, const std::string& contentRange,
                   std::int64_t contentLength) override {
        return m_job.BeginBody(status, contentRange, contentLength);
    }
    bool Deliver(const char* data, std::size_t size) override { return m_job.Deliver(data, size); }
    bool Watch() override { return m_job.Watch(); }
    void Fail(TransferFailure failure, std::string error) override {
        m_job.Fail(failure, std::move(error));
    }
    bool Failed() const override { return m_job.Failed(); }
    void Reached(long status, const std::string& url, bool plainHttp) override {
        m_job.Reached(status, url, plainHttp);
    }
    void Log(const std::string& line) override { m_job.Log(line); }

private:
    NetworkJob& m_job;
    std::string m_url;
    int m_redirects;
    bool m_plainHttp;
};

class Client {
public:
    explicit Client(NetworkJob& job) : m_job(job), m_net(job.Settings()) {}
    void Run();

private:
    enum class Asked { Answered, Failed, HandOn };
    Asked Ask(const QUrl& target, const Route& route);       // the request, up to the answer's head
    Asked Connected(const QUrl& target, const Route& route); // the same on a new connection
    void ClearAnswer();
    void EndConnection(); // kept for the next request when that is safe, else closed
    void Lost(const char* words);
    bool OpenTunnel(const QUrl& target, const Route& route, bool& handOn);
    bool StartTls(const QUrl& target);
    std::shared_ptr<const addrinfo> Resolve(const std::string& host, const std::string& port);
    bool Connect(const addrinfo* addresses);
    bool Send(std::string_view data);
    bool SendSecret(std::string& data); // wiped once sent, or not
    bool ReadHead();
    void ReadBody();
    bool Deliver(const char* data, std::size_t size);
    long Receive(char* into, std::size_t room);
    bool Wait(int fd, short events);
    bool Check();
    void HandOn(const std::string& url, int redirects);

    NetworkJob& m_job;
    const NetworkSettings& m_net;
    Fd m_wake;
    Fd m_socket;
    std::unique_ptr<TlsStream> m_tls; // over m_socket, for https
    // Left uninitialised: a small file's transfer touches only the pages it reads into.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_have = 0;      // bytes in m_buffer
    std::size_t m_bodyStart = 0; // where the body's first bytes are in m_buffer
    Answer m_head;
    bool m_viaHeader = false;   // the answer names a proxy that relayed it (Via)
    bool m_offersBasic = false; // a 407 that offers the basic scheme
    bool m_answered = false;    // the head of the answer is in
    bool m_begun = false;       // BeginBody was called
    bool m_plainHttp = false;   // a request on the way was plain http
    std::string m_key;          // what the connection is kept under (KeptConnections.h)
    bool m_reused = false;      // the connection carried an earlier request
    bool m_stale = false;       // the server closed the reused connection without an answer
    bool m_staysOpen = false;   // the answer leaves the connection open (StaysOpen)
    bool m_bodyRead = false;    // the body was read to its framed end, and no byte beyond
    std::uint64_t m_delivered = 0;
    HopWatch m_watch; // over the hop being asked
};

// Clears the job's waker when the run ends, however it ends.
struct WakerScope {
    NetworkJob& job;
    ~WakerScope() { job.SetWaker({}); }
};

void Client::Run() {
    m_wake.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (m_wake.Get() < 0) {
        m_job.Fail(TransferFailure::Other, std::strerror(errno));
        return;
    }
    m_job.SetWaker([fd = m_wake.Get()] { Ring(fd); });
    const WakerScope scope{m_job};
    m_buffer = std::make_unique_for_overwrite<char[]>(kReadBlock);
    m_plainHttp = m_job.CameOverPlainHttp();

    std::string url = m_job.Address();
    for (int hop = m_job.RedirectsTaken();; ++hop) {
        const QUrl target = Parse(url);
        const Route route(m_net.proxy, url);
        if (!HttpClientTakes(url, m_net.proxy))
            return HandOn(url, hop);
        m_plainHttp = m_plainHttp || target.scheme() == "http";
        const Asked asked = Ask(target, route);
        if (asked == Asked::HandOn) {
            m_tls.reset();
            m_socket.Reset();
            return HandOn(url, hop);
        }
        if (asked == Asked::Answered && m_head.status < 300)
            ReadBody();
        else if (asked == Asked::Answered)
            // A redirect's empty body is all there is of it; any other is left unread.
            m_bodyRead = m_head.contentLength == 0 && !m_head.chunked && m_have == m_bodyStart;
        EndConnection();
        m_job.Reached(m_head.status, url, m_plainHttp);
        if (!m_answered || m_job.Cancelled() || m_job.Failed())
            return;
        const int s = m_head.status;
        if (s >= 300 && s < 400) {
            const std::optional<std::string> next = NextHop(m_job, url, s, m_head.location, hop);
            if (!next)
                return;
            url = *next;
            continue;
        }
        // Some proxies turn a wrong login down with 401 rather than 407. A directory server or
        // host never asks for a login of its own (the library could not give one), so a 401
        // that a proxy given a login passed on is the proxy's refusal (through a tunnel only the
        // server answers). Without a proxy on the way, a server may still answer as one would.
        const bool passedOn = route.Proxied() && target.scheme() == "http";
        if (s == 407 || (s == 401 && passedOn && route.LoginGiven())) {
            if (passedOn && route.LoginGiven() && s == 407 && !m_offersBasic)
                return HandOn(url, hop);
            if (passedOn && route.LoginGiven())
                m_job.Fail(TransferFailure::ProxyLoginRefused, kLoginRefused);
            else
                m_job.Fail(TransferFailure::ProxyLoginNeeded, kLoginNeeded);
        } else if (s >= 400) {
            // An http answer through a proxy that no proxy passed on (no Via) is the proxy's
            // own; through a tunnel, only the server can answer.
            const bool fromProxy = route.Proxied() && target.scheme() == "http" && !m_viaHeader;
            m_job.Fail(TransferFailure::HttpError,
                       (fromProxy ? "the proxy answered HTTP " : "HTTP ") + std::to_string(s));
        }
        return;
    }
}

void Client::ClearAnswer() {
    m_head = {};
    m_have = m_bodyStart = 0;
    m_answered = m_begun = m_viaHeader = m_offersBasic = false;
    m_staysOpen = m_bodyRead = m_stale = false;
    m_delivered = 0;
}

Client::Asked Client::Ask(const QUrl& target, const Route& route) {
    ClearAnswer();
    m_watch.Start();
    m_key = ConnectionKey(
        target.scheme().toStdString(), target.host(QUrl::FullyEncoded).toStdString(),
        target.port(DefaultPort(target)), route.Proxied() ? route.choice.host : std::string(),
        route.Proxied() ? route.choice.port : 0,
        route.Proxied() ? route.choice.user : std::string());
    KeptConnection kept = TakeKeptConnection(m_key);
    m_reused = kept.fd >= 0;
    if (m_reused) {
        m_socket.Reset(std::exchange(kept.fd, -1));
        m_tls = std::move(kept.tls);
        std::string request = Request(target, m_job.ResumeFrom(), m_net.proxy, route);
        if (SendSecret(request) && ReadHead())
            return Asked::Answered;
        if (!m_stale)
            return Asked::Failed;
        // The server ended the connection while it was idle, as it may at any time: the request
        // was not taken, and is asked again once, on a connection of its own.
        m_job.Log("the kept connection was closed by the server; asking again on a new one");
        m_tls.reset();
        m_socket.Reset();
        m_reused = false;
        ClearAnswer();
    }
    return Connected(target, route);
}

Client::Asked Client::Connected(const QUrl& target, const Route& route) {
    const bool https = target.scheme() == "https";
    const auto addresses = route.Proxied()
                               ? Resolve(route.choice.host, std::to_string(route.choice.port))
                               : Resolve(target.host(QUrl::FullyEncoded).toStdString(),
                                         std::to_string(target.port(DefaultPort(target))));
    if (!addresses || !Connect(addresses.get()))
        return Asked::Failed;
    if (https) {
        bool handOn = false;
        if (route.Proxied() && !OpenTunnel(target, route, handOn))
            return handOn ? Asked::HandOn : Asked::Failed;
        if (!StartTls(target))
            return Asked::Failed;
    }
    std::string request = Request(target, m_job.ResumeFrom(), m_net.proxy, route);
    return SendSecret(request) && ReadHead() ? Asked::Answered : Asked::Failed;
}

void Client::EndConnection() {
    // Only an answer read to its end, on a connection the server leaves open, after which nothing
    // failed: anything else may leave bytes of this answer for the next request to read. Bytes
    // beyond it may also wait in the TLS stream, which a look at the socket cannot see.
    const bool pending = m_tls && m_tls->Pending();
    KeptConnection connection(m_socket.Release(), std::move(m_tls));
    if (m_answered && m_staysOpen && m_bodyRead && !pending && m_head.status < 400 &&
        !m_job.Cancelled() && !m_job.Failed())
        KeepConnection(m_key, std::move(connection));
}

// A connection that ended before any byte of an answer: on a reused one the server may have
// closed it just as the request went out, which is not this request's failure (Ask asks again).
void Client::Lost(const char* words) {
    if (m_reused && !m_answered && m_have == 0)
        m_stale = true;
    else
        m_job.Fail(TransferFailure::Other, words);
}

// CONNECT, and the proxy's answer to it. handOn: the proxy wants a login this client does not
// give (only basic is).
bool Client::OpenTunnel(const QUrl& target, const Route& route, bool& handOn) {
    std::string request = Tunnel(target, m_net.proxy, route);
    if (!SendSecret(request) || !ReadHead())
        return false;
    const int s = m_head.status;
    if (s >= 200 && s < 300) {
        // The proxy's part ends with its head; TLS begins with the client's first word.
        if (m_have != m_bodyStart) {
            m_job.Fail(TransferFailure::Other, kNotHttp);
            return false;
        }
        m_head = {};
        m_have = m_bodyStart = 0;
        m_answered = false;
        return true;
    }
    // Not the server's answer: the transfer reached no server.
    m_answered = false;
    m_head.status = 0;
    if (s == 407 || (s == 401 && route.LoginGiven())) {
        if (s == 407 && route.LoginGiven() && !m_offersBasic)
            handOn = true;
        else if (route.LoginGiven())
            m_job.Fail(TransferFailure::ProxyLoginRefused, kLoginRefused);
        else
            m_job.Fail(TransferFailure::ProxyLoginNeeded, kLoginNeeded);
        return false;
    }
    m_job.Fail(TransferFailure::Other, "the proxy answered HTTP " + std::to_string(s));
    return false;
}

bool Client::StartTls(const QUrl& target) {
    std::string why;
    const OpenTls open = TlsPart(&why);
    if (!open) {
        m_job.Fail(TransferFailure::Other, why);
        return false;
    }
    m_tls.reset(open(m_socket.Get(), target.host(QUrl::FullyDecoded).toStdString(), &why));
    if (!m_tls) {
        m_job.Fail(TransferFailure::Other, why);
        return false;
    }
    for (;;) {
        if (!Check())
            return false;
        const long r = m_tls->Handshake();
        if (r == 1)
            return true;
        if (r == TlsStream::kWantRead || r == TlsStream::kWantWrite) {
            if (!Wait(m_socket.Get(), r == TlsStream::kWantRead ? POLLIN : POLLOUT))
                return false;
            continue;
        }
        if (m_tls->CertificateRejected())
            m_job.Fail(TransferFailure::CertificateUntrusted,
                       "certificate not trusted by " + m_tls->Trust());
        else if (m_tls->Error() == "reset")
            m_job.Fail(TransferFailure::Other, kResetBeforeAnswer);
        else if (m_tls->Error() == "closed")
            m_job.Fail(TransferFailure::Other, kNoAnswer);
        else
            m_job.Fail(TransferFailure::Other, "the TLS handshake failed: " + m_tls->Error());
        return false;
    }
}

std::shared_ptr<const addrinfo> Client::Resolve(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    // An address needs no look-up, and no thread.
    if (addrinfo* found = nullptr; getaddrinfo(host.c_str(), port.c_str(), &hints, &found) == 0)
        return std::shared_ptr<const addrinfo>(found, freeaddrinfo);
    hints.ai_flags = AI_NUMERICSERV;
    const auto lookup = std::make_shared<Lookup>();
    if (lookup->ready.Get() < 0) {
        m_job.Fail(TransferFailure::Other, std::strerror(errno));
        return nullptr;
    }
    try {
        std::thread([lookup, host, port, hints] {
            addrinfo* found = nullptr;
            lookup->error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
            lookup->addresses = found;
            lookup->done.store(true, std::memory_order_release);
            Ring(lookup->ready.Get());
        }).detach();
    } catch (const std::system_error& e) {
        m_job.Fail(TransferFailure::Other, e.what());
        return nullptr;
    }
    while (!lookup->done.load(std::memory_order_acquire))
        if (!Wait(lookup->ready.Get(), POLLIN))
            return nullptr;
    if (lookup->error != 0 || !lookup->addresses) {
        m_job.Fail(TransferFailure::HostNotFound, "host name not found");
        return nullptr;
    }
    return std::shared_ptr<const addrinfo>(lookup, lookup->addresses);
}

bool Client::Connect(const addrinfo* addresses) {
    int error = 0;
    for (const addrinfo* a = addresses; a; a = a->ai_next) {
        m_socket.Reset(
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (m_socket.Get() < 0) {
            error = errno;
            continue;
        }
        // A TLS handshake writes small records one after another: without this, each waits for
        // the server's delayed acknowledgement of the one before (40 ms on Linux).
        const int one = 1;
        setsockopt(m_socket.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(m_socket.Get(), a->ai_addr, a->ai_addrlen) == 0)
            return true;
        if (errno != EINPROGRESS) {
            error = errno;
            continue;
        }
        if (!Wait(m_socket.Get(), POLLOUT))
            return false;
        socklen_t size = sizeof error;
        if (getsockopt(m_socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (error == 0)
            return true;
    }
    m_socket.Reset();
    if (error == ECONNREFUSED)
        m_job.Fail(TransferFailure::ConnectionRefused, "connection refused");
    else
        m_job.Fail(TransferFailure::Other, std::strerror(error));
    return false;
}

bool Client::Send(std::string_view data) {
    while (!data.empty()) {
        if (!Check())
            return false;
        if (m_tls) {
            const long n = m_tls->Write(data.data(), data.size());
            if (n > 0) {
                data.remove_prefix(std::size_t(n));
            } else if (n == TlsStream::kWantRead || n == TlsStream::kWantWrite) {
                if (!Wait(m_socket.Get(), n == TlsStream::kWantRead ? POLLIN : POLLOUT))
                    return false;
            } else {
                Lost(kNoAnswer);
                return false;
            }
            continue;
        }
        const ssize_t n = send(m_socket.Get(), data.data(), data.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            data.remove_prefix(std::size_t(n));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!Wait(m_socket.Get(), POLLOUT))
                return false;
        } else if (errno == EPIPE || errno == ECONNRESET) {
            Lost(kNoAnswer);
            return false;
        } else if (errno != EINTR) {
            m_job.Fail(TransferFailure::Other, std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool Client::SendSecret(std::string& data) {
    const bool sent = Send(data);
    Wipe(data);
    return sent;
}

// The answer's head, interim (1xx) answers passed over. The body's first bytes stay in the
// buffer from m_bodyStart on.
bool Client::ReadHead() {
    std::size_t searched = 0;
    for (;;) {
        const std::size_t end = HeadEnd({m_buffer.get(), m_have}, searched);
        if (end == std::string_view::npos) {
            // What cannot begin an answer is refused at once, not after 64 KiB; the first bytes
            // only, so that a head arriving a byte at a time is not parsed over and over.
            http::ResponseHead start;
            if (http::ParseResponse({m_buffer.get(), std::min<std::size_t>(m_have, 16)}, start) ==
                http::kBad) {
                m_job.Fail(TransferFailure::Other, kNotHttp);
                return false;
            }
            if (m_have >= kMaxHead) {
                m_job.Fail(TransferFailure::Other, kHeadTooLong);
                return false;
            }
            searched = m_have > 3 ? m_have - 3 : 0;
            const long n = Receive(m_buffer.get() + m_have, kMaxHead - m_have);
            if (n == 0)
                Lost(kNoAnswer);
            if (n <= 0)
                return false;
            m_have += std::size_t(n);
            continue;
        }
        http::ResponseHead head;
        http::Framing framing;
        if (http::ParseResponse({m_buffer.get(), end}, head) != long(end) ||
            !http::ReadFraming(head, framing)) {
            m_job.Fail(TransferFailure::Other, kNotHttp);
            return false;
        }
        m_head.status = head.status;
        m_head.contentLength = framing.contentLength;
        m_head.chunked = framing.chunked;
        m_head.location = framing.location;
        m_head.contentRange = framing.contentRange;
        m_viaHeader = HasField(head, "Via");
        m_staysOpen = StaysOpen(head) && !framing.toTheEnd;
        m_offersBasic = OffersBasic(head);
        if (m_head.status >= 200) {
            m_answered = true;
            m_bodyStart = end;
            return true;
        }
        // "100 Continue" and the like: the real answer follows.
        std::memmove(m_buffer.get(), m_buffer.get() + end, m_have - end);
        m_have -= end;
        m_head = {};
        searched = 0;
    }
}

// A successful answer's body: Content-Length bytes, the chunks, or all until the server closes.
void Client::ReadBody() {
    if (m_head.status == 204) {
        m_bodyRead = m_have == m_bodyStart;
        return;
    }
    Chunked chunked;
    const auto deliver = [this](const char* data, std::size_t size) { return Deliver(data, size); };
    std::int64_t left = m_head.chunked ? -1 : m_head.contentLength; // -1: to the end
    const char* data = m_buffer.get() + m_bodyStart;
    std::size_t size = m_have - m_bodyStart;
    for (;;) {
        if (m_head.chunked) {
            if (!chunked.Feed(data, size, deliver))
                return;
            if (chunked.Now() == Chunked::State::Bad)
                return m_job.Fail(TransferFailure::Other, kNotHttp);
            if (chunked.Now() == Chunked::State::Done)
                return;
        } else {
            const std::size_t take =
                left >= 0 ? std::size_t(std::min<std::uint64_t>(size, std::uint64_t(left))) : size;
            if (!Deliver(data, take))
                return;
            if (left >= 0 && (left -= std::int64_t(take)) == 0) {
                m_bodyRead = take == size;
                return;
            }
        }
        const std::size_t room =
            left > 0 ? std::size_t(std::min<std::uint64_t>(kReadBlock, std::uint64_t(left)))
                     : kReadBlock;
        const long n = Receive(m_buffer.get(), room);
        if (n < 0)
            return;
        if (n == 0) {
            if (left > 0 || m_head.chunked)
                m_job.Fail(TransferFailure::Other, m_delivered ? kCutShort : kNoAnswer);
            return;
        }
        data = m_buffer.get();
        size = std::size_t(n);
    }
}

bool Client::Deliver(const char* data, std::size_t size) {
    if (size == 0)
        return true;
    // On the first byte, as the network part does: an empty body begins nothing.
    if (!m_begun) {
        m_begun = true;
        if (!m_job.BeginBody(m_head.status, m_head.contentRange, m_head.contentLength))
            return false;
    }
    m_delivered += size;
    return m_job.Deliver(data, size);
}

// Up to room bytes: how many, 0 at the end of the stream, -1 when the transfer stops.
long Client::Receive(char* into, std::size_t room) {
    for (;;) {
        if (!Check())
            return -1;
        if (m_tls) {
            const long n = m_tls->Read(into, room);
            if (n >= 0)
                return n;
            if (n == TlsStream::kWantRead || n == TlsStream::kWantWrite) {
                if (!Wait(m_socket.Get(), n == TlsStream::kWantRead ? POLLIN : POLLOUT))
                    return -1;
                continue;
            }
            // A TLS connection that ends without its closing word was cut, whatever framed it.
            const std::string why = m_tls->Error();
            if (why == "reset" && m_answered)
                m_job.Fail(TransferFailure::Other, kResetInBody);
            else if (why == "reset")
                Lost(kResetBeforeAnswer);
            else if (why == "closed" && m_answered)
                m_job.Fail(TransferFailure::Other, kCutShort);
            else if (why == "closed")
                Lost(kNoAnswer);
            else
                m_job.Fail(TransferFailure::Other, why);
            return -1;
        }
        const ssize_t n = recv(m_socket.Get(), into, room, 0);
        if (n >= 0)
            return long(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!Wait(m_socket.Get(), POLLIN))
                return -1;
        } else if (errno == ECONNRESET && m_answered) {
            m_job.Fail(TransferFailure::Other, kResetInBody);
            return -1;
        } else if (errno == ECONNRESET) {
            Lost(kResetBeforeAnswer);
            return -1;
        } else if (errno != EINTR) {
            m_job.Fail(TransferFailure::Other, std::strerror(errno));
            return -1;
        }
    }
}

// Until fd is ready for events, the wake-up rang (a Cancel) or a limit passed. False: stop.
bool Client::Wait(int fd, short events) {
    for (;;) {
        if (!Check())
            return false;
        pollfd p[2] = {{fd, events, 0}, {m_wake.Get(), POLLIN, 0}};
        const int n = poll(p, 2, int(m_watch.UntilNextLook()));
        if (n < 0 && errno != EINTR) {
            m_job.Fail(TransferFailure::Other, std::strerror(errno));
            return false;
        }
        if (n > 0 && p[1].revents)
            Drain(m_wake.Get());
        if (n > 0 && p[0].revents)
            return Check();
    }
}

// Cancel at once; the limits every HopWatch::kTickMs. False: stop.
bool Client::Check() {
    return m_watch.Check(m_job, m_answered);
}

void Client::HandOn(const std::string& url, int redirects) {
    std::string why;
    const RunNetworkJob run = NetworkPart(&why);
    if (!run)
        return m_job.Fail(TransferFailure::Other, why);
    HandedOn rest(m_job, url, redirects, m_plainHttp);
    run(rest);
}
} // namespace

bool HttpClientTakes(const std::string& url, const ProxySettings& proxy) {
    const QUrl u = Parse(url);
    if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https") || u.host().isEmpty() ||
        !u.userInfo().isEmpty())
        return false;
    const Route route(proxy, url);
    return route.choice.kind != ProxyChoice::Kind::Socks5;
}

void RunHttpClient(NetworkJob& job) {
    Client(job).Run();
}

} // namespace norvpatch
