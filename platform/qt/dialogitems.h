// Inside the platform layer only: the Qt widget each item of a dialog template becomes.
#pragma once

#include <QAccessible>
#include <QWidget>

#include "platform/resources.h"

// What assistive technology announces widget as, where Qt's own choice for its class would
// mislead: an etched line is a separator, a dialog's window a dialog.
void AfxSetAccessibleRole(QWidget* widget, QAccessible::Role role);

// A static control that shows an icon resource (SS_ICON); it takes the size of its icon.
bool AfxIsIconItem(const DLGITEMTEMPLATE& item);

// An edit control whose window has not been shown yet: the text it holds, and nothing to draw
// it with. A Qt line edit lays its text out as it is made, and the first layout in a process
// loads the font, which costs more than the rest of the window; a dialog that ends unseen (the
// unattended run's) never needs one. AfxCompleteEdit puts the line edit in its place.
class PendingEdit : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QString text;
};

// Creates the widget of item as a child of dialog: a pending edit, a push button, a check box,
// a label, an icon or an etched line. The widget is registered as a window, carries the item's
// identifier in its "afxControlId" property, and is shown, enabled and focusable as the item's
// style says. Its keys and clicks are the dialog's to wire: push buttons and check boxes have
// no shortcuts and push buttons are never Qt's default buttons, since the dialog manager decides
// what Enter and the mnemonics do.
QWidget* AfxCreateDialogItem(const DLGITEMTEMPLATE& item, QWidget* dialog);

// Replaces pending, the widget of the edit item, with a line edit holding its text; the line
// edit takes over pending's handle, wrapper, focus and place among the dialog's children, and
// pending is destroyed.
QWidget* AfxCompleteEdit(const DLGITEMTEMPLATE& item, PendingEdit* pending);
