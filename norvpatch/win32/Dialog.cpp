#include "norvpatch/win32/Dialog.h"

#include <algorithm>
#include <commctrl.h>
#include <vector>

namespace norvpatch::win32 {

namespace {

// The library's dialogs that are open, oldest first: all on the one UI thread.
std::vector<HWND>& OpenDialogs() {
    static std::vector<HWND> open;
    return open;
}

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// The progress bar, the port's arrows and the tool tips are common controls, registered once per
// process.
void RegisterCommonControls() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls,
                                      ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
}

} // namespace

Dialog::~Dialog() {
    if (m_modeless)
        Destroy();
}

void Dialog::Destroy() {
    if (!m_hwnd)
        return;
    HWND hwnd = m_hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    std::vector<HWND>& open = OpenDialogs();
    open.erase(std::remove(open.begin(), open.end(), hwnd), open.end());
    m_hwnd = nullptr;
    DestroyWindow(hwnd);
}

INT_PTR Dialog::RunModal(HWND owner) {
    RegisterCommonControls();
    const DialogTemplate form = Template();
    return DialogBoxIndirectParamW(ThisModule(), form.Get(), owner, &Dialog::Procedure,
                                   reinterpret_cast<LPARAM>(this));
}

HWND Dialog::Create(HWND owner) {
    RegisterCommonControls();
    m_modeless = true;
    const DialogTemplate form = Template();
    return CreateDialogIndirectParamW(ThisModule(), form.Get(), owner, &Dialog::Procedure,
                                      reinterpret_cast<LPARAM>(this));
}

HWND Dialog::Front(HWND fallback) {
    const std::vector<HWND>& open = OpenDialogs();
    for (auto w = open.rbegin(); w != open.rend(); ++w)
        if (IsWindowVisible(*w))
            return *w;
    return fallback;
}

bool Dialog::Message(UINT, WPARAM, LPARAM, INT_PTR&) {
    return false;
}

INT_PTR CALLBACK Dialog::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        self->m_hwnd = hwnd;
        OpenDialogs().push_back(hwnd);
        return self->Init() ? TRUE : FALSE;
    }
    auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self)
        return FALSE;
    if (message == WM_NCDESTROY) {
        std::vector<HWND>& open = OpenDialogs();
        open.erase(std::remove(open.begin(), open.end(), hwnd), open.end());
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->m_hwnd = nullptr;
        return FALSE;
    }
    if (message == WM_COMMAND) {
        self->Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return TRUE;
    }
    INT_PTR result = 0;
    if (!self->Message(message, wParam, lParam, result))
        return FALSE;
    // Messages whose answer is their return value, not DWLP_MSGRESULT.
    switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return result;
    default:
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}

} // namespace norvpatch::win32
