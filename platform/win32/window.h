// Inside the Win32 backend only: how wrappers meet their windows.
#pragma once

#include "platform/win32/winsdk.h"

#include <functional>

// The procedure of every window that has a wrapper: the wrapper's WindowProc first.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
// The window's own procedure, as it was before its wrapper subclassed it.
LRESULT AfxCallSuper(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

// Calls action from the thread's message loop, whichever loop runs then (a dialog's, a message
// box's): once the loop has dealt with what is already queued.
void AfxCallFromLoop(std::function<void()> action);

// Watches the thread's message boxes for the test hook (platform/seams.h); from the first modal
// dialog on.
void AfxWatchMessageBoxes();

// Centres a window over its visible owner, or else on the screen's work area.
void AfxCentreWindow(HWND hWnd);
