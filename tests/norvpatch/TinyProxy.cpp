#include "tests/norvpatch/TinyProxy.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

std::string FindTinyproxy() {
    for (const char* p : {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"})
        if (access(p, X_OK) == 0)
            return p;
    return "";
}
} // namespace

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

TinyProxy::TinyProxy(const std::string& user, const std::string& password) {
    const std::string binary = FindTinyproxy();
    if (binary.empty()) {
        m_problem = "tinyproxy is not installed (scripts/deps.sh installs it)";
        return;
    }
    char tmpl[] = "/tmp/norvpatch-tinyproxy-XXXXXX";
    if (!mkdtemp(tmpl)) {
        m_problem = "no temporary folder";
        return;
    }
    m_dir = tmpl;
    chmod(m_dir.c_str(), 0755); // read by the unprivileged user tinyproxy drops to as root
    const int port = FreeLoopbackPort();
    const std::string conf = m_dir + "/tinyproxy.conf";
    {
        std::ofstream out(conf);
        out << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
            << "MaxClients 20\nLogLevel Critical\nDisableViaHeader No\n";
        // As root tinyproxy refuses to run without an unprivileged user to switch to.
        if (geteuid() == 0)
            out << "User nobody\nGroup nogroup\n";
        if (!user.empty())
            out << "BasicAuth " << user << " " << password << "\n";
    }
    chmod(conf.c_str(), 0644);

    m_pid = fork();
    if (m_pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(binary.c_str(), binary.c_str(), "-d", "-c", conf.c_str(), nullptr);
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Accepts(port)) {
            m_port = port;
            return;
        }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_problem = "tinyproxy exited at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_problem = "tinyproxy did not start listening";
}

TinyProxy::~TinyProxy() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!m_dir.empty()) {
        unlink((m_dir + "/tinyproxy.conf").c_str());
        rmdir(m_dir.c_str());
    }
}

} // namespace testing_support
