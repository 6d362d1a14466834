// The test hook of message boxes: the system's MessageBoxA is watched through a hook on the
// thread's window activations.
#include "platform/win32/winsdk.h"

#include "platform/seams.h"

#include <set>

#include "platform/win32/window.h"
#include "platform/wnd.h"

namespace {
HHOOK watchHook = nullptr;
std::set<HWND> seen;

std::string TextOf(HWND hWnd) {
    std::string text(size_t(GetWindowTextLengthA(hWnd)), '\0');
    text.resize(size_t(GetWindowTextA(hWnd, text.data(), int(text.size()) + 1)));
    return text;
}

bool IsMessageBox(HWND hWnd) {
    char className[16] = "";
    GetClassNameA(hWnd, className, sizeof className);
    // The program's own dialogs have wrappers; a system dialog without one is a message box.
    return lstrcmpA(className, "#32770") == 0 && !CWnd::FromHandlePermanent(hWnd) &&
           GetDlgItem(hWnd, IDOK) != nullptr;
}

MessageBoxRecord Describe(HWND box) {
    MessageBoxRecord record{GetWindow(box, GW_OWNER), {}, TextOf(box), MB_OK};
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = "";
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Static") != 0 || !IsWindowVisible(child))
            continue;
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            if (SendMessageA(child, STM_GETICON, 0, 0))
                record.type |= MB_ICONERROR;
        } else if (record.text.empty()) {
            record.text = TextOf(child);
        }
    }
    return record;
}

LRESULT CALLBACK WatchActivation(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (AfxGetTestHooks().messageBox && IsMessageBox(box) && seen.insert(box).second) {
            AfxCallFromLoop([box] {
                if (IsWindow(box))
                    if (const auto hook = AfxGetTestHooks().messageBox) // a copy: see seams.h
                        hook(Describe(box));
                if (IsWindow(box))
                    PostMessageA(box, WM_COMMAND, IDOK, 0);
                seen.erase(box);
            });
        }
    }
    return CallNextHookEx(watchHook, nCode, wParam, lParam);
}
} // namespace

void AfxWatchMessageBoxes() {
    if (!watchHook)
        watchHook = SetWindowsHookExA(WH_CBT, &WatchActivation, nullptr, GetCurrentThreadId());
}
