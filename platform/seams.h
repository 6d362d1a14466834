// Hooks that let tests watch the platform's interactive parts and run unattended.
#pragma once

#include "platform/wintypes.h"

#include <functional>
#include <string>

// What a message box showed.
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// With a hook set, every MessageBoxA still shows its box and, once the box is shown and has been
// asked to become active (activation arrives through the event loop), calls the hook from inside
// the box's modal loop with what the box shows. The hook may inspect the application or press
// keys; when it returns and the box is still open, the box is dismissed with OK. An empty
// function removes the hook. Used on the user-interface thread only.
void AfxSetMessageBoxHook(std::function<void(const MessageBoxRecord&)> hook);
