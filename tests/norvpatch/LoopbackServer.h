// A small HTTP/1.1 server on 127.0.0.1 for the library's tests and benchmark: serves bodies
// from memory, one thread per connection, one request per connection, and can misbehave on
// purpose per path. It records every request it gets.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

enum class Fault {
    None,
    NotFound,    // 404
    ServerError, // 500
    Stall,       // headers and half the body, then silence until the server stops
    Truncate,    // headers promise the whole body; half is sent, then the connection closes
};

struct Request {
    std::string path;
    std::string headers; // the raw header lines, lower-cased
};

class LoopbackServer {
public:
    LoopbackServer();  // listens on a free port at once; Port() is 0 if that failed
    ~LoopbackServer(); // ends stalled connections and joins every thread

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path = "/") const;

    void Serve(const std::string& path, std::string body, Fault fault = Fault::None);
    void Serve(const std::string& path, std::shared_ptr<const std::string> body,
               Fault fault = Fault::None);
    void SetFault(const std::string& path, Fault fault);

    std::vector<Request> Requests() const;
    int CountRequests(const std::string& path) const;

private:
    struct Route {
        std::shared_ptr<const std::string> body;
        Fault fault = Fault::None;
    };
    void AcceptLoop();
    void Handle(int fd);
    bool SendAll(int fd, const char* data, size_t size);

    int m_listen = -1;
    int m_port = 0;
    bool m_stopping = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::map<std::string, Route> m_routes;
    std::vector<Request> m_requests;
    std::vector<int> m_clients;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace testing_support
