#include "platform/qt/dialogwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "platform/dialog.h"
#include "platform/dialogmanager.h"
#include "platform/qt/dialogitems.h"
#include "platform/qt/qtwindow.h"
#include "platform/winapp.h"

namespace {
// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    const long long product = 1LL * a * b;
    return int((product >= 0 ? product + c / 2 : product - c / 2) / c);
}

// The dialog font's size in pixels at the platform's standard 96 dots per inch, so that a
// template measures the same on every screen (Qt scales the whole window on denser ones).
constexpr int kLogicalDpi = 96;

// How far one arrow key moves the window while it is moved with the keyboard.
constexpr int kMoveStep = 8;

Qt::WindowFlags FlagsFor(const DLGTEMPLATE& t, bool owned) {
    // A window shown on the taskbar is a top-level window of its own; an owned one is a dialog
    // that stays above its owner.
    Qt::WindowFlags flags = ((t.exStyle & WS_EX_APPWINDOW) || !owned) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((t.style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (t.style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    if (!(t.style & WS_THICKFRAME))
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    return flags;
}

// The modifiers a key of the dialog manager's needs.
enum class Modifiers { NoCtrlOrAlt, None, Alt, Shift };

bool Matches(Modifiers wanted, Qt::KeyboardModifiers mods) {
    switch (wanted) {
    case Modifiers::NoCtrlOrAlt:
        return !(mods & (Qt::ControlModifier | Qt::AltModifier));
    case Modifiers::None:
        return mods == Qt::NoModifier;
    case Modifiers::Alt:
        return mods == Qt::AltModifier;
    case Modifiers::Shift:
        return mods == Qt::ShiftModifier;
    }
    return false;
}

bool IsLetterOrDigitKey(int key) {
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

char LetterOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return char('a' + (key - Qt::Key_A));
    return char('0' + (key - Qt::Key_0));
}
} // namespace

DialogWindow* AfxDialogWindowOf(HWND hWnd) {
    return AfxIsWindow(hWnd) ? qobject_cast<DialogWindow*>(AfxWidget(hWnd)) : nullptr;
}

QFont AfxDialogFont(const DLGTEMPLATE& dlgTemplate) {
    QFont font(QString::fromUtf8(dlgTemplate.pszFont));
    font.setPixelSize(MulDiv(dlgTemplate.nPointSize, kLogicalDpi, 72));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogBaseUnits AfxDialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int lettersWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(lettersWidth / 26 + 1) / 2, metrics.height()};
}

QRect AfxMapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(cx, units.cx, 4),
                 MulDiv(cy, units.cy, 8));
}

DialogWindow::DialogWindow(CDialog& dialog, const DLGTEMPLATE& dlgTemplate, QWidget* owner)
    : QWidget(owner, FlagsFor(dlgTemplate, owner != nullptr)), dialog_(dialog),
      template_(dlgTemplate) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromUtf8(dlgTemplate.pszCaption));
    setFont(AfxDialogFont(dlgTemplate));
    AfxSetAccessibleRole(this, QAccessible::Dialog); // not the plain pane of a QWidget
    AfxRegisterWindow(this);
    installEventFilter(this);

    const auto items = dlgTemplate.items;
    for (const DLGITEMTEMPLATE& item : items) {
        QWidget* widget = AfxCreateDialogItem(item, this);
        widget->installEventFilter(this);
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && item.id != -1)
            connect(button, &QAbstractButton::clicked, this,
                    [this, id = item.id] { SendCommand(id); });
        items_.emplace_back(widget);
    }
}

QWidget* DialogWindow::Item(int id) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (template_.items[i].id == id)
            return items_[i];
    return nullptr;
}

void DialogWindow::CompleteControls() {
    const auto items = template_.items;
    for (size_t i = 0; i < items.size(); ++i)
        if (auto* pending = qobject_cast<PendingEdit*>(items_[i].data())) {
            items_[i] = AfxCompleteEdit(items[i], pending);
            items_[i]->installEventFilter(this);
        }

    // A label's mnemonic is drawn underlined only when the label has a buddy; the buddy is the
    // tab stop the mnemonic leads to.
    for (size_t i = 0; i < items.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(items_[i].data());
        if (!label || AfxMnemonicOf(items[i]) == 0)
            continue;
        const int buddy = AfxNextTabStop(items, int(i), true);
        if (buddy >= 0)
            label->setBuddy(items_[size_t(buddy)]);
    }

    // What a screen reader says: the resources' own text where there is one, else the field's
    // label; buttons, check boxes and labels speak their own texts.
    for (size_t i = 0; i < items.size(); ++i) {
        const ACCESSIBLETEXT* own =
            items[i].id == -1 ? nullptr : AfxFindAccessibleText(template_.nID, items[i].id);
        const std::string name =
            own && own->pszName ? std::string(own->pszName) : AfxAccessibleNameOf(items, int(i));
        if (!name.empty())
            items_[i]->setAccessibleName(QString::fromUtf8(name));
        if (own && own->pszDescription)
            items_[i]->setAccessibleDescription(QString::fromUtf8(own->pszDescription));
    }

    // Qt's own focus chain follows the template too, for anything that walks it.
    QWidget* previous = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!AfxIsTabStop(items[i]))
            continue;
        if (previous)
            setTabOrder(previous, items_[i]);
        previous = items_[i];
    }
}

void DialogWindow::ApplyLayout() {
    if (laidOut_)
        return;
    laidOut_ = true;
    CompleteControls();
    const DialogBaseUnits units = AfxDialogBaseUnits(font());
    setFixedSize(AfxMapDialogRect(units, 0, 0, template_.cx, template_.cy).size());
    for (size_t i = 0; i < items_.size(); ++i) {
        const DLGITEMTEMPLATE& item = template_.items[i];
        QRect rect = AfxMapDialogRect(units, item.x, item.y, item.cx, item.cy);
        if (AfxIsIconItem(item))
            rect.setSize(QSize(32, 32)); // an icon control takes the size of its icon
        items_[i]->setGeometry(rect);
    }
}

void DialogWindow::CentreWindow() {
    ApplyLayout();
    QRect area;
    if (QWidget* owner = parentWidget())
        area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isNull())
        return;
    // The whole window, title bar and border included, is what is centred; the border is
    // known once the native window exists.
    create();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void DialogWindow::ShowFirstTime(bool focusFirstTabStop) {
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow(); // without a window manager nothing else makes the window active
    if (focusFirstTabStop)
        FocusItem(AfxNextTabStop(template_.items, -1, true), Qt::TabFocusReason);
}

int DialogWindow::FocusIndex() const {
    // The dialog's own focus control: while the window is being activated the application's
    // focus widget may still be another window's.
    QWidget* focus = focusWidget();
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == focus)
            return int(i);
    return -1;
}

void DialogWindow::FocusItem(int index, Qt::FocusReason reason) {
    QWidget* item = index >= 0 ? items_[size_t(index)].data() : nullptr;
    if (!item)
        return;
    item->setFocus(reason);
    // A field the dialog manager moves to has its whole text selected, ready to be typed over;
    // Qt would not do it for a window that is not active yet.
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->selectAll();
}

void DialogWindow::SendCommand(int id) {
    dialog_.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), WORD(BN_CLICKED)), LPARAM(Item(id)));
}

std::optional<DialogWindow::KeyCommand> DialogWindow::CommandOf(const QKeyEvent& event) const {
    // The keys the dialog manager takes for itself, whatever has the focus; letters and digits
    // are mnemonics besides (below). Perform says what each command does.
    struct Binding {
        int key;
        Modifiers modifiers;
        KeyCommand command;
    };
    static constexpr Binding kBindings[] = {
        {Qt::Key_Tab, Modifiers::NoCtrlOrAlt, KeyCommand::TabStop},
        {Qt::Key_Backtab, Modifiers::NoCtrlOrAlt, KeyCommand::TabStop},
        {Qt::Key_Return, Modifiers::NoCtrlOrAlt, KeyCommand::Enter},
        {Qt::Key_Enter, Modifiers::NoCtrlOrAlt, KeyCommand::Enter},
        {Qt::Key_Escape, Modifiers::NoCtrlOrAlt, KeyCommand::Cancel},
        {Qt::Key_F1, Modifiers::None, KeyCommand::Help},
        {Qt::Key_F4, Modifiers::Alt, KeyCommand::Close},
        {Qt::Key_F10, Modifiers::Shift, KeyCommand::SystemMenu},
        {Qt::Key_Space, Modifiers::Alt, KeyCommand::SystemMenu},
    };
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    for (const Binding& binding : kBindings)
        if (binding.key == key)
            return Matches(binding.modifiers, mods) ? std::optional(binding.command) : std::nullopt;

    if (!IsLetterOrDigitKey(key))
        return std::nullopt;
    if (mods == Qt::AltModifier)
        return KeyCommand::Mnemonic;
    // Buttons and check boxes take no characters, so a plain letter there is a mnemonic.
    const int focus = FocusIndex();
    if ((mods != Qt::NoModifier && mods != Qt::ShiftModifier) || focus < 0)
        return std::nullopt;
    const DlgItemRole role = AfxItemRole(template_.items[size_t(focus)]);
    if (role == DlgItemRole::PushButton || role == DlgItemRole::CheckBox)
        return KeyCommand::Mnemonic;
    return std::nullopt;
}

void DialogWindow::Perform(KeyCommand command, const QKeyEvent& event) {
    switch (command) {
    case KeyCommand::TabStop: {
        const bool forward = event.key() == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
        FocusItem(AfxNextTabStop(template_.items, FocusIndex(), forward),
                  forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    case KeyCommand::Enter:
        // The focused push button serves as the default one; anywhere else Enter means OK.
        if (const int focus = FocusIndex();
            focus >= 0 && AfxItemRole(template_.items[size_t(focus)]) == DlgItemRole::PushButton)
            qobject_cast<QAbstractButton*>(items_[size_t(focus)].data())->click();
        else
            SendCommand(IDOK);
        return;
    case KeyCommand::Cancel:
        SendCommand(IDCANCEL);
        return;
    case KeyCommand::Close:
        dialog_.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    case KeyCommand::SystemMenu:
        OpenSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    case KeyCommand::Help: {
        // Help goes to the main window, from where the application's map takes it.
        CWinApp* app = AfxGetApp();
        CWnd* target =
            app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd ? app->m_pMainWnd : &dialog_;
        target->SendMessage(WM_COMMAND, ID_HELP, 0);
        return;
    }
    case KeyCommand::Mnemonic: {
        const MnemonicAction action =
            AfxMnemonicAction(template_.items, FocusIndex(), LetterOf(event.key()));
        if (action.kind == MnemonicAction::None)
            return;
        FocusItem(action.item, Qt::ShortcutFocusReason);
        if (action.kind == MnemonicAction::Click)
            if (auto* button = qobject_cast<QAbstractButton*>(items_[size_t(action.item)].data()))
                button->click();
        return;
    }
    }
}

void DialogWindow::BeginKeyboardMove() {
    moveStart_ = pos();
}

bool DialogWindow::HandleMoveKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Left:
        move(pos() + QPoint(-kMoveStep, 0));
        break;
    case Qt::Key_Right:
        move(pos() + QPoint(kMoveStep, 0));
        break;
    case Qt::Key_Up:
        move(pos() + QPoint(0, -kMoveStep));
        break;
    case Qt::Key_Down:
        move(pos() + QPoint(0, kMoveStep));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveStart_.reset();
        break;
    case Qt::Key_Escape:
        move(*moveStart_);
        moveStart_.reset();
        break;
    default:
        break; // the move takes every key until it ends
    }
    return true;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Claiming the key keeps Qt's own shortcuts (a label buddy's Alt+letter) from acting
        // on it; it then arrives as a key press and is handled below.
        if (moveStart_ || CommandOf(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (moveStart_)
            return HandleMoveKey(key);
        if (const auto command = CommandOf(key)) {
            Perform(*command, key);
            return true;
        }
    } else if (event->type() == QEvent::WindowDeactivate && watched == this) {
        moveStart_.reset(); // a move ends where it is when the window loses the keyboard
    }
    return QWidget::eventFilter(watched, event);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The title bar's close button is the system menu's close command; whether the dialog
    // really ends is the dialog's decision, reached through its message map.
    event->ignore();
    dialog_.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWindow::paintEvent(QPaintEvent*) {
    // WM_PAINT reaches the dialog's map; the default processing leaves Qt's own drawing alone.
    QPainter painter(this);
    activePainter_ = &painter;
    dialog_.SendMessage(WM_PAINT, 0, 0);
    activePainter_ = nullptr;
}

QMenu* DialogWindow::SystemMenu() {
    const std::vector<SystemMenuItem> commands = AfxSystemMenuItems(template_.style);
    if (commands.empty())
        return nullptr;
    if (!systemMenu_) {
        systemMenu_ = new QMenu(this);
        systemMenu_->setObjectName(QStringLiteral("systemMenu"));
        for (const SystemMenuItem& command : commands)
            systemMenu_->addAction(QString::fromUtf8(command.text))->setData(command.command);
    }
    return systemMenu_;
}

void DialogWindow::OpenSystemMenu(const QPoint& globalPos) {
    QMenu* menu = SystemMenu();
    if (!menu)
        return;
    if (QAction* action = menu->exec(globalPos))
        dialog_.SendMessage(WM_SYSCOMMAND, WPARAM(action->data().toUInt()), 0);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Only the dialog's background opens it; a control's own menu, if any, stays the control's.
    if (childAt(event->pos()) == nullptr)
        OpenSystemMenu(event->globalPos());
}
