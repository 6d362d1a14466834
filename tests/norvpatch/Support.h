// What the library's tests share: the whole configuration sent as the driver sends it, feeds
// written to folders, signatures made with the build tree's key, and a scripted user who works
// the library's windows while one of its calls runs.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "norvpatch/NorvPatch.h"

namespace testing_support {

struct LibraryConfig {
    QWidget* parent = nullptr;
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

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
std::vector<std::string> FilesIn(const std::string& folder); // names, sorted

// A visible top-level widget with this objectName, or null.
QWidget* FindWindow(const char* objectName);

// Acts as a user on windows that appear while a library call runs: each step waits until a
// visible top-level window with its objectName exists, then runs its action from the event loop
// (so an action may open further modal windows). Steps run in order, each once.
class UserScript {
public:
    using Action = std::function<void(QWidget* window)>;
    UserScript();
    ~UserScript();
    UserScript& Then(const char* windowName, Action action);
    bool Done() const { return m_steps.empty(); }
    std::string Pending() const { return m_steps.empty() ? "" : m_steps.front().window; }

private:
    struct Step {
        std::string window;
        Action action;
    };
    void Poll();
    std::deque<Step> m_steps;
    QTimer m_timer;
    bool m_busy = false;
};

// Clicks the child button with this objectName; returns whether it was there.
bool Click(QWidget* window, const char* buttonName);

// A help callback that counts its calls.
extern int g_helpCalls;
std::int32_t CountingHelp();

} // namespace testing_support
