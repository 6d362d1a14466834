#include "platform/win32/window.h"

#include <deque>

namespace {
std::deque<std::function<void()>>& Pending() {
    static std::deque<std::function<void()>> pending;
    return pending;
}

// A thread timer's WM_TIMER is dispatched by whichever loop is running, and only once nothing
// else is queued.
void CALLBACK RunPending(HWND, UINT, UINT_PTR idEvent, DWORD) {
    KillTimer(nullptr, idEvent);
    if (Pending().empty())
        return;
    std::function<void()> action = std::move(Pending().front());
    Pending().pop_front();
    action();
}
} // namespace

void AfxCallFromLoop(std::function<void()> action) {
    Pending().push_back(std::move(action));
    SetTimer(nullptr, 0, 0, &RunPending);
}
