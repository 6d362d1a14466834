// The test hooks: they let tests watch the platform's interactive parts and answer them as a user
// would. Each setter replaces its hook; an empty function removes it. A hook is called on the
// user-interface thread through a copy, so it may replace itself while it runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

class CDialog;

// What a message box showed.
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// What a file dialog showed.
struct FileDialogRecord {
    HWND owner;
    bool openMode;
    std::string directory;
    std::string selectedFile;         // the seed's file name, if it had one
    std::vector<std::string> filters; // as the dialog lists them, e.g. "Bitmap Files (*.bmp)"
};

// Called each time CDialog::DoModal has just shown a dialog's window, from inside its modal loop,
// so that a test can work the dialog as a user would.
void AfxSetDialogShownHook(std::function<void(CDialog& dialog)> hook);

// With a hook set, every MessageBoxA still shows its box and, once the box is shown and has been
// asked to become active (activation arrives through the event loop), calls the hook from inside
// the box's modal loop with what the box shows. The hook may inspect the application or press
// keys; when it returns and the box is still open, the box is dismissed with OK.
void AfxSetMessageBoxHook(std::function<void(const MessageBoxRecord& record)> hook);

// With a hook set, CFileDialog::DoModal still builds and shows the file dialog, then calls the
// hook with what the dialog shows. The hook answers: true with chosen to confirm that file,
// false to cancel.
void AfxSetFileDialogHook(
    std::function<bool(const FileDialogRecord& record, std::string& chosen)> hook);

// With a hook set, WinHelpA hands what it would open to the hook instead, each in turn until the
// hook answers true, and gives TRUE when it did (on Windows: the page's URL with its anchor, then
// its plain path).
void AfxSetHelpViewerHook(std::function<bool(const std::string& url)> hook);

// The hooks as set, for the platform's own code.
struct AfxTestHooks {
    std::function<void(CDialog&)> dialogShown;
    std::function<void(const MessageBoxRecord&)> messageBox;
    std::function<bool(const FileDialogRecord&, std::string&)> fileDialog;
    std::function<bool(const std::string&)> helpViewer;
};
const AfxTestHooks& AfxGetTestHooks();
