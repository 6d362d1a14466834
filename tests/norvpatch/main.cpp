// main() of the library's tests: a Qt application on the offscreen platform, quick network
// timeouts, no proxy taken from the machine's environment unless a test sets one, and a
// configuration folder of the run's own (and a state folder of each test's own). A window nobody
// ends, and a test that blocks, fail the run within seconds.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "tests/norvpatch/Support.h"
#include "tests/support/Watchdog.h"

namespace {
// Each test gets a state folder of its own: the catalogue serials one test's checks record never
// decide another's, and the user's own record is never read or written.
class StateFolderPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_folder = std::make_unique<QTemporaryDir>();
        setenv("XDG_STATE_HOME", m_folder->path().toLocal8Bit().constData(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_folder.reset(); }
    std::unique_ptr<QTemporaryDir> m_folder;
};
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // NORVPATCH_TEST_LOG traces a test run (the log tests set and clear NORVPATCH_LOG).
    const std::string trace = qEnvironmentVariable("NORVPATCH_TEST_LOG").toStdString();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY", "NORVPATCH_LOG"})
        unsetenv(name);
    setenv("NORVPATCH_CONNECT_TIMEOUT", "3", 1);
    setenv("NORVPATCH_STALL_TIMEOUT", "2", 1);
    if (!trace.empty())
        setenv("NORVPATCH_LOG", trace.c_str(), 1);
    // The proxy choice the library keeps per user goes to a folder of the run's own.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StateFolderPerTest);
    testing_support::Watchdog::Install();
    const testing_support::WindowGuard guard;
    return RUN_ALL_TESTS();
}
