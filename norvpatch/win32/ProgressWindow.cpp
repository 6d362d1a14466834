#include "norvpatch/win32/ProgressWindow.h"

#include <algorithm>
#include <commctrl.h>

#include "norvpatch/win32/DialogIds.h"
#include "norvpatch/win32/DialogParts.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch::win32 {

namespace {
constexpr UINT_PTR kBusyTimer = 1;
constexpr UINT kBusyStepMs = 40;
constexpr unsigned kBusySteps = 50; // from one end to the other
} // namespace

ProgressWindow::ProgressWindow(HWND parent, const std::string& title, bool cancellable,
                               bool attended)
    : WaitWindow(parent, title, cancellable, attended, "") {}

DialogTemplate ProgressWindow::Template() {
    DialogTemplate t(Title(), Style(), 360, 56);
    using C = DialogTemplate::Class;
    t.Add(C::Static, WORD(ids::Status), L"",
          SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY | WS_VISIBLE, 7, 7, 346, 8);
    // The busy strip is drawn here rather than by a marquee progress bar, which only the common
    // controls of version 6 have, and a caller without their manifest would show standing still.
    t.Add(C::Static, WORD(ids::Busy), L"", SS_OWNERDRAW | WS_VISIBLE, 7, 19, 346, 10);
    // Cancel, when there is one, first in the Tab order: the button the window is for.
    if (Cancellable())
        t.Add(C::Button, WORD(IDCANCEL), L"Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 303,
              35, 50, 14);
    t.Add(C::Button, WORD(ids::RunningProxy), L"&Proxy...", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
          7, 35, 50, 14);
    return t;
}

void ProgressWindow::Build() {
    SetTimer(Handle(), kBusyTimer, kBusyStepMs, nullptr);
    // The whole status in a tool tip, as the shortened line leaves part of the URL out. The
    // tool tip window is owned by this one and goes with it.
    m_tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(),
                            nullptr, nullptr, nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE; // the size the common controls before version 6 know
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(Item(ids::Status));
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(m_tip, TTM_SETMAXTIPWIDTH, 0, 600);
    ShowStatus();
}

void ProgressWindow::SetStatus(const std::string& before, const std::string& url,
                               const std::string& after) {
    m_before = Wide(before);
    m_url = Wide(url);
    m_after = Wide(after);
    ShowStatus();
}

void ProgressWindow::ShowStatus() {
    HWND label = Handle() ? Item(ids::Status) : nullptr;
    if (!label)
        return;
    RECT client{};
    GetClientRect(label, &client);
    ControlDc dc(label);
    SIZE outside{};
    const std::wstring ends = m_before + m_after;
    GetTextExtentPoint32W(dc.Get(), ends.data(), int(ends.size()), &outside);
    const int room = std::max(0, int(client.right - outside.cx));
    const std::wstring text = m_before + ElideMiddle(dc.Get(), m_url, room) + m_after;
    SetWindowTextW(label, text.c_str());
    if (m_tip) {
        m_whole = m_before + m_url + m_after;
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(label);
        tool.lpszText = m_whole.data();
        SendMessageW(m_tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void ProgressWindow::DrawBusy(const DRAWITEMSTRUCT& item) const {
    RECT r = item.rcItem;
    DrawEdge(item.hDC, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    // A block a quarter of the strip wide goes to one end and back.
    const int width = r.right - r.left, block = width / 4;
    const int step = int(m_phase % (2 * kBusySteps));
    const int at = step < int(kBusySteps) ? step : int(2 * kBusySteps) - step;
    RECT moving = r;
    moving.left = r.left + (width - block) * at / int(kBusySteps);
    moving.right = moving.left + block;
    FillRect(item.hDC, &moving, GetSysColorBrush(COLOR_HIGHLIGHT));
}

bool ProgressWindow::Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    if (message == WM_TIMER && wParam == kBusyTimer) {
        ++m_phase;
        InvalidateRect(Item(ids::Busy), nullptr, FALSE);
        return true;
    }
    if (message == WM_DRAWITEM && wParam == WPARAM(ids::Busy)) {
        DrawBusy(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        result = TRUE;
        return true;
    }
    return false;
}

} // namespace norvpatch::win32
