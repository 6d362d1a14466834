// A very small HTTP/1.1 server on 127.0.0.1 that answers GET with bodies held in memory (404 for
// any other path), one connection at a time, each closed after its answer. The start-up
// benchmark uses it rather than the tests' server so that its own process stays small: a child
// started with posix_spawn inherits its parent's peak resident set as the floor of its own.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace bench {

class FileServer {
public:
    // Serves files (path -> body) from now on; Port() is 0 if it could not listen.
    explicit FileServer(std::map<std::string, std::string> files);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

private:
    void Serve();
    void Answer(int fd);

    const std::map<std::string, std::string> m_files;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace bench
