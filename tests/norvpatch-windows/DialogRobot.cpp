#include "tests/norvpatch-windows/DialogRobot.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>

namespace norvpatch_windows_test {

namespace {
constexpr ULONGLONG kStepMs = 5000; // how long one step may take to happen
Robot* g_robot = nullptr;           // one at a time
} // namespace

Robot::Robot(std::vector<Step> steps)
    : m_steps(std::move(steps)), m_deadline(GetTickCount64() + kStepMs),
      m_timer(SetTimer(nullptr, 0, 20, &Robot::Tick)) {
    g_robot = this;
}

Robot::~Robot() {
    KillTimer(nullptr, m_timer);
    g_robot = nullptr;
    if (!m_failed && !Finished())
        ADD_FAILURE() << "the call returned before the step \"" << m_steps[m_next].what << "\"";
}

void CALLBACK Robot::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_robot)
        g_robot->Advance();
}

void Robot::Advance() {
    if (m_failed || Finished()) {
        // The call should have returned by now; if it has not, nothing else will end it.
        if (GetTickCount64() > m_deadline) {
            if (!m_failed)
                ADD_FAILURE() << "the call did not return after the last step";
            m_failed = true;
            for (HWND w : ShownWindows())
                PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            m_deadline = GetTickCount64() + 500;
        }
        return;
    }
    const ULONGLONG now = GetTickCount64();
    // One step per tick: what it posted is handled before the next one looks.
    if (m_steps[m_next].done()) {
        ++m_next;
        m_deadline = now + kStepMs;
    } else if (now > m_deadline) {
        ADD_FAILURE() << "did not happen within " << kStepMs / 1000
                      << " s: " << m_steps[m_next].what;
        m_failed = true;
        m_deadline = now;
    }
}

namespace {
BOOL CALLBACK Collect(HWND w, LPARAM found) {
    if (IsWindowVisible(w))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(w);
    return TRUE;
}
} // namespace

std::vector<HWND> ShownWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND FindShown(const std::wstring& title) {
    for (HWND w : ShownWindows()) {
        wchar_t text[256] = {};
        GetWindowTextW(w, text, 256);
        if (title == text)
            return w;
    }
    return nullptr;
}

std::string TextOf(HWND window) {
    const int n = GetWindowTextLengthW(window);
    std::wstring wide(std::size_t(n) + 1, L'\0');
    wide.resize(std::size_t(GetWindowTextW(window, wide.data(), n + 1)));
    return Utf8(wide);
}

std::string Utf8(const std::wstring& wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string text(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), bytes, nullptr,
                        nullptr);
    return text;
}

std::string ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? TextOf(item) : "<no control " + std::to_string(id) + ">";
}

int FocusedId() {
    HWND focus = GetFocus();
    return focus ? GetDlgCtrlID(focus) : -2;
}

void PostKey(UINT vk, bool alt) {
    HWND target = GetFocus();
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    const LPARAM down = LPARAM(1 | (scan << 16) | (alt ? (1u << 29) : 0));
    const LPARAM up = LPARAM(down | (1u << 30) | (1u << 31));
    // The loop's TranslateMessage makes the character (a mnemonic's WM_SYSCHAR) of the press.
    PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, up);
}

void PostText(const std::string& text) {
    HWND target = GetFocus();
    for (char c : text)
        PostMessageW(target, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
}

void Click(HWND dialog, int id) {
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

TempFolder::TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int serial = 0;
    m_path = std::string(base) + "norvpatch-ui-test-" + std::to_string(GetCurrentProcessId()) +
             "-" + std::to_string(++serial);
    CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((m_path + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA(File(found.cFileName).c_str());
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(m_path.c_str());
}

void WriteBitmap(const std::string& path, int width, int height) {
    const int row = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = DWORD(row * height);
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::vector<std::uint8_t> pixels(info.biSizeImage);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[std::size_t(y * row + x * 3)];
            p[0] = std::uint8_t(160 + 95 * y / height); // blue rises towards the top
            p[1] = std::uint8_t(90 + 120 * x / width);
            p[2] = std::uint8_t(40);
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
}

OwnerWindow::OwnerWindow(bool shown) {
    static const ATOM windowClass = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        c.lpszClassName = L"NorvPatchTestOwner";
        return RegisterClassW(&c);
    }();
    m_hwnd = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(std::uintptr_t(windowClass)),
                             L"Test owner", WS_OVERLAPPEDWINDOW, 100, 100, 640, 480, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (shown) {
        ShowWindow(m_hwnd, SW_SHOW);
        SetForegroundWindow(m_hwnd);
        UpdateWindow(m_hwnd);
    }
}

OwnerWindow::~OwnerWindow() {
    DestroyWindow(m_hwnd);
}

} // namespace norvpatch_windows_test
