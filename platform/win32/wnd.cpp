// Wrappers on real windows: a wrapper subclasses its window, so that every message the window
// gets passes through the wrapper's message map first and then, unhandled, to the window's own
// procedure.
#include "platform/win32/winsdk.h"

#include "platform/wnd.h"

#include <unordered_map>

#include "platform/win32/window.h"

namespace {
struct Attachment {
    CWnd* wnd;
    WNDPROC superProc; // the window's own procedure
};
std::unordered_map<HWND, Attachment>& Attachments() {
    static std::unordered_map<HWND, Attachment> attachments;
    return attachments;
}

void Detach(HWND hWnd) {
    const auto it = Attachments().find(hWnd);
    if (it == Attachments().end())
        return;
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.superProc));
    it->second.wnd->m_hWnd = nullptr;
    Attachments().erase(it);
}
} // namespace

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    const auto it = Attachments().find(hWnd);
    if (it == Attachments().end())
        return DefWindowProcA(hWnd, nMessage, wParam, lParam);
    CWnd* wnd = it->second.wnd;
    const LRESULT result = wnd->WindowProc(nMessage, wParam, lParam);
    if (nMessage == WM_NCDESTROY)
        Detach(hWnd); // the wrapper lets go of the destroyed window
    return result;
}

LRESULT AfxCallSuper(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    const auto it = Attachments().find(hWnd);
    if (it == Attachments().end())
        return IsWindow(hWnd) ? DefWindowProcA(hWnd, nMessage, wParam, lParam) : 0;
    return CallWindowProcA(it->second.superProc, hWnd, nMessage, wParam, lParam);
}

CWnd::~CWnd() {
    if (m_hWnd)
        Detach(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (m_hWnd || !IsWindow(hWnd) || Attachments().count(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    const auto superProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    Attachments()[hWnd] = {this, superProc};
    return TRUE;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    const auto it = Attachments().find(hWnd);
    return it == Attachments().end() ? nullptr : it->second.wnd;
}

LRESULT CWnd::DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    return AfxCallSuper(m_hWnd, nMessage, wParam, lParam);
}
