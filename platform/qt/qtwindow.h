// Inside the platform layer only: how handles, wrappers and Qt widgets meet.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "platform/wintypes.h"

class CWnd;

inline QWidget* AfxWidget(HWND hWnd) {
    return reinterpret_cast<QWidget*>(hWnd);
}
inline HWND AfxHandle(QWidget* widget) {
    return reinterpret_cast<HWND>(widget);
}

// Every window the platform creates is registered, so that a handle can be checked before use:
// a message to a destroyed window is dropped, as the window system drops it.
void AfxRegisterWindow(QWidget* widget);
bool AfxIsWindow(HWND hWnd);

// Hands from's wrapper, if it has one, over to to, which from then on stands for the same
// window; from is left to be destroyed.
void AfxReplaceWindow(QWidget* from, QWidget* to);

// The built-in behaviour of a window, for messages its wrapper does not handle.
LRESULT AfxBuiltinWindowProc(QWidget* widget, UINT nMessage, WPARAM wParam, LPARAM lParam);

// Lets the wrapper go when its window is destroyed.
void AfxDetachWindow(HWND hWnd);

// The images of an icon handle; empty for a null handle.
QIcon AfxIconOf(HICON hIcon);

// The window that owns a modal window the program opens: parent's, else the application's
// main window's unless that is opening itself; null when there is none or it is not a window.
QWidget* AfxOwnerOf(CWnd* parent, const CWnd* opening = nullptr);

// The active window and its keyboard focus, noted before a nested modal window opens and given
// back once it has closed: Qt does not always hand them back (the owner can be left inactive
// with no focus widget). With an owner, the owner is what is given back; without one, the
// window that was active.
class ActiveWindowNote {
public:
    explicit ActiveWindowNote(QWidget* owner);
    void Restore() const;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};
