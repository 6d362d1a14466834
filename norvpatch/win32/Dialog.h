// The base of the library's Win32 dialogs: one object per dialog window, reached from the dialog
// procedure, opened modal (the dialog manager's own loop) or modeless (the caller's loop, or
// WaitWindow's). Every dialog of the library lives on the caller's UI thread; the ones open are
// kept in order, so that a new one opens over the front one.
#pragma once

#include <windows.h>

#include "norvpatch/win32/DialogTemplate.h"

namespace norvpatch::win32 {

class Dialog {
public:
    Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog();

    // Runs the dialog over owner until it ends; returns what EndDialog was given (-1 when it
    // could not be made).
    INT_PTR RunModal(HWND owner);
    // Makes the dialog as a modeless window over owner, hidden; nullptr when it could not be.
    HWND Create(HWND owner);
    HWND Handle() const { return m_hwnd; }

    // The front one of the library's open dialogs that is on screen, else fallback.
    static HWND Front(HWND fallback);

protected:
    // The template the window is made from.
    virtual DialogTemplate Template() = 0;
    // WM_INITDIALOG: returns whether the dialog manager should give the focus to the first
    // control (false when the dialog set it itself).
    virtual bool Init() { return true; }
    // Every other message; returns whether it was handled (and sets result when it has one).
    virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    // A WM_COMMAND from a control or the keyboard (IDOK for Enter, IDCANCEL for Escape and the
    // close box).
    virtual void Command(int id, int code, HWND control) = 0;

    HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }
    // Destroys a modeless dialog's window; no message reaches this object any more.
    void Destroy();

private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hwnd = nullptr;
    bool m_modeless = false;
};

} // namespace norvpatch::win32
