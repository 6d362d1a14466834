#include "norvpatch/win32/DialogParts.h"

#include <algorithm>
#include <vector>

#include "norvpatch/Log.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch::win32 {

Bitmap::Bitmap(const std::string& file) {
    if (file.empty())
        return;
    m_bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, Wide(file).c_str(), IMAGE_BITMAP, 0, 0,
                                               LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!m_bitmap) {
        Log("image " + Quoted(file) + " does not load; none shown");
        return;
    }
    BITMAP info{};
    GetObjectW(m_bitmap, sizeof info, &info);
    m_size = {info.bmWidth, info.bmHeight};
}

Bitmap::~Bitmap() {
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

namespace {

// The dialog's own controls (not their parts, such as a list's scroll bars).
std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> children;
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        children.push_back(w);
    return children;
}

RECT ChildRect(HWND dialog, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void MoveChild(HWND child, int x, int y) {
    SetWindowPos(child, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

RECT ItemRect(HWND dialog, int id) {
    return ChildRect(dialog, GetDlgItem(dialog, id));
}

int DluX(HWND dialog, int units) {
    RECT r{0, 0, units, 0};
    MapDialogRect(dialog, &r);
    return r.right;
}

int DluY(HWND dialog, int units) {
    RECT r{0, 0, 0, units};
    MapDialogRect(dialog, &r);
    return r.bottom;
}

void GrowClient(HWND dialog, int dx, int dy) {
    RECT r{};
    GetWindowRect(dialog, &r);
    SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OpenRow(HWND dialog, int top, int dy) {
    if (dy == 0)
        return;
    for (HWND child : Children(dialog)) {
        const RECT r = ChildRect(dialog, child);
        if (r.top >= top)
            MoveChild(child, r.left, r.top + dy);
    }
    GrowClient(dialog, 0, dy);
}

void SetItemHeight(HWND dialog, int id, int height) {
    HWND item = GetDlgItem(dialog, id);
    const RECT r = ChildRect(dialog, item);
    SetWindowPos(item, nullptr, 0, 0, r.right - r.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    OpenRow(dialog, r.bottom, height - (r.bottom - r.top));
}

void PlaceImage(HWND dialog, int imageId, const Bitmap& bitmap, int buttonsTop) {
    HWND image = GetDlgItem(dialog, imageId);
    if (!bitmap.Handle()) {
        ShowWindow(image, SW_HIDE);
        return;
    }
    SendMessageW(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.Handle()));
    const SIZE size = bitmap.Size();
    const int left = DluX(dialog, 7), top = DluY(dialog, 7);
    SetWindowPos(image, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    const int dx = size.cx + left;
    for (HWND child : Children(dialog))
        if (child != image) {
            const RECT r = ChildRect(dialog, child);
            MoveChild(child, r.left + dx, r.top);
        }
    GrowClient(dialog, dx, 0);
    RECT client{};
    GetClientRect(dialog, &client);
    const int needed = top + size.cy + top;
    if (needed > client.bottom)
        OpenRow(dialog, buttonsTop, needed - client.bottom);
}

void CallHelp(NR_HelpCallback help) {
    if (!help)
        return;
    Log("help callback called");
    help();
}

void CenterOver(HWND dialog, HWND over) {
    RECT box{};
    GetWindowRect(dialog, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    HMONITOR monitor = over && IsWindowVisible(over)
                           ? MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST)
                           : MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    GetMonitorInfoW(monitor, &screen);
    const RECT work = screen.rcWork;
    RECT around = work;
    if (over && IsWindowVisible(over))
        GetWindowRect(over, &around);
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    x = std::clamp(LONG(x), work.left, std::max(work.left, work.right - width));
    y = std::clamp(LONG(y), work.top, std::max(work.top, work.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
    return size.cx;
}

} // namespace

int WrappedHeight(HWND control, const std::wstring& text, int width) {
    ControlDc dc(control);
    RECT r{0, 0, width, 0};
    DrawTextW(dc.Get(), text.c_str(), int(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    return r.bottom;
}

std::wstring ElideMiddle(HDC dc, const std::wstring& text, int width) {
    if (TextWidth(dc, text) <= width)
        return text;
    const std::wstring dots = L"\u2026";
    auto keep = [&](std::size_t n) {
        return text.substr(0, n - n / 2) + dots + text.substr(text.size() - n / 2);
    };
    // The most characters kept around the dots that still fit.
    std::size_t low = 0, high = text.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (TextWidth(dc, keep(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return keep(low);
}

std::wstring FitReasonLine(HDC dc, const std::wstring& line, int width) {
    std::wstring out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t blank = line.find(L' ', at);
        const std::wstring word = line.substr(at, blank == std::wstring::npos ? blank : blank - at);
        out += ElideMiddle(dc, word, width);
        if (blank == std::wstring::npos)
            return out;
        out += L' ';
        at = blank + 1;
    }
}

std::string WindowText(HWND window) {
    const int n = GetWindowTextLengthW(window);
    std::wstring text(std::size_t(n) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), n + 1)));
    return Narrow(text);
}

} // namespace norvpatch::win32
