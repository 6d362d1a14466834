// Inside the platform layer only: the Qt window of a dialog, built from its template, and the
// dialog manager's keyboard handling on it.
#pragma once

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QWidget>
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
    DialogWindow(CDialog& dialog, const DLGTEMPLATE& dlgTemplate, QWidget* pOwner);

    // The control with that identifier, or null.
    QWidget* Item(int nID) const;

    // The system menu: "Close" and whatever was appended; null without WS_SYSMENU.
    QMenu* SystemMenu();
    void OpenSystemMenu(const QPoint& globalPos);
    // The painter of the paint now running, or null outside painting.
    QPainter* ActivePainter() const { return m_pActivePainter; }

    // Places the window and its controls in pixels. Measuring the font is the costliest step
    // of a start, so it waits until the window is about to be shown: a dialog that ends
    // unseen, as the unattended run's does, never pays for it.
    void ApplyLayout();
    void CentreWindow(); // lays the window out first
    void ShowFirstTime(bool bFocusFirstTabStop);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    QWidget* CreateItem(const DLGITEMTEMPLATE& item);
    bool HandleKey(QKeyEvent* pEvent);
    bool WantsKey(QKeyEvent* pEvent) const;
    int FocusIndex() const;
    void FocusItem(int nIndex, Qt::FocusReason reason);
    void SendCommand(int nID);

    CDialog& m_dialog;
    const DLGTEMPLATE& m_template;
    std::vector<QPointer<QWidget>> m_items; // in template order
    QMenu* m_pSystemMenu = nullptr;
    QPainter* m_pActivePainter = nullptr;
    bool m_bLaidOut = false;
};
