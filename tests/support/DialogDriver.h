// Working a dialog from a test as a user would: run it modally, act while it is shown, press
// keys on whatever has the focus.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/seams.h"

namespace testing_support {

// The result DoModal gives when the actions left the dialog open (the helper then ends it).
constexpr INT_PTR kLeftOpen = 4242;

// Works the next dialog that DoModal shows (the About box a command opens, say): once it is
// active, calls act; if the dialog is still open afterwards it is ended with kLeftOpen.
inline void OnNextDialog(std::function<void(CDialog&)> act) {
    AfxSetDialogShownHook([act = std::move(act)](CDialog& shown) {
        AfxSetDialogShownHook(nullptr);
        // Activation, and with it the keyboard focus, arrives through the event loop.
        if (!QTest::qWaitForWindowActive(reinterpret_cast<QWidget*>(shown.m_hWnd), 5000))
            ADD_FAILURE() << "the dialog never became active";
        act(shown);
        if (shown.ContinueModal())
            shown.EndDialog(int(kLeftOpen));
    });
}

// Runs dlg.DoModal(), working it with whileShown as OnNextDialog does.
inline INT_PTR RunModal(CDialog& dlg, std::function<void(CDialog&)> whileShown) {
    OnNextDialog(std::move(whileShown));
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
    QWidget* pTarget = Window(dlg)->focusWidget() ? Window(dlg)->focusWidget() : Window(dlg);
    QTest::keyClick(pTarget, Qt::Key(key), mods);
}

// The identifier of the focused control, -2 when the focus is on none of the dialog's.
inline int FocusedId() {
    QWidget* pFocus = QApplication::focusWidget();
    return pFocus ? pFocus->property("afxControlId").toInt() : -2;
}

} // namespace testing_support
