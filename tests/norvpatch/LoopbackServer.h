// A small HTTP/1.1 server on 127.0.0.1 for the library's tests and benchmark: serves bodies
// from memory, one thread per connection, one request per connection (or, when told to, as many
// as the client sends on it), and can misbehave on purpose per path. It records every request it
// gets. With a certificate it speaks HTTPS (on Linux only: the Windows tests' https server is a
// Linux process, see tests/norvpatch-windows/). It builds on POSIX sockets and on Winsock alike.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

enum class Fault {
    None,
    NotFound,         // 404
    ServerError,      // 500
    Stall,            // headers and half the body, then silence until the server stops
    Truncate,         // headers promise the whole body; half is sent, then the connection closes
    Trickle,          // headers, then one byte of the body every 300 ms
    QuickThenTrickle, // headers and half the body at once, then one byte every 300 ms
    Paced,            // headers, then the body in 20 equal parts, one every 100 ms
    LateAnswer,       // the request is read, and answered whole 500 ms later
    PauseMidway,      // headers and half the body, a pause of 1 s, then the rest
    ProxyLogin,       // 407, asking for basic authentication whatever was sent (a proxy's answer)
    ProxyLoginUnless, // the same unless the request brings the login RequireProxyLogin named
    Silent,           // the request is read and never answered until the server stops
};

struct Request {
    std::string path;
    std::string headers;     // the raw header lines, lower-cased
    bool tlsResumed = false; // over https: the client resumed an earlier TLS session
    int connection = 0;      // which connection carried it: 1 for the first one accepted, ...
};

// A certificate chain and its key, PEM files, for an HTTPS server.
struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

class LoopbackServer {
public:
    LoopbackServer(); // listens on a free port at once; Port() is 0 if that failed
#ifndef _WIN32
    explicit LoopbackServer(const TlsIdentity& tls); // the same, speaking HTTPS
#endif
    ~LoopbackServer(); // ends stalled connections and joins every thread

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const {
        return m_port;
    }
    std::string Url(const std::string& path = "/") const;

    void Serve(const std::string& path, std::string body, Fault fault = Fault::None);
    void Serve(const std::string& path, std::shared_ptr<const std::string> body,
               Fault fault = Fault::None);
    void SetFault(const std::string& path, Fault fault);
    // Answers path with exactly these bytes (status line, header fields and body as they are
    // to be framed, or anything else), then closes the connection.
    void ServeRaw(const std::string& path, std::string answer);
    // The same, then the connection is reset (RST) instead of closed, once the client has had
    // time to read the answer.
    void ServeRawThenReset(const std::string& path, std::string answer);
    // Answers path with "302 Found" to location.
    void Redirect(const std::string& path, const std::string& location);
    // Whether "Range: bytes=N-" on path gets 206 and the rest (else the whole body, 200).
    void HonourRanges(const std::string& path, bool honour);
    // As a proxy that wants a login: path is answered 407 (basic) unless the request carries
    // "Proxy-Authorization: Basic <base64 of login>", login being "user:password".
    void RequireProxyLogin(const std::string& path, const std::string& login);
    // From now on, connections stay open after each answer for the client's next request (the
    // whole answers without "Connection: close"; a raw answer as it is, the connection left
    // open after it whatever it says), until the client closes them or the server stops.
    void KeepConnectionsOpen();
    // A request that comes on a connection which has carried one before is read and the
    // connection closed without an answer, as a server does that ends an idle connection just
    // as the client reuses it.
    void DropReusedConnections(bool drop);

    std::vector<Request> Requests() const;
    int CountRequests(const std::string& path) const;

private:
    struct Route {
        std::shared_ptr<const std::string> body;
        Fault fault = Fault::None;
        std::string location;
        std::shared_ptr<const std::string> raw;
        bool reset = false;
        bool ranges = false;
        std::string proxyLogin; // the expected "Basic ..." value, for ProxyLoginUnless
    };
#ifdef _WIN32
    using Socket = std::uintptr_t;
#else
    using Socket = int;
#endif
    class Connection;
    void Listen();
    void AcceptLoop();
    void Handle(Socket fd, int connection);
    enum class After { Close, Reset, KeepOpen };
    After Answer(Connection& c, const std::string& head, int connection);

    void* m_tls = nullptr; // SSL_CTX when speaking HTTPS
    Socket m_listen = Socket(-1);
    int m_port = 0;
    bool m_stopping = false;
    bool m_keepOpen = false;
    bool m_dropReused = false;
    int m_connections = 0; // accepted so far
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::map<std::string, Route> m_routes;
    std::vector<Request> m_requests;
    std::vector<Socket> m_clients;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace testing_support
