#include "FeedServer.h"

#include <winsock2.h>

#include <fstream>
#include <sstream>

FeedServer::FeedServer(std::filesystem::path root)
    : m_root(std::move(root)), m_listener(INVALID_SOCKET) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (m_listener == INVALID_SOCKET ||
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 8) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

FeedServer::~FeedServer() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener != INVALID_SOCKET)
        closesocket(m_listener);
    WSACleanup();
}

std::vector<std::string> FeedServer::Served() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_served;
}

void FeedServer::Serve() {
    while (!m_stop) {
        // A tenth of a second at most between looks at m_stop.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(m_listener, &ready);
        timeval tenth{0, 100000};
        if (select(0, &ready, nullptr, nullptr, &tenth) != 1)
            continue;
        const SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            continue;
        DWORD timeout = 5000; // a client that sends no whole request is dropped
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
        Answer(client);
        closesocket(client);
    }
}

void FeedServer::Answer(std::uintptr_t client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const int got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, std::size_t(got));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, path;
    line >> method >> path;

    std::string body;
    bool found = false;
    if (method == "GET" && path.size() > 1 && path[0] == '/' &&
        path.find("..") == std::string::npos && path.find('\\') == std::string::npos) {
        const std::filesystem::path file = m_root / path.substr(1);
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) {
            std::ifstream in(file, std::ios::binary);
            body.assign(std::istreambuf_iterator<char>(in), {});
            found = bool(in) || in.eof();
        }
    }
    const std::string status = found ? "200 OK" : "404 Not Found";
    if (!found)
        body = "not here\n";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_served.push_back(status.substr(0, 3) + " " + path);
    }
    std::string answer = "HTTP/1.1 " + status +
                         "\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    answer += body;
    for (std::size_t sent = 0; sent < answer.size();) {
        const int n = send(client, answer.data() + sent, int(answer.size() - sent), 0);
        if (n <= 0)
            return;
        sent += std::size_t(n);
    }
    shutdown(client, SD_SEND);
}
