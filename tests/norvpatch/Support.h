// What the library's tests share: the whole configuration sent as the driver sends it, feeds
// written to folders, signatures made with the build tree's key, and a scripted user who works
// the library's windows while one of its calls runs.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "norvpatch/NorvPatch.h"

namespace testing_support {

// How long a test waits for any one thing it expects (a window, a report, a result, a child
// process) before it fails naming that thing: ample on a loaded machine and under the
// sanitizers, where the slowest wait of the suite takes a few seconds, and far below CTest's
// timeout.
constexpr int kWaitSeconds = 10;

// A visible window standing for the driver's: the library's windows wait for a person only
// when their owner is on screen.
QWidget* AttendedWindow();

struct LibraryConfig {
    QWidget* parent = AttendedWindow(); // null or a hidden window for an unattended run
    std::string product = "NorvDemo";
    std::string displayName = "Norv Demo";
    std::string patchFolder;
    std::string currentVersion = "1.0";
    std::vector<std::string> servers;
    std::string selectImage, proxyImage, downloadImage;
    NR_HelpCallback selectHelp = nullptr, proxyHelp = nullptr, downloadHelp = nullptr;
};

// The 13 configuration calls in the driver's order.
void Configure(const LibraryConfig& s);

// NR_GetPatchFile into a 260-byte buffer.
std::string PatchFile();

// A catalogue section for product announcing body as the patch file.
std::string CatalogueSection(const std::string& product, const std::string& version,
                             const std::string& file, const std::string& body);
std::string Sha256Hex(const std::string& data);

// base64 Ed25519 signature of message made with the build tree's trusted key, or with a fresh
// key nobody trusts.
std::string SignWithTrustedKey(const std::string& message);
std::string SignWithUntrustedKey(const std::string& message);

// catalogue.ini.sig as norvpatch-sign writes it: a statement of the catalogue's key id, serial,
// expiry and SHA-256, signed by the build tree's trusted key (or a fresh key nobody trusts).
struct Statement {
    std::uint64_t serial = 1;
    std::int64_t expiresIn = 86400; // seconds from now; negative for one that has expired
    bool trusted = true;
    bool keyIdOfTrustedKey = false; // an untrusted key's statement naming the trusted key's id
};
std::string SignCatalogue(const std::string& catalogue, const Statement& statement = {});

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
std::vector<std::string> FilesIn(const std::string& folder); // names, sorted

// A visible top-level widget with this objectName, or null.
QWidget* FindWindow(const char* objectName);

// Acts as a user on windows that appear while a library call runs: each step waits until a
// visible top-level window with its objectName exists, then runs its action from the event loop
// (so an action may open further modal windows). Steps run in order, each once. A step whose
// window does not come within kWaitSeconds fails the test naming that window, and every window
// of the library is ended so that the call returns. Steps left when the call returned early are
// not a failure of their own (a helper may script a window that only some rows show).
class UserScript {
public:
    using Action = std::function<void(QWidget* window)>;
    UserScript();
    ~UserScript();
    UserScript& Then(const char* windowName, Action action);
    // Waits until the window shows its failure report.
    UserScript& ThenReport(const char* windowName, Action action);
    bool Done() const { return m_steps.empty(); }
    std::string Pending() const { return m_steps.empty() ? "" : m_steps.front().window; }

private:
    struct Step {
        std::string window;
        Action action;
        bool report = false;
    };
    void Poll();
    void Waiting();
    std::deque<Step> m_steps;
    std::chrono::steady_clock::time_point m_since; // when the first step began to wait
    QTimer m_timer;
    bool m_busy = false;
};

// Ends the library's windows that stay open longer than any test's step may take: a window that
// asks a person something nobody answers (a host to choose, a proxy, a report nobody reads), or
// one whose work never ends, fails the test naming it after kWaitSeconds, and is then closed as
// its user would close it (the report's Close, Cancel, Escape), so the call under test returns.
// While a UserScript has steps left, that script's deadline decides instead. One lives for the
// whole run (main() makes it).
class WindowGuard {
public:
    WindowGuard();
    ~WindowGuard();
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;

private:
    void Poll();
    struct Open {
        QPointer<QWidget> window;
        std::chrono::steady_clock::time_point since;
    };
    std::vector<Open> m_open;
    QTimer m_timer;
};

// The objectNames of the visible top-level windows, for a failure's message.
std::string OpenWindows();
// Ends a library window as its user would: a report by Close, else Cancel, else Escape.
void EndWindow(QWidget* window);

// Reads and closes every failure report the library's windows show while it lives.
class ReportReader {
public:
    struct Seen {
        std::string window; // the objectName of the window that turned into the report
        std::string headline;
        std::vector<std::string> lines;
        std::string details; // the Details view's text
    };
    ReportReader();
    ~ReportReader();
    const std::vector<Seen>& Reports() const { return m_seen; }
    // The lines of every report, in order.
    std::vector<std::string> Lines() const;

private:
    void Poll();
    std::vector<Seen> m_seen;
    QTimer m_timer;
};

// What a failure report shows now (window must be showing one).
ReportReader::Seen ReadReport(QWidget* window);

// Collects what the process writes to standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    // What was written so far (the capture goes on).
    std::string Text() const;

private:
    int m_saved = -1;
    std::string m_path;
};

// Clicks the child button with this objectName; returns whether it was there.
bool Click(QWidget* window, const char* buttonName);

// Sets an environment variable for one scope (or unsets it with value null).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A help callback that counts its calls.
extern int g_helpCalls;
std::int32_t CountingHelp();

} // namespace testing_support
