// Before windows.h, which the standard headers may bring on Windows.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#endif

#include "tests/norvpatch/LoopbackServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace testing_support {

namespace {
// What POSIX sockets and Winsock spell differently.
#ifdef _WIN32
using Length = int;
constexpr int kSendFlags = 0;
constexpr int kShutWrite = SD_SEND;
constexpr int kShutBoth = SD_BOTH;
constexpr std::uintptr_t kNoSocket = INVALID_SOCKET;
void CloseSocket(std::uintptr_t s) {
    closesocket(s);
}
int PollOne(std::uintptr_t s, int ms) {
    WSAPOLLFD p{SOCKET(s), POLLRDNORM, 0};
    return WSAPoll(&p, 1, ms);
}
#else
using Length = socklen_t;
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;
constexpr int kShutBoth = SHUT_RDWR;
constexpr int kNoSocket = -1;
void CloseSocket(int s) {
    close(s);
}
int PollOne(int s, int ms) {
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms);
}
#endif
} // namespace

// One accepted socket, plain or under TLS (on Linux).
class LoopbackServer::Connection {
public:
    Connection(Socket fd, void* tls) : m_fd(fd) {
#ifndef _WIN32
        if (!tls)
            return;
        m_ssl = SSL_new(static_cast<SSL_CTX*>(tls));
        SSL_set_fd(m_ssl, fd);
        m_ok = SSL_accept(m_ssl) == 1;
#else
        (void)tls;
#endif
    }
    ~Connection() {
#ifndef _WIN32
        if (m_ssl) {
            if (m_ok)
                SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
#endif
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool Ok() const {
        return m_ok;
    }
#ifndef _WIN32
    bool Resumed() const {
        return m_ssl && SSL_session_reused(m_ssl) == 1;
    }
    long Receive(char* buf, size_t size) {
        return m_ssl ? SSL_read(m_ssl, buf, int(size)) : recv(m_fd, buf, size, 0);
    }
#else
    bool Resumed() const {
        return false;
    }
    long Receive(char* buf, size_t size) {
        return recv(m_fd, buf, int(size), 0);
    }
#endif
    bool SendAll(const char* data, size_t size) {
        while (size > 0) {
            const size_t chunk = std::min<size_t>(size, 1 << 20);
#ifndef _WIN32
            const long n =
                m_ssl ? SSL_write(m_ssl, data, int(chunk)) : send(m_fd, data, chunk, kSendFlags);
#else
            const long n = send(m_fd, data, int(chunk), kSendFlags);
#endif
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    bool SendAll(const std::string& s) {
        return SendAll(s.data(), s.size());
    }

private:
    Socket m_fd;
#ifndef _WIN32
    SSL* m_ssl = nullptr;
#endif
    bool m_ok = true;
};

LoopbackServer::LoopbackServer() {
    Listen();
}

#ifndef _WIN32
LoopbackServer::LoopbackServer(const TlsIdentity& tls) {
    // OpenSSL writes to the socket without MSG_NOSIGNAL: a client that hangs up early would
    // otherwise end the whole test process.
    signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, tls.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        return; // Port() stays 0
    }
    m_tls = ctx;
    Listen();
}
#endif

void LoopbackServer::Listen() {
#ifdef _WIN32
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return;
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
#else
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Length len = sizeof addr;
    if (m_listen == kNoSocket ||
        bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(m_listen, 64) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (Socket fd : m_clients)
            shutdown(fd, kShutBoth);
    }
    m_stopped.notify_all();
#ifdef _WIN32
    // A listening socket cannot be shut down there: closing it ends the accept.
    if (m_listen != kNoSocket)
        CloseSocket(m_listen);
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_threads)
        t.join();
    if (m_port)
        WSACleanup();
#else
    if (m_listen != kNoSocket)
        shutdown(m_listen, kShutBoth);
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_threads)
        t.join();
    if (m_listen != kNoSocket)
        CloseSocket(m_listen);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
#endif
}

std::string LoopbackServer::Url(const std::string& path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::Serve(const std::string& path, std::string body, Fault fault) {
    Serve(path, std::make_shared<const std::string>(std::move(body)), fault);
}

void LoopbackServer::Serve(const std::string& path, std::shared_ptr<const std::string> body,
                           Fault fault) {
    std::lock_guard lock(m_mutex);
    Route& r = m_routes[path];
    r.body = std::move(body);
    r.fault = fault;
    r.location.clear();
    r.raw.reset();
}

void LoopbackServer::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(m_mutex);
    m_routes[path].fault = fault;
}

void LoopbackServer::ServeRaw(const std::string& path, std::string answer) {
    std::lock_guard lock(m_mutex);
    m_routes[path].raw = std::make_shared<const std::string>(std::move(answer));
    m_routes[path].reset = false;
}

void LoopbackServer::ServeRawThenReset(const std::string& path, std::string answer) {
    std::lock_guard lock(m_mutex);
    m_routes[path].raw = std::make_shared<const std::string>(std::move(answer));
    m_routes[path].reset = true;
}

void LoopbackServer::Redirect(const std::string& path, const std::string& location) {
    std::lock_guard lock(m_mutex);
    m_routes[path].location = location;
}

void LoopbackServer::HonourRanges(const std::string& path, bool honour) {
    std::lock_guard lock(m_mutex);
    m_routes[path].ranges = honour;
}

void LoopbackServer::RequireProxyLogin(const std::string& path, const std::string& login) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string value = "Basic ";
    for (size_t i = 0; i < login.size(); i += 3) {
        const size_t n = std::min<size_t>(3, login.size() - i);
        const auto byte = [&](size_t k) {
            return k < n ? std::uint32_t(std::uint8_t(login[i + k])) : 0;
        };
        const std::uint32_t v = byte(0) << 16 | byte(1) << 8 | byte(2);
        value += kDigits[(v >> 18) & 63];
        value += kDigits[(v >> 12) & 63];
        value += n > 1 ? kDigits[(v >> 6) & 63] : '=';
        value += n > 2 ? kDigits[v & 63] : '=';
    }
    std::lock_guard lock(m_mutex);
    m_routes[path].fault = Fault::ProxyLoginUnless;
    m_routes[path].proxyLogin = value;
}

void LoopbackServer::KeepConnectionsOpen() {
    std::lock_guard lock(m_mutex);
    m_keepOpen = true;
}

void LoopbackServer::DropReusedConnections(bool drop) {
    std::lock_guard lock(m_mutex);
    m_dropReused = drop;
}

std::vector<Request> LoopbackServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int LoopbackServer::CountRequests(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_requests.begin(), m_requests.end(),
                             [&](const Request& r) { return r.path == path; }));
}

void LoopbackServer::AcceptLoop() {
    for (;;) {
#ifdef _WIN32
        const Socket fd = accept(m_listen, nullptr, nullptr);
#else
        const Socket fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
#endif
        std::lock_guard lock(m_mutex);
        if (fd == kNoSocket || m_stopping) {
            if (fd != kNoSocket)
                CloseSocket(fd);
            return;
        }
        // An answer's head and body go out in writes of their own: on a connection that stays
        // open, the body would wait for the client's delayed acknowledgement of the head.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        m_clients.push_back(fd);
        m_threads.emplace_back([this, fd, n = ++m_connections] { Handle(fd, n); });
    }
}

void LoopbackServer::Handle(Socket fd, int connection) {
    bool reset = false;
    {
        Connection c(fd, m_tls);
        std::string received;
        char buf[4096];
        for (int requests = 0;; ++requests) {
            while (c.Ok() && received.find("\r\n\r\n") == std::string::npos &&
                   received.size() < 65536) {
                const long n = c.Receive(buf, sizeof buf);
                if (n <= 0)
                    break;
                received.append(buf, size_t(n));
            }
            // A client that connects and closes (or sends no complete request line) gets
            // nothing. What follows a request's blank line is the next one's (a GET has no body).
            const size_t end = received.find("\r\n\r\n");
            if (!c.Ok() || received.find("\r\n") == std::string::npos)
                break;
            const std::string head =
                end == std::string::npos ? received : received.substr(0, end + 4);
            received.erase(0, head.size());
            {
                std::lock_guard lock(m_mutex);
                if (requests > 0 && m_dropReused) {
                    m_requests.push_back({"(dropped)", "", false, connection});
                    break;
                }
            }
            const After after = Answer(c, head, connection);
            reset = after == After::Reset;
            if (after != After::KeepOpen)
                break;
        }
        if (!reset) {
            shutdown(fd, kShutWrite);
            // Let the client read everything before the socket goes away.
            while (PollOne(fd, 2000) > 0 && recv(fd, buf, sizeof buf, 0) > 0) {
            }
        }
    }
    if (reset) {
        // Time for the client to read the answer; then close() sends RST.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const linger now{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&now), sizeof now);
    }
    std::lock_guard lock(m_mutex);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), fd), m_clients.end());
    CloseSocket(fd);
}

LoopbackServer::After LoopbackServer::Answer(Connection& c, const std::string& head,
                                             int connection) {
    // "GET /path HTTP/1.1", or the absolute form a proxy may pass on.
    const size_t eol = head.find("\r\n");
    const std::string requestLine = head.substr(0, eol);
    const size_t sp1 = requestLine.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    std::string path = sp1 == std::string::npos ? "" : requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    if (path.rfind("http://", 0) == 0) {
        const size_t slash = path.find('/', 7);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    const std::string rawHeaders = head.substr(eol + 2);
    std::string headers = rawHeaders;
    std::transform(headers.begin(), headers.end(), headers.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });

    Route route;
    bool keepOpen = false;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({path, headers, c.Resumed(), connection});
        if (auto it = m_routes.find(path); it != m_routes.end())
            route = it->second;
        keepOpen = m_keepOpen;
    }
    const std::string closing = keepOpen ? "" : "Connection: close\r\n";
    const After whole = keepOpen ? After::KeepOpen : After::Close;
    if (!route.location.empty()) {
        c.SendAll("HTTP/1.1 302 Found\r\nLocation: " + route.location +
                  "\r\nContent-Length: 0\r\n" + closing + "\r\n");
        return whole;
    }
    if (route.raw) {
        c.SendAll(*route.raw);
        return route.reset ? After::Reset : whole;
    }
    if (!route.body && route.fault == Fault::None)
        route.fault = Fault::NotFound;

    auto status = [&](const char* line) {
        c.SendAll(std::string("HTTP/1.1 ") + line + "\r\nContent-Length: 0\r\n" + closing + "\r\n");
    };
    const std::string empty;
    const std::string& body = route.body ? *route.body : empty;
    size_t from = 0;
    const size_t range = headers.find("\r\nrange: bytes=");
    if (route.ranges && range != std::string::npos)
        from = std::min<size_t>(std::stoull(headers.substr(range + 15)), body.size());
    std::string ok = from ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                                std::to_string(body.size()) + "\r\n"
                          : "HTTP/1.1 200 OK\r\n";
    ok += "Content-Type: application/octet-stream\r\nContent-Length: " +
          std::to_string(body.size() - from) + "\r\n" + closing + "\r\n";
    const char* data = body.data() + from;
    const size_t size = body.size() - from;
    switch (route.fault) {
    case Fault::NotFound:
        status("404 Not Found");
        return whole;
    case Fault::ServerError:
        status("500 Internal Server Error");
        return whole;
    case Fault::ProxyLoginUnless: {
        // The value as sent: base64 is not to be read without regard to case.
        const std::string name = "proxy-authorization:";
        const size_t at = ("\r\n" + headers).find("\r\n" + name);
        std::string value = at == std::string::npos ? "" : rawHeaders.substr(at + name.size());
        value = value.substr(0, value.find("\r\n"));
        value.erase(0, value.find_first_not_of(' '));
        if (value == route.proxyLogin)
            return c.SendAll(ok) && c.SendAll(data, size) ? whole : After::Close;
        [[fallthrough]];
    }
    case Fault::ProxyLogin:
        c.SendAll("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                  "realm=\"loopback\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
    case Fault::None:
        return c.SendAll(ok) && c.SendAll(data, size) ? whole : After::Close;
    case Fault::LateAnswer:
    case Fault::PauseMidway: {
        const bool late = route.fault == Fault::LateAnswer;
        bool sending = late || (c.SendAll(ok) && c.SendAll(data, size / 2));
        {
            std::unique_lock lock(m_mutex);
            m_stopped.wait_for(lock, std::chrono::milliseconds(late ? 500 : 1000),
                               [this] { return m_stopping; });
            sending = sending && !m_stopping;
        }
        if (sending && late)
            sending = c.SendAll(ok);
        if (sending)
            c.SendAll(data + (late ? 0 : size / 2), size - (late ? 0 : size / 2));
        break;
    }
    case Fault::Truncate:
        if (c.SendAll(ok))
            c.SendAll(data, size / 2);
        break;
    case Fault::Stall:
    case Fault::Silent: {
        if (route.fault == Fault::Stall && c.SendAll(ok))
            c.SendAll(data, size / 2);
        std::unique_lock lock(m_mutex);
        m_stopped.wait(lock, [this] { return m_stopping; });
        break;
    }
    case Fault::Trickle:
    case Fault::QuickThenTrickle:
    case Fault::Paced: {
        bool sending = c.SendAll(ok);
        size_t sent = 0;
        if (route.fault == Fault::QuickThenTrickle) {
            sending = sending && c.SendAll(data, size / 2);
            sent = size / 2;
        }
        const size_t part = route.fault == Fault::Paced ? (size + 19) / 20 : 1;
        const auto pause = std::chrono::milliseconds(route.fault == Fault::Paced ? 100 : 300);
        std::unique_lock lock(m_mutex);
        while (sending && sent < size && !m_stopping) {
            const size_t n = std::min(part, size - sent);
            lock.unlock();
            sending = c.SendAll(data + sent, n);
            sent += n;
            lock.lock();
            m_stopped.wait_for(lock, pause, [this] { return m_stopping; });
        }
        break;
    }
    }
    // A fault's answer ends its connection: its body is cut short, late or never whole.
    return After::Close;
}

} // namespace testing_support
