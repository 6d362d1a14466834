// CWnd and the control wrappers. A wrapper stands for one window once it is attached to it; the
// program works on the form only through these operations: read a field's whole text, replace
// it, ask a check box's state, set it, and give the window's handle.
#pragma once

#include "platform/cmdtarget.h"
#include "platform/cstring.h"
#include "platform/wintypes.h"

#ifndef _WIN32 // on Windows: the system's own
// Sends a message to a window and returns its result. A window with an attached wrapper gets it
// through the wrapper's WindowProc (its message map first); any other window through its own
// built-in behaviour. A null or destroyed window gives 0.
LRESULT SendMessageA(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

// The window's text as UTF-8. GetWindowTextA copies at most nMaxCount-1 bytes and a terminator
// and returns the number of bytes copied.
int GetWindowTextLengthA(HWND hWnd);
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
#endif

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    void GetWindowText(CString& rString) const;
    void SetWindowText(LPCSTR lpszString);
    LRESULT SendMessage(UINT nMessage, WPARAM wParam = 0, LPARAM lParam = 0);

    // Attaches this wrapper to an existing window; from then on the window's messages pass
    // through WindowProc. Fails when the wrapper is already attached or the window has one.
    BOOL SubclassWindow(HWND hWnd);
    // The wrapper attached to a window, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    virtual LRESULT WindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

protected:
    // The default processing of the message now being handled, for a handler that passes a
    // message on (OnSysCommand with commands it does not know).
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam);

private:
    struct CurrentMessage {
        UINT nMessage;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMessage m_current{};

    friend void AfxDetachWindow(HWND hWnd);
};

class CEdit : public CWnd {};
class CStatic : public CWnd {};

class CButton : public CWnd {
public:
    int GetCheck() const { return int(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheck(int nCheck) { ::SendMessageA(m_hWnd, BM_SETCHECK, WPARAM(nCheck), 0); }
};
