// A directory server over plain http on loopback for the package's tests: a winsock server on a
// thread of its own that answers GET with the files of one folder (200 with the whole file, 404
// for anything else), one connection at a time, and remembers the paths it was asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FeedServer {
public:
    // Serves root at http://127.0.0.1:<Port()>/ until destroyed; Port() is 0 when it could not
    // listen.
    explicit FeedServer(std::filesystem::path root);
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    int Port() const { return m_port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    // The request paths answered so far, in order, each with its status ("200 /hosts.ini").
    std::vector<std::string> Served() const;

private:
    void Serve();
    void Answer(std::uintptr_t client);

    std::filesystem::path m_root;
    std::uintptr_t m_listener; // a SOCKET, kept out of this header with winsock2.h
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_served;
    std::thread m_thread;
};
