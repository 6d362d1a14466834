// Working the library's Win32 windows from a test as a user would, on the test's own thread:
// the call under test (ChooseHost, WaitFor, ...) runs its window's loop, and the steps run from
// a thread timer in that loop, one after the other. A timer fires only once the loop has dealt
// with everything queued before it, so keys a step posts reach the window as the user's do:
// fetched by the loop and handed to IsDialogMessage. A step that waits for something (a window,
// a text, a focus) is tried again until it holds, for at most a few seconds; then the test fails
// with the step's name and every window of the thread is closed, so the call returns.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include <windows.h>

namespace norvpatch_windows_test {

struct Step {
    std::string what;           // for the failure message
    std::function<bool()> done; // true once the step has happened
};

class Robot {
public:
    explicit Robot(std::vector<Step> steps);
    ~Robot();
    Robot(const Robot&) = delete;
    Robot& operator=(const Robot&) = delete;

    // Whether every step happened.
    bool Finished() const { return m_next == m_steps.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Advance();

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    ULONGLONG m_deadline;
    bool m_failed = false;
    UINT_PTR m_timer;
};

// The visible top-level window of this thread with that title, or nullptr.
HWND FindShown(const std::wstring& title);
// Every visible top-level window of this thread.
std::vector<HWND> ShownWindows();

std::string Utf8(const std::wstring& text);
std::string TextOf(HWND window);
std::string ItemText(HWND dialog, int id);
// The focused control's identifier, -2 when no window of this thread has the focus.
int FocusedId();
// Posts a key's press and release to the focused window; alt sends it as a system key (a
// mnemonic) with Alt held.
void PostKey(UINT vk, bool alt = false);
// Posts text as typed characters to the focused window.
void PostText(const std::string& text);
// Presses a button as a click does.
void Click(HWND dialog, int id);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

// Writes a 24-bit bitmap file of width by height pixels, a colour gradient.
void WriteBitmap(const std::string& path, int width, int height);

// A plain top-level window to own the library's windows, shown or hidden.
class OwnerWindow {
public:
    explicit OwnerWindow(bool shown);
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND Get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

} // namespace norvpatch_windows_test
