// Working a dialog under the system's dialog manager from a test, as a user would: run it
// modally and act in steps while it is shown. Each step runs from the dialog's own modal loop,
// and the next one only once that loop has dealt with everything the step posted, so posted keys
// reach the dialog as the user's do: fetched by the loop and handed to IsDialogMessage.
#pragma once

#include "platform/dialog.h"
#include "platform/seams.h"

#include <functional>
#include <string>
#include <vector>

namespace windows_test {

// The result DoModal gives when the steps left the dialog open (the driver then ends it).
constexpr INT_PTR kLeftOpen = 4242;

using Step = std::function<void(CDialog&)>;

// Runs dlg.DoModal() and, once its window is shown, the steps in turn.
INT_PTR RunModal(CDialog& dlg, std::vector<Step> steps);

// Works the next dialog that DoModal shows (one that a step opens) with its own steps.
void OnNextDialog(std::vector<Step> steps);

// Posts a key's press and release to the focused window, as the keyboard would queue them.
// bShift holds Shift down meanwhile; bAlt sends the key as a system key with Alt held.
void PostKey(UINT vk, bool bShift = false, bool bAlt = false);

// The identifier of the focused control, -2 when no window has the focus.
int FocusedId();

std::string TextOf(HWND hWnd);

// Records every message box while it lives and dismisses each with OK once recorded.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<MessageBoxRecord> boxes;
    // Called with each box while it is shown, before it is dismissed.
    std::function<void(const MessageBoxRecord&)> onBox;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& strName) const { return m_strPath + "\\" + strName; }

private:
    std::string m_strPath;
};

std::string ReadFile(const std::string& strPath);
void WriteFile(const std::string& strPath, const std::string& strBytes);
bool FileExists(const std::string& strPath);
// The folder of the running test executable, where the fake library and the program lie.
std::string TestFolder();

} // namespace windows_test
