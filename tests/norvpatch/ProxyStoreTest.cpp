// Reading the user's kept proxy choice, in a process of its own per case (norvpatch_probe): only
// a regular file of at most 64 KiB is read, and whatever else stands in its place (a FIFO above
// all, which would block the first check for good) is looked at and never opened.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/norvpatch/Support.h"
#include "tests/support/Sanitizers.h"

using namespace testing_support;

namespace {

constexpr std::size_t kLimit = 64 * 1024;

// [proxy] mode=none, padded with a comment to exactly `size` bytes.
std::string StoreOfSize(std::size_t size) {
    const std::string body = "[proxy]\nmode=none\n";
    return body + ";" + std::string(size - body.size() - 2, 'x') + "\n";
}

struct StoreCase {
    const char* name;
    // Puts something at `path` (the store's name); `dir` is a folder for anything else.
    std::function<void(const std::string& path, const std::string& dir)> place;
    const char* traced; // what the trace says after the file's quoted name
};
void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxyStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ProxyStore, IsReadOnlyWhenItIsASmallRegularFile) {
    // QProcess starts the probe with a clone() that ThreadSanitizer's run-time cannot follow
    // (it aborts in its fork handler); the plain and AddressSanitizer builds run this test.
    if (kUnderThreadSanitizer)
        GTEST_SKIP() << "not under ThreadSanitizer";
    QTemporaryDir dir;
    const std::string config = dir.filePath("config").toStdString();
    const std::string store = config + "/norvpatch/proxy.ini";
    const std::string log = dir.filePath("trace.log").toStdString();
    WriteFile(dir.filePath("feed/catalogue.ini").toStdString(),
              CatalogueSection("NorvDemo", "1.1", "P", "patch\n"));
    QDir().mkpath(QString::fromStdString(config + "/norvpatch"));
    GetParam().place(store, dir.path().toStdString());

    // Anyone who opens the store for reading lets a writer open it too (a FIFO's reader blocks
    // until one does); the writer closes at once, so that a blocked reader goes on.
    std::atomic<bool> running{true}, opened{false};
    std::thread writer([&] {
        while (running) {
            const int fd = open(store.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                struct stat st {};
                if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                    opened = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    env.insert("NORVPATCH_LOG", QString::fromStdString(log));
    probe.setProcessEnvironment(env);
    probe.start(NORVPATCH_PROBE, {dir.filePath("feed")});
    const bool ended = probe.waitForFinished(20000);
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
    }
    running = false;
    writer.join();

    const std::string trace = ReadFile(log);
    ASSERT_TRUE(ended) << "the check still ran after 20 s\n" << trace;
    EXPECT_FALSE(opened) << "the FIFO was opened for reading";
    EXPECT_EQ(probe.readAllStandardOutput().toStdString(), "1\n")
        << probe.readAllStandardError().toStdString();
    EXPECT_NE(trace.find("\"" + store + "\": " + GetParam().traced), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyStore,
    ::testing::Values(StoreCase{"RegularFile",
                                [](const std::string& path, const std::string&) {
                                    WriteFile(path, "[proxy]\nmode=none\n");
                                },
                                "proxy=none"},
                      StoreCase{"AtTheSizeLimit",
                                [](const std::string& path, const std::string&) {
                                    WriteFile(path, StoreOfSize(kLimit));
                                },
                                "proxy=none"},
                      StoreCase{"PastTheSizeLimit",
                                [](const std::string& path, const std::string&) {
                                    WriteFile(path, StoreOfSize(kLimit + 1));
                                },
                                "larger than 65536 bytes; the defaults are used"},
                      StoreCase{"LinkToARegularFile",
                                [](const std::string& path, const std::string& dir) {
                                    WriteFile(dir + "/elsewhere.ini", "[proxy]\nmode=none\n");
                                    ASSERT_EQ(
                                        symlink((dir + "/elsewhere.ini").c_str(), path.c_str()), 0);
                                },
                                "proxy=none"},
                      StoreCase{"Fifo",
                                [](const std::string& path, const std::string&) {
                                    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                                },
                                "not a regular file; the defaults are used"},
                      StoreCase{"LinkToAFifo",
                                [](const std::string& path, const std::string& dir) {
                                    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
                                    ASSERT_EQ(symlink((dir + "/fifo").c_str(), path.c_str()), 0);
                                },
                                "not a regular file; the defaults are used"},
                      StoreCase{"Folder",
                                [](const std::string& path, const std::string&) {
                                    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
                                },
                                "not a regular file; the defaults are used"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
