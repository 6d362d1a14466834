// Inside the platform layer only: the Qt widget each item of a dialog template becomes.
#pragma once

#include <QWidget>

#include "platform/resources.h"

// A static control that shows an icon resource (SS_ICON); it takes the size of its icon.
bool AfxIsIconItem(const DLGITEMTEMPLATE& item);

// Creates the widget of item as a child of dialog: a line edit, a push button, a check box, a
// label, an icon or an etched line. The widget is registered as a window, carries the item's
// identifier in its "afxControlId" property, and is shown, enabled and focusable as the item's
// style says. Its keys and clicks are the dialog's to wire: push buttons and check boxes have
// no shortcuts and push buttons are never Qt's default buttons, since the dialog manager decides
// what Enter and the mnemonics do.
QWidget* AfxCreateDialogItem(const DLGITEMTEMPLATE& item, QWidget* dialog);
