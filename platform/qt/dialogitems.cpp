#include "platform/qt/dialogitems.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <cstring>

#include "platform/dialogmanager.h"
#include "platform/icon.h"
#include "platform/qt/qtwindow.h"

namespace {
constexpr int kIconSize = 32;

constexpr char kRoleProperty[] = "afxAccessibleRole";

QAccessibleInterface* InterfaceWithRole(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    const QVariant role = widget ? widget->property(kRoleProperty) : QVariant();
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

QWidget* CreateIcon(const DLGITEMTEMPLATE& item, QWidget* dialog) {
    auto* label = new QLabel(dialog);
    // "#128" names icon 128.
    const UINT id = item.pszText && item.pszText[0] == '#' ? UINT(std::atoi(item.pszText + 1)) : 0;
    label->setPixmap(AfxIconOf(LoadIconA(nullptr, MAKEINTRESOURCEA(id))).pixmap(kIconSize));
    return label;
}

QWidget* CreateWidget(const DLGITEMTEMPLATE& item, DlgItemRole role, QWidget* dialog) {
    const QString text = QString::fromUtf8(item.pszText ? item.pszText : "");
    switch (role) {
    case DlgItemRole::Edit:
        return new PendingEdit(dialog);
    case DlgItemRole::PushButton: {
        auto* button = new QPushButton(text, dialog);
        button->setAutoDefault(false);
        button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        button->setShortcut(QKeySequence());
        return button;
    }
    case DlgItemRole::CheckBox: {
        auto* check = new QCheckBox(text, dialog);
        check->setShortcut(QKeySequence());
        return check;
    }
    case DlgItemRole::Label: {
        auto* label = new QLabel(text, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    }
    case DlgItemRole::Other:
        break;
    }
    if (AfxIsIconItem(item))
        return CreateIcon(item, dialog);
    auto* line = new QFrame(dialog);
    line->setFrameShape((item.style & SS_TYPEMASK) == SS_ETCHEDVERT ? QFrame::VLine
                                                                    : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // A screen reader that met Qt's default for a frame would announce a "border".
    AfxSetAccessibleRole(line, QAccessible::Separator);
    return line;
}
} // namespace

void AfxSetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(InterfaceWithRole);
        return true;
    }();
    (void)installed;
    widget->setProperty(kRoleProperty, int(role));
}

bool AfxIsIconItem(const DLGITEMTEMPLATE& item) {
    return std::strcmp(item.pszClass, "STATIC") == 0 && (item.style & SS_TYPEMASK) == SS_ICON;
}

namespace {
// What every item's widget takes from the template, and its registration as a window.
void SetUpItem(const DLGITEMTEMPLATE& item, DlgItemRole role, QWidget* widget) {
    widget->setFocusPolicy(
        role == DlgItemRole::Label || role == DlgItemRole::Other ? Qt::NoFocus : Qt::StrongFocus);
    widget->setProperty("afxControlId", item.id);
    widget->setObjectName(item.id == -1 ? QString() : QStringLiteral("item%1").arg(item.id));
    // Children show with their window; asking to show one now would size it before its time.
    if (!(item.style & WS_VISIBLE))
        widget->hide();
    widget->setEnabled(!(item.style & WS_DISABLED));
    AfxRegisterWindow(widget);
}
} // namespace

QWidget* AfxCreateDialogItem(const DLGITEMTEMPLATE& item, QWidget* dialog) {
    const DlgItemRole role = AfxItemRole(item);
    QWidget* widget = CreateWidget(item, role, dialog);
    SetUpItem(item, role, widget);
    return widget;
}

QWidget* AfxCompleteEdit(const DLGITEMTEMPLATE& item, PendingEdit* pending) {
    auto* edit = new QLineEdit(pending->text, pending->parentWidget());
    edit->setCursorPosition(0); // a field shows the start of its text, as an edit control does
    edit->setReadOnly(item.style & ES_READONLY);
    edit->setFrame(item.style & WS_BORDER);
    SetUpItem(item, DlgItemRole::Edit, edit);
    edit->stackUnder(pending); // the template's order, which is also the children's order
    AfxReplaceWindow(pending, edit);
    // The focus the dialog gave the field while it initialised.
    if (edit->window()->focusWidget() == pending)
        edit->setFocus();
    delete pending;
    return edit;
}
