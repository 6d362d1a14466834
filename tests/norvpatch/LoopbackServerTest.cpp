// The tests' own HTTP server: a client that connects and goes away, or sends half a request,
// must not end the test process, and the server goes on answering real requests afterwards.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/norvpatch/LoopbackServer.h"

using namespace testing_support;

namespace {

// Sends bytes to the server on a connection of its own and reads until the server closes it.
std::string Exchange(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        if (!bytes.empty())
            send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        char buf[4096];
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
            answer.append(buf, std::size_t(n));
    }
    close(fd);
    return answer;
}

struct UnfinishedRequest {
    const char* name;
    const char* bytes;
};
void PrintTo(const UnfinishedRequest& c, std::ostream* os) {
    *os << c.name;
}

class LoopbackServerUnfinishedRequest : public ::testing::TestWithParam<UnfinishedRequest> {};

TEST_P(LoopbackServerUnfinishedRequest, IsDroppedAndTheServerGoesOn) {
    LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    server.Serve("/file", "body");

    Exchange(server.Port(), GetParam().bytes);
    const std::string answer =
        Exchange(server.Port(), "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.substr(answer.size() - 4), "body");
    EXPECT_EQ(server.CountRequests("/file"), 1);
}

INSTANTIATE_TEST_SUITE_P(Requests, LoopbackServerUnfinishedRequest,
                         ::testing::Values(UnfinishedRequest{"ConnectAndClose", ""},
                                           UnfinishedRequest{"BlankLine", "\r\n"},
                                           UnfinishedRequest{"RequestLineWithoutEnd", "GET /file"},
                                           UnfinishedRequest{"MethodAlone", "GET\r\n\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
