// Inside the platform layer only: the Qt window of a dialog, built from its template, with the
// dialog manager's keyboard handling and the dialog's own system menu.
#pragma once

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/resources.h"

class CDialog;

// The dialog's base units in pixels: the average width of the template font's letters and its
// height. A horizontal dialog unit is a quarter of cx, a vertical one an eighth of cy.
struct DialogBaseUnits {
    int cx;
    int cy;
};
QFont AfxDialogFont(const DLGTEMPLATE& dlgTemplate);
DialogBaseUnits AfxDialogBaseUnits(const QFont& font);
QRect AfxMapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);

class DialogWindow;
// The dialog window hWnd stands for; null when it is none or no longer exists.
DialogWindow* AfxDialogWindowOf(HWND hWnd);

class DialogWindow : public QWidget {
    Q_OBJECT
public:
    DialogWindow(CDialog& dialog, const DLGTEMPLATE& dlgTemplate, QWidget* owner);

    // The control with that identifier, or null.
    QWidget* Item(int id) const;

    // The system menu: the commands the template allows (AfxSystemMenuItems) and whatever was
    // appended; null without WS_SYSMENU.
    QMenu* SystemMenu();
    void OpenSystemMenu(const QPoint& globalPos);
    // The painter of the paint now running, or null outside painting.
    QPainter* ActivePainter() const { return activePainter_; }

    // Completes the controls and places the window and them in pixels. Loading and measuring
    // the font is the costliest step of a start, so it waits until the window is about to be
    // shown: a dialog that ends unseen, as the unattended run's does, never pays for it.
    void ApplyLayout();
    void CentreWindow(); // lays the window out first
    void ShowFirstTime(bool focusFirstTabStop);

    // The system menu's Move: from now on the arrow keys move the window, Enter leaves it where
    // it is and Esc takes it back to where it was.
    void BeginKeyboardMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class KeyCommand { TabStop, Enter, Cancel, Close, SystemMenu, Help, Mnemonic };
    std::optional<KeyCommand> CommandOf(const QKeyEvent& event) const;
    void Perform(KeyCommand command, const QKeyEvent& event);
    bool HandleMoveKey(const QKeyEvent& event);
    int FocusIndex() const;
    void FocusItem(int index, Qt::FocusReason reason);
    void SendCommand(int id);
    // Puts line edits in the place of the pending edits, then lets the labels' mnemonics and
    // Qt's focus chain point at the finished controls, and names each for assistive technology.
    void CompleteControls();

    CDialog& dialog_;
    const DLGTEMPLATE& template_;
    std::vector<QPointer<QWidget>> items_; // in template order
    QMenu* systemMenu_ = nullptr;
    QPainter* activePainter_ = nullptr;
    bool laidOut_ = false;
    std::optional<QPoint> moveStart_; // while the window is being moved with the keyboard
};
