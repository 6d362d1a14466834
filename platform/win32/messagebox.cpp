// The test seam of message boxes: the system's MessageBoxA is watched through a hook on the
// thread's window activations.
#include "platform/win32/winsdk.h"

#include "platform/seams.h"

#include <set>

#include "platform/win32/window.h"
#include "platform/wnd.h"

namespace {
std::function<void(const MessageBoxRecord&)> g_hook;
HHOOK g_hCbtHook = nullptr;
std::set<HWND> g_seen;

std::string TextOf(HWND hWnd) {
    std::string text(size_t(GetWindowTextLengthA(hWnd)), '\0');
    text.resize(size_t(GetWindowTextA(hWnd, text.data(), int(text.size()) + 1)));
    return text;
}

bool IsMessageBox(HWND hWnd) {
    char szClass[16] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    // The program's own dialogs have wrappers; a system dialog without one is a message box.
    return lstrcmpA(szClass, "#32770") == 0 && !CWnd::FromHandlePermanent(hWnd) &&
           GetDlgItem(hWnd, IDOK) != nullptr;
}

MessageBoxRecord Describe(HWND hBox) {
    MessageBoxRecord record{GetWindow(hBox, GW_OWNER), {}, TextOf(hBox), MB_OK};
    for (HWND hChild = GetWindow(hBox, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        char szClass[16] = "";
        GetClassNameA(hChild, szClass, sizeof szClass);
        if (lstrcmpiA(szClass, "Static") != 0 || !IsWindowVisible(hChild))
            continue;
        if ((GetWindowLongA(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            if (SendMessageA(hChild, STM_GETICON, 0, 0))
                record.type |= MB_ICONERROR;
        } else if (record.text.empty()) {
            record.text = TextOf(hChild);
        }
    }
    return record;
}

LRESULT CALLBACK WatchActivation(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HCBT_ACTIVATE) {
        HWND hBox = reinterpret_cast<HWND>(wParam);
        if (IsMessageBox(hBox) && g_seen.insert(hBox).second) {
            AfxCallFromLoop([hBox] {
                if (IsWindow(hBox))
                    if (const auto hook = g_hook) // a copy: the hook may replace itself
                        hook(Describe(hBox));
                if (IsWindow(hBox))
                    PostMessageA(hBox, WM_COMMAND, IDOK, 0);
                g_seen.erase(hBox);
            });
        }
    }
    return CallNextHookEx(g_hCbtHook, nCode, wParam, lParam);
}
} // namespace

void AfxSetMessageBoxHook(std::function<void(const MessageBoxRecord&)> hook) {
    g_hook = std::move(hook);
    if (g_hook && !g_hCbtHook)
        g_hCbtHook = SetWindowsHookExA(WH_CBT, &WatchActivation, nullptr, GetCurrentThreadId());
    else if (!g_hook && g_hCbtHook) {
        UnhookWindowsHookEx(g_hCbtHook);
        g_hCbtHook = nullptr;
    }
}
