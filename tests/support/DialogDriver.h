// Working a dialog from a test as a user would: run it modally, act while it is shown, press
// keys on whatever has the focus.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>

#include "platform/dialog.h"

namespace testing_support {

// The result DoModal gives when the actions left the dialog open (the helper then ends it).
constexpr INT_PTR kLeftOpen = 4242;

// Runs dlg.DoModal(); once the window is shown and active, calls whileShown. If the dialog is still
// open afterwards it is ended with kLeftOpen, so that a test never hangs.
inline INT_PTR RunModal(CDialog& dlg, const std::function<void(CDialog&)>& whileShown) {
    AfxSetDialogShownHook([&](CDialog& shown) {
        if (&shown != &dlg)
            return;
        AfxSetDialogShownHook(nullptr);
        // Activation is the window system's answer to the show and arrives on a later turn of
        // the event loop; until then no widget has the focus and keys land nowhere.
        (void)QTest::qWaitForWindowActive(reinterpret_cast<QWidget*>(dlg.m_hWnd));
        whileShown(dlg);
        if (dlg.ContinueModal())
            dlg.EndDialog(int(kLeftOpen));
    });
    const INT_PTR nResult = dlg.DoModal();
    AfxSetDialogShownHook(nullptr);
    return nResult;
}

inline QWidget* Item(CDialog& dlg, int nID) {
    return reinterpret_cast<QWidget*>(GetDlgItem(dlg.m_hWnd, nID));
}

inline QWidget* Window(CDialog& dlg) {
    return reinterpret_cast<QWidget*>(dlg.m_hWnd);
}

// A key press and release where a user's would land: on the focused widget.
inline void Press(CDialog& dlg, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* pTarget = QApplication::focusWidget() ? QApplication::focusWidget() : Window(dlg);
    QTest::keyClick(pTarget, Qt::Key(key), mods);
}

// The identifier of the focused control, -2 when the focus is on none of the dialog's.
inline int FocusedId() {
    QWidget* pFocus = QApplication::focusWidget();
    return pFocus ? pFocus->property("afxControlId").toInt() : -2;
}

} // namespace testing_support
