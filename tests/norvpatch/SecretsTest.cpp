// A proxy password, once a transfer that used it has ended, is in the process only where the
// library keeps it (one UTF-8 copy), in no other form (UTF-16, base64 of "user:password"), and a
// password that was replaced in none. Read from the process's own memory (/proc/self/mem), the
// way anyone who can read it would.
//
// The test itself must not hold the passwords: they are made at random and kept XOR-masked, the
// proxy that checks them runs in a forked child (which alone unmasks them for its
// configuration), and the form gets each one as one QString built from the masked bytes.
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TinyProxy.h"
#include "tests/support/Sanitizers.h"

using namespace testing_support;

namespace {

constexpr unsigned char kMask = 0xA5;
const std::string kUser = "tester";

// A secret form kept masked: byte i of the real form is masked[i] ^ kMask.
struct Masked {
    std::string masked;
    static Masked Of(std::string plain) {
        Masked m;
        m.masked.reserve(plain.size());
        for (char c : plain)
            m.masked += char(static_cast<unsigned char>(c) ^ kMask);
        explicit_bzero(plain.data(), plain.size());
        return m;
    }
    std::size_t size() const { return masked.size(); }
    unsigned char at(std::size_t i) const { return static_cast<unsigned char>(masked[i]) ^ kMask; }
};

// The three forms of a password the process could hold, each masked.
struct Forms {
    Masked utf8, utf16, base64;
};

Forms FormsOf(const Masked& password) {
    // Sized beforehand: a string that grows leaves its old buffers behind.
    std::string utf8, utf16, login = kUser + ":";
    utf8.reserve(password.size());
    utf16.reserve(2 * password.size());
    login.reserve(kUser.size() + 1 + password.size());
    for (std::size_t i = 0; i < password.size(); ++i) {
        utf8 += char(password.at(i));
        utf16 += char(password.at(i));
        utf16 += '\0';
        login += char(password.at(i));
    }
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    base64.reserve(4 * login.size() / 3 + 4);
    for (std::size_t i = 0; i < login.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, login.size() - i);
        unsigned v = unsigned(static_cast<unsigned char>(login[i])) << 16;
        if (n > 1)
            v |= unsigned(static_cast<unsigned char>(login[i + 1])) << 8;
        if (n > 2)
            v |= unsigned(static_cast<unsigned char>(login[i + 2]));
        base64 += kDigits[(v >> 18) & 63];
        base64 += kDigits[(v >> 12) & 63];
        base64 += n > 1 ? kDigits[(v >> 6) & 63] : '=';
        base64 += n > 2 ? kDigits[v & 63] : '=';
    }
    explicit_bzero(login.data(), login.size());
    return {Masked::Of(std::move(utf8)), Masked::Of(std::move(utf16)),
            Masked::Of(std::move(base64))};
}

// A random password of letters and digits, masked from its first byte on.
Masked RandomPassword() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    Masked m;
    for (int i = 0; i < 24; ++i)
        m.masked += char(static_cast<unsigned char>(kChars[random() % 62]) ^ kMask);
    return m;
}

// How often each needle occurs in the process's writable memory, read through /proc/self/mem
// into a buffer of its own mapping (which is not read).
std::vector<int> CountInMemory(const std::vector<const Masked*>& needles) {
    std::vector<int> counts(needles.size(), 0);
    constexpr std::size_t kBlock = 1 << 20, kOverlap = 256;
    void* map = mmap(nullptr, kBlock + kOverlap, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return {};
    auto* buffer = static_cast<unsigned char*>(map);
    const auto mine = reinterpret_cast<std::uintptr_t>(map);
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && perms[0] == 'r' &&
            perms[1] == 'w' && from != mine)
            regions.emplace_back(from, to);
    }
    for (const auto& [from, to] : regions) {
        for (std::uintptr_t at = from; at < to; at += kBlock) {
            const std::size_t want =
                std::size_t(std::min<std::uintptr_t>(to - at, kBlock + kOverlap));
            const ssize_t n = pread(mem, buffer, want, off_t(at));
            if (n <= 0)
                break;
            // A match that starts in the overlap is counted with the next block.
            const std::size_t starts = std::min<std::size_t>(std::size_t(n), kBlock);
            for (std::size_t k = 0; k < needles.size(); ++k) {
                const Masked& needle = *needles[k];
                const unsigned char first = needle.at(0);
                for (std::size_t i = 0; i < starts; ++i) {
                    if (buffer[i] != first || i + needle.size() > std::size_t(n))
                        continue;
                    std::size_t j = 1;
                    while (j < needle.size() && buffer[i + j] == needle.at(j))
                        ++j;
                    counts[k] += j == needle.size();
                }
            }
        }
    }
    close(mem);
    explicit_bzero(buffer, kBlock + kOverlap);
    munmap(map, kBlock + kOverlap);
    return counts;
}

// tinyproxy asking for kUser and the password, run from a forked child so that the password's
// plain bytes (in its configuration) never exist in this process.
class AuthProxy {
public:
    explicit AuthProxy(const Masked& password) {
        // The child says its port on one pipe and runs until the other one closes.
        int portPipe[2], stopPipe[2];
        if (pipe2(portPipe, O_CLOEXEC) != 0)
            return;
        if (pipe2(stopPipe, O_CLOEXEC) != 0) {
            close(portPipe[0]);
            close(portPipe[1]);
            return;
        }
        m_child = fork();
        if (m_child == 0) {
            close(portPipe[0]);
            close(stopPipe[1]);
            std::string plain;
            plain.reserve(password.size());
            for (std::size_t i = 0; i < password.size(); ++i)
                plain += char(password.at(i));
            {
                TinyProxy proxy(kUser, plain);
                const int port = proxy.Running() ? proxy.Port() : 0;
                [[maybe_unused]] const ssize_t w = write(portPipe[1], &port, sizeof port);
                char byte;
                while (port && read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
                }
            }
            _exit(0);
        }
        close(portPipe[1]);
        close(stopPipe[0]);
        m_stop = stopPipe[1];
        if (m_child < 0 || read(portPipe[0], &m_port, sizeof m_port) != sizeof m_port)
            m_port = 0;
        close(portPipe[0]);
    }
    ~AuthProxy() {
        if (m_stop >= 0)
            close(m_stop);
        if (m_child > 0)
            waitpid(m_child, nullptr, 0);
    }
    int Port() const { return m_port; }

private:
    pid_t m_child = -1;
    int m_stop = -1; // closing it ends the child
    int m_port = 0;
};

class Secrets : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LoopbackServer server;
    std::string catalogue = CatalogueSection("NorvDemo", "1.1", "P", "patch\n");

    void SetUp() override {
        ASSERT_NE(server.Port(), 0);
        server.Serve("/catalogue.ini", catalogue);
        server.Serve("/catalogue.ini.sig", SignWithTrustedKey(catalogue));
        WriteFile(dir.path().toStdString() + "/local/catalogue.ini", catalogue);
        WriteFile(dir.path().toStdString() + "/local/hosts.ini", "[Here]\nurl=.\n");
    }
    void TearDown() override { SetManualProxy(0, nullptr, true); }

    // Proxy Configuration, opened from Select Host on a folder feed (which needs no network):
    // manual, with the password given as one QString made from its masked bytes.
    void SetManualProxy(int port, const Masked* password, bool system = false) {
        LibraryConfig s;
        s.servers = {dir.path().toStdString() + "/local"};
        s.patchFolder = dir.path().toStdString() + "/patches";
        Configure(s);
        UserScript user;
        user.Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "proxyButton"); })
            .Then("NorvPatchProxyDialog",
                  [&](QWidget* w) {
                      w->findChild<QRadioButton*>(system ? "systemProxyRadio" : "manualProxyRadio")
                          ->setChecked(true);
                      w->findChild<QLineEdit*>("hostEdit")->setText("127.0.0.1");
                      w->findChild<QSpinBox*>("portSpin")->setValue(port ? port : 8080);
                      w->findChild<QLineEdit*>("userEdit")
                          ->setText(QString::fromStdString(system ? "" : kUser));
                      if (password) {
                          QString typed(qsizetype(password->size()), QChar(' '));
                          for (std::size_t i = 0; i < password->size(); ++i)
                              typed[qsizetype(i)] = QChar(password->at(i));
                          w->findChild<QLineEdit*>("passwordEdit")->setText(typed);
                      }
                      Click(w, "okButton");
                  })
            .Then("NorvPatchSelectHostDialog", [](QWidget* w) { Click(w, "cancelButton"); });
        NR_DownloadPatch();
        EXPECT_TRUE(user.Done()) << "never saw " << user.Pending();
    }

    NR_RESULT CheckThroughTheProxy() {
        LibraryConfig s;
        s.parent = nullptr; // unattended: a refused login ends the check
        s.servers = {server.Url("/")};
        Configure(s);
        return NR_CheckForPatch(false);
    }
};

// A sanitizer's run-time maps terabytes of shadow memory (which a read of the whole process
// would take hours over) and keeps freed blocks out of reuse: the memory read here is that of
// the plain build.

TEST_F(Secrets, AfterTheTransfersOnlyTheLibrarysCopyOfTheCurrentPasswordIsLeft) {
    if (kUnderAddressSanitizer || kUnderThreadSanitizer)
        GTEST_SKIP() << "the process's memory is a sanitizer's";
    const Masked replaced = RandomPassword(), current = RandomPassword();
    AuthProxy proxy(current);
    ASSERT_NE(proxy.Port(), 0) << "tinyproxy did not start";

    // A wrong password used, then replaced by the right one, used in its turn.
    SetManualProxy(proxy.Port(), &replaced);
    EXPECT_EQ(CheckThroughTheProxy(), NR_NO_CONNECTION);
    SetManualProxy(proxy.Port(), &current);
    ASSERT_EQ(CheckThroughTheProxy(), NR_PATCH_FOUND);
    QApplication::processEvents(); // the dialogs' deferred deletions

    const Forms old = FormsOf(replaced), now = FormsOf(current);
    const std::vector<int> counts =
        CountInMemory({&old.utf8, &old.utf16, &old.base64, &now.utf8, &now.utf16, &now.base64});
    ASSERT_EQ(counts.size(), 6u);
    const std::vector<int> expected = {0, 0, 0, 1, 0, 0};
    EXPECT_EQ(counts, expected) << "replaced password: " << counts[0] << " UTF-8, " << counts[1]
                                << " UTF-16, " << counts[2]
                                << " base64 of user:password; current password: " << counts[3]
                                << " UTF-8, " << counts[4] << " UTF-16, " << counts[5] << " base64";
}

} // namespace
