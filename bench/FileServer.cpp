#include "bench/FileServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

FileServer::FileServer(std::string prefix, std::string folder,
                       std::map<std::string, std::string> inMemory, Connections connections)
    : m_prefix(std::move(prefix)), m_folder(std::move(folder)), m_inMemory(std::move(inMemory)),
      m_connections(connections) {
    Start();
}

FileServer::FileServer(std::string prefix, std::string folder,
                       std::map<std::string, std::string> inMemory,
                       const std::string& certificateFile, const std::string& keyFile,
                       Connections connections)
    : m_prefix(std::move(prefix)), m_folder(std::move(folder)), m_inMemory(std::move(inMemory)),
      m_connections(connections) {
    // OpenSSL writes to the socket without MSG_NOSIGNAL: its closing word to a client that has
    // gone would otherwise end the benchmark.
    signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        return; // Port() stays 0
    }
    m_tls = ctx;
    Start();
}

void FileServer::Start() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(m_listen, 16) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

FileServer::~FileServer() {
    m_stopping = true;
    if (m_listen >= 0)
        shutdown(m_listen, SHUT_RDWR); // wakes the accept
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        for (const int fd : m_clients)
            shutdown(fd, SHUT_RDWR); // wakes a handler waiting for a next request
    }
    for (std::thread& t : m_handlers)
        t.join();
    if (m_listen >= 0)
        close(m_listen);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
}

std::string FileServer::Url(const std::string& path) const {
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

void FileServer::Serve() {
    while (!m_stopping) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // shut down, or the socket is unusable
        }
        // An answer's head and body go out in two writes: on a connection that stays open, the
        // second would wait for the client's delayed acknowledgement of the first.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(m_mutex);
        m_clients.push_back(fd);
        m_handlers.emplace_back([this, fd] { Handle(fd); });
    }
}

bool FileServer::Send(int fd, void* tls, const char* data, std::size_t size) {
    for (std::size_t sent = 0; sent < size;) {
        const long n = tls ? SSL_write(static_cast<SSL*>(tls), data + sent, int(size - sent))
                           : long(send(fd, data + sent, size - sent, MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

void FileServer::Handle(int fd) {
    {
        // The TLS session, when there is one, ends (close_notify) before the socket closes.
        struct Session {
            SSL* ssl = nullptr;
            ~Session() {
                if (ssl) {
                    SSL_shutdown(ssl);
                    SSL_free(ssl);
                }
            }
        } session;
        bool open = true;
        if (m_tls) {
            session.ssl = SSL_new(static_cast<SSL_CTX*>(m_tls));
            open = session.ssl && SSL_set_fd(session.ssl, fd) == 1 && SSL_accept(session.ssl) == 1;
        }
        // Requests one after another; what follows one's blank line begins the next (a GET has
        // no body).
        std::string received;
        char buffer[4096];
        while (open && !m_stopping) {
            const std::size_t end = received.find("\r\n\r\n");
            if (end == std::string::npos) {
                const long n = session.ssl ? SSL_read(session.ssl, buffer, sizeof buffer)
                                           : long(recv(fd, buffer, sizeof buffer, 0));
                if (n <= 0)
                    break;
                received.append(buffer, std::size_t(n));
                continue;
            }
            const std::string request = received.substr(0, end + 4);
            received.erase(0, end + 4);
            open = Answer(fd, session.ssl, request);
        }
    }
    std::lock_guard lock(m_mutex);
    m_clients.erase(std::find(m_clients.begin(), m_clients.end(), fd));
    close(fd);
}

bool FileServer::Answer(int fd, void* tls, const std::string& request) {
    // A client that says it will send no more, or an HTTP/1.0 one, gets its connection closed.
    std::string lower = request;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool keep = m_connections == Connections::KeptOpen &&
                      lower.find("\r\nconnection: close") == std::string::npos &&
                      lower.find(" http/1.1\r\n") != std::string::npos;
    // "GET /path HTTP/1.1": the path without a query.
    const std::size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    path = path.substr(0, path.find('?'));
    const bool get = request.compare(0, 4, "GET ") == 0;
    std::string body;
    int file = -1;
    off_t size = 0;
    if (const auto kept = m_inMemory.find(path); get && kept != m_inMemory.end()) {
        body = kept->second;
        size = off_t(body.size());
    } else if (get && path.compare(0, m_prefix.size(), m_prefix) == 0 &&
               path.find("..") == std::string::npos) {
        file = open((m_folder + "/" + path.substr(m_prefix.size())).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (file >= 0 && (fstat(file, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(file);
            file = -1;
        }
        size = st.st_size;
    }
    const bool found = file >= 0 || !body.empty();
    const std::string head = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                             "\r\nContent-Length: " + std::to_string(found ? size : 0) +
                             (keep ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    const std::string answer = head + body;
    bool sent = Send(fd, tls, answer.data(), answer.size());
    if (tls) {
        std::string block(256 * 1024, '\0');
        for (off_t offset = 0; sent && file >= 0 && offset < size;) {
            const ssize_t n = pread(file, block.data(), block.size(), offset);
            sent = n > 0 && Send(fd, tls, block.data(), std::size_t(n));
            offset += n > 0 ? n : 0;
        }
    }
    for (off_t offset = 0; !tls && sent && file >= 0 && offset < size;)
        sent = sendfile(fd, file, &offset, std::size_t(size - offset)) > 0;
    if (file >= 0)
        close(file);
    return sent && keep;
}

} // namespace bench
