#include "norvpatch/PlainHttp.h"

#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <string_view>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "norvpatch/HttpParse.h"
#include "norvpatch/NetworkJob.h"
#include "norvpatch/ProxyRule.h"
#include "norvpatch/Redirect.h"

namespace norvpatch {

namespace {
constexpr std::size_t kReadBlock = 1024 * 1024;
// The status line and header fields of one answer: a server that sends more is not one to
// take a file from.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::int64_t kTickMs = 200; // how often the limits are looked at

// The network part's words for the same events.
constexpr const char* kNoAnswer = "the server closed the connection without an answer";
constexpr const char* kCutShort = "the connection closed before the end of the file";
// A reset is never an end: a body framed by the connection's end that is reset was cut short.
constexpr const char* kResetBeforeAnswer = "the server reset the connection without an answer";
constexpr const char* kResetInBody = "the connection was reset before the end of the file";
constexpr const char* kNotHttp = "the server's answer is not HTTP";
constexpr const char* kHeadTooLong = "the server's answer has too long a header";

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QUrl Parse(const std::string& url) {
    return QUrl::fromEncoded(QByteArray::fromStdString(url));
}

// A file descriptor, closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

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

// "GET /path HTTP/1.1" and the fields the network part sends too.
std::string Request(const QUrl& target, std::uint64_t resumeFrom) {
    const QByteArray path =
        target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    const QString host = target.host(QUrl::FullyEncoded);
    std::string request = "GET ";
    if (!path.startsWith('/'))
        request += '/';
    request.append(path.constData(), std::size_t(path.size()));
    request += " HTTP/1.1\r\nHost: ";
    request += (host.contains(':') ? "[" + host + "]" : host).toStdString();
    if (target.port(80) != 80)
        request += ':' + std::to_string(target.port());
    // The bytes as the host holds them: sizes, digests and ranges are of the file itself.
    request +=
        "\r\nUser-Agent: NorvPatch/1.0\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
    if (resumeFrom)
        request.append("Range: bytes=").append(std::to_string(resumeFrom)).append("-\r\n");
    request += "\r\n";
    return request;
}

// The job as the network part continues it, in the middle of a redirect chain.
class HandedOn final : public NetworkJob {
public:
    HandedOn(NetworkJob& job, std::string url, int redirects)
        : m_job(job), m_url(std::move(url)), m_redirects(redirects) {}
    const std::string& Address() const override { return m_url; }
    int RedirectsTaken() const override { return m_redirects; }
    bool CameOverPlainHttp() const override { return true; }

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
};

class Client {
public:
    explicit Client(NetworkJob& job) : m_job(job), m_net(job.Settings()) {}
    void Run();

private:
    bool Ask(const QUrl& target); // the request, up to the answer's head
    std::shared_ptr<const addrinfo> Resolve(const std::string& host, const std::string& port);
    bool Connect(const addrinfo* addresses);
    bool Send(std::string_view data);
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
    // Left uninitialised: a small file's transfer touches only the pages it reads into.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_have = 0;      // bytes in m_buffer
    std::size_t m_bodyStart = 0; // where the body's first bytes are in m_buffer
    Answer m_head;
    bool m_answered = false; // the head of the answer is in
    bool m_begun = false;    // BeginBody was called
    std::uint64_t m_delivered = 0;
    std::int64_t m_hopStartMs = 0, m_nextTickMs = 0;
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

    std::string url = m_job.Address();
    for (int hop = 0;; ++hop) {
        const QUrl target = Parse(url);
        if (Ask(target) && m_head.status < 300)
            ReadBody();
        m_socket.Reset();
        m_job.Reached(m_head.status, url, true);
        if (!m_answered || m_job.Cancelled() || m_job.Failed())
            return;
        const int s = m_head.status;
        if (s >= 300 && s < 400) {
            const std::optional<QUrl> next = NextHop(m_job, target, s, Parse(m_head.location), hop);
            if (!next)
                return;
            url = next->toString(QUrl::FullyEncoded).toStdString();
            if (PlainHttpTakes(url, m_net.proxy))
                continue;
            return HandOn(url, hop + 1);
        }
        // No proxy is on the way, but a server may still answer as one would.
        if (s == 407)
            m_job.Fail(TransferFailure::ProxyLoginNeeded, "the proxy asks for a login");
        else if (s >= 400)
            m_job.Fail(TransferFailure::HttpError, "HTTP " + std::to_string(s));
        return;
    }
}

bool Client::Ask(const QUrl& target) {
    m_head = {};
    m_have = m_bodyStart = 0;
    m_answered = m_begun = false;
    m_delivered = 0;
    m_hopStartMs = NowMs();
    m_nextTickMs = m_hopStartMs + kTickMs;
    const auto addresses =
        Resolve(target.host(QUrl::FullyEncoded).toStdString(), std::to_string(target.port(80)));
    return addresses && Connect(addresses.get()) && Send(Request(target, m_job.ResumeFrom())) &&
           ReadHead();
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
        const ssize_t n = send(m_socket.Get(), data.data(), data.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            data.remove_prefix(std::size_t(n));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!Wait(m_socket.Get(), POLLOUT))
                return false;
        } else if (errno != EINTR) {
            m_job.Fail(TransferFailure::Other,
                       errno == EPIPE || errno == ECONNRESET ? kNoAnswer : std::strerror(errno));
            return false;
        }
    }
    return true;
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
                m_job.Fail(TransferFailure::Other, kNoAnswer);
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
    if (m_head.status == 204)
        return;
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
            if (left >= 0 && (left -= std::int64_t(take)) == 0)
                return;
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
        const ssize_t n = recv(m_socket.Get(), into, room, 0);
        if (n >= 0)
            return long(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!Wait(m_socket.Get(), POLLIN))
                return -1;
        } else if (errno == ECONNRESET) {
            m_job.Fail(TransferFailure::Other, m_answered ? kResetInBody : kResetBeforeAnswer);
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
        const int n = poll(p, 2, int(std::max<std::int64_t>(0, m_nextTickMs - NowMs())));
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

// Cancel at once; the limits every kTickMs, as the network part's timer does. False: stop.
bool Client::Check() {
    if (m_job.Cancelled())
        return false;
    const std::int64_t now = NowMs();
    if (now < m_nextTickMs)
        return true;
    m_nextTickMs = now + kTickMs;
    if (!m_answered && now - m_hopStartMs > m_net.connectTimeoutSeconds * 1000) {
        m_job.Fail(TransferFailure::ConnectTimeout,
                   "no answer within " + std::to_string(m_net.connectTimeoutSeconds) + " s");
        return false;
    }
    return m_job.Watch();
}

void Client::HandOn(const std::string& url, int redirects) {
    std::string why;
    const RunNetworkJob run = NetworkPart(&why);
    if (!run)
        return m_job.Fail(TransferFailure::Other, why);
    HandedOn rest(m_job, url, redirects);
    run(rest);
}
} // namespace

bool PlainHttpTakes(const std::string& url, const ProxySettings& proxy) {
    const QUrl u = Parse(url);
    return u.isValid() && u.scheme() == "http" && !u.host().isEmpty() && u.userInfo().isEmpty() &&
           ProxyFor(proxy, u).kind == ProxyChoice::Kind::None;
}

void RunPlainHttp(NetworkJob& job) {
    Client(job).Run();
}

} // namespace norvpatch
