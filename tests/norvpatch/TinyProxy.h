// Debian's tinyproxy, run by a test on a free loopback port with a configuration of its own,
// optionally demanding basic authentication. Stopped (and waited for) by the destructor.
#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support {

class TinyProxy {
public:
    // Starts the proxy and waits (at most a few seconds) until it accepts connections.
    // user "" means no authentication.
    explicit TinyProxy(const std::string& user = "", const std::string& password = "");
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    bool Running() const { return m_port != 0; }
    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; } // -1 when not running
    const std::string& Problem() const { return m_problem; }

private:
    std::string m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_problem;
};

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
int FreeLoopbackPort();

} // namespace testing_support
