#include "platform/wnd.h"

#include <string>

void CWnd::GetWindowText(CString& rString) const {
    // The length is asked first so that a text of any length arrives whole.
    std::string text(size_t(::GetWindowTextLengthA(m_hWnd)), '\0');
    text.resize(size_t(::GetWindowTextA(m_hWnd, text.data(), int(text.size()) + 1)));
    rString = CString(std::move(text));
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}

LRESULT CWnd::SendMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, nMessage, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    const CurrentMessage saved = m_current;
    m_current = {nMessage, wParam, lParam};
    LRESULT lResult = 0;
    if (!OnMsg(nMessage, wParam, lParam, &lResult))
        lResult = DefWindowProc(nMessage, wParam, lParam);
    m_current = saved;
    return lResult;
}

LRESULT CWnd::Default() {
    return DefWindowProc(m_current.nMessage, m_current.wParam, m_current.lParam);
}
