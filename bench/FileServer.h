// A very small HTTP/1.1 server on 127.0.0.1 for the start-up benchmark: GET of a path under a
// prefix answers with the file of that name under a folder, sent from disk at each request;
// other bodies can be given in memory; 404 for anything else. A thread per connection, which
// is kept open for the client's next request (as most servers do: HTTP/1.1's default), unless
// the server is made to close each one after its answer, or the client asks it to. It keeps the
// benchmark's own process small, unlike the tests' server, which holds every body in memory: a
// child started with posix_spawn inherits its parent's peak resident set as the floor of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class FileServer {
public:
    enum class Connections { KeptOpen, ClosedAfterEachAnswer };

    // Serves prefix + "<relative path>" from folder, and the paths of inMemory (which win) from
    // memory, from now on; Port() is 0 if it could not listen.
    FileServer(std::string prefix, std::string folder, std::map<std::string, std::string> inMemory,
               Connections connections = Connections::KeptOpen);
    // The same over https, with that certificate chain and key (PEM files); Port() is 0 when
    // they cannot be used either.
    FileServer(std::string prefix, std::string folder, std::map<std::string, std::string> inMemory,
               const std::string& certificateFile, const std::string& keyFile,
               Connections connections = Connections::KeptOpen);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const; // http:// or https://

private:
    void Start();
    void Serve();
    void Handle(int fd);
    // One request in request; false when the connection is to end after it.
    bool Answer(int fd, void* tls, const std::string& request);
    bool Send(int fd, void* tls, const char* data, std::size_t size);

    const std::string m_prefix, m_folder;
    const std::map<std::string, std::string> m_inMemory;
    const Connections m_connections;
    void* m_tls = nullptr; // SSL_CTX when speaking https
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<int> m_clients; // open connections, shut down when the server stops
    std::vector<std::thread> m_handlers;
};

} // namespace bench
