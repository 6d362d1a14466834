// The last line of defence against a test that hangs: each wait of a test has a deadline of its
// own and fails naming what it waited for; this watchdog is for a thread that
// blocks where no deadline can reach it (a join, a read, a modal loop nobody ends). When one test
// runs longer than its limit, it names the test and what the test said it was waiting for, and
// ends the process, so that the run fails at once instead of at CTest's timeout.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// The longest a test waits for a child process it started to end by itself: a few times what
// the slowest start of the program takes under the sanitizers.
constexpr int kChildProcessSeconds = 15;
// The longest one test may run before the watchdog ends the run.
constexpr int kTestSeconds = 40;

class Watchdog : public ::testing::EmptyTestEventListener {
public:
    // Installs the watchdog for every test of the run; a test may take at most limitSeconds.
    static void Install(int limitSeconds = kTestSeconds) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(limitSeconds));
    }

    // What the running test waits for now, named in the watchdog's message.
    static void SetWaitingFor(std::string what) {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().waitingFor = std::move(what);
    }

    // Names what the test waits for while it lives.
    class Waiting {
    public:
        explicit Waiting(std::string what) { SetWaitingFor(std::move(what)); }
        ~Waiting() { SetWaitingFor(""); }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
    };

    ~Watchdog() override {
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::string waitingFor;
    };
    static Shared& State() {
        static Shared shared;
        return shared;
    }

    explicit Watchdog(int limitSeconds) : m_limit(limitSeconds), m_thread([this] { Watch(); }) {}

    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard<std::mutex> lock(State().mutex);
        m_test = std::string(info.test_suite_name()) + "." + info.name();
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_limit);
        m_running = true;
        State().waitingFor.clear();
        m_wake.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(State().mutex);
        m_running = false;
        m_wake.notify_all();
    }

    void Watch() {
        std::unique_lock<std::mutex> lock(State().mutex);
        while (!m_quit) {
            if (!m_running) {
                m_wake.wait(lock);
                continue;
            }
            const auto deadline = m_deadline;
            if (m_wake.wait_until(lock, deadline) != std::cv_status::timeout ||
                std::chrono::steady_clock::now() < m_deadline || !m_running)
                continue;
            const std::string what = State().waitingFor;
            std::fprintf(stderr,
                         "\n%s: still running after %d s%s%s; the run ends here rather than at "
                         "CTest's timeout\n",
                         m_test.c_str(), m_limit, what.empty() ? "" : ", waiting for ",
                         what.c_str());
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    const int m_limit;
    std::string m_test;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_running = false;
    bool m_quit = false;
    std::condition_variable m_wake;
    std::thread m_thread; // last: it reads the members above
};

} // namespace testing_support
