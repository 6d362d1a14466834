#include "tests/norvpatch/LoopbackServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

LoopbackServer::LoopbackServer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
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
        for (int fd : m_clients)
            shutdown(fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    if (m_listen >= 0)
        shutdown(m_listen, SHUT_RDWR);
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_threads)
        t.join();
    if (m_listen >= 0)
        close(m_listen);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::Serve(const std::string& path, std::string body, Fault fault) {
    Serve(path, std::make_shared<const std::string>(std::move(body)), fault);
}

void LoopbackServer::Serve(const std::string& path, std::shared_ptr<const std::string> body,
                           Fault fault) {
    std::lock_guard lock(m_mutex);
    m_routes[path] = {std::move(body), fault};
}

void LoopbackServer::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(m_mutex);
    m_routes[path].fault = fault;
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
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(m_mutex);
        if (fd < 0 || m_stopping) {
            if (fd >= 0)
                close(fd);
            return;
        }
        m_clients.push_back(fd);
        m_threads.emplace_back([this, fd] { Handle(fd); });
    }
}

bool LoopbackServer::SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, std::min<size_t>(size, 1 << 20), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void LoopbackServer::Handle(int fd) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        head.append(buf, size_t(n));
    }
    // "GET /path HTTP/1.1", or the absolute form a proxy may pass on.
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    std::string path = sp1 == std::string::npos ? "" : head.substr(sp1 + 1, sp2 - sp1 - 1);
    if (path.rfind("http://", 0) == 0) {
        const size_t slash = path.find('/', 7);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    std::string headers = head.substr(head.find("\r\n") + 2);
    std::transform(headers.begin(), headers.end(), headers.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });

    Route route;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({path, headers});
        if (auto it = m_routes.find(path); it != m_routes.end())
            route = it->second;
    }
    if (!route.body && route.fault == Fault::None)
        route.fault = Fault::NotFound;

    auto status = [&](const char* line) {
        const std::string r =
            std::string("HTTP/1.1 ") + line + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        SendAll(fd, r.data(), r.size());
    };
    const std::string empty;
    const std::string& body = route.body ? *route.body : empty;
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    switch (route.fault) {
    case Fault::NotFound:
        status("404 Not Found");
        break;
    case Fault::ServerError:
        status("500 Internal Server Error");
        break;
    case Fault::None:
        if (SendAll(fd, ok.data(), ok.size()))
            SendAll(fd, body.data(), body.size());
        break;
    case Fault::Truncate:
        if (SendAll(fd, ok.data(), ok.size()))
            SendAll(fd, body.data(), body.size() / 2);
        break;
    case Fault::Stall: {
        if (SendAll(fd, ok.data(), ok.size()))
            SendAll(fd, body.data(), body.size() / 2);
        std::unique_lock lock(m_mutex);
        m_stopped.wait(lock, [this] { return m_stopping; });
        break;
    }
    }
    shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes away.
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 2000) > 0 && recv(fd, buf, sizeof buf, 0) > 0) {
    }
    std::lock_guard lock(m_mutex);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), fd), m_clients.end());
    close(fd);
}

} // namespace testing_support
