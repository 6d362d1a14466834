#include "platform/qt/dialogwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cstring>

#include "platform/dialog.h"
#include "platform/dialogmanager.h"
#include "platform/icon.h"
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

Qt::WindowFlags FlagsFor(const DLGTEMPLATE& t, bool bOwned) {
    // A window shown on the taskbar is a top-level window of its own; an owned one is a dialog
    // that stays above its owner.
    Qt::WindowFlags flags = ((t.exStyle & WS_EX_APPWINDOW) || !bOwned) ? Qt::Window : Qt::Dialog;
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
    const int nLettersWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(nLettersWidth / 26 + 1) / 2, metrics.height()};
}

QRect AfxMapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(cx, units.cx, 4),
                 MulDiv(cy, units.cy, 8));
}

DialogWindow::DialogWindow(CDialog& dialog, const DLGTEMPLATE& dlgTemplate, QWidget* pOwner)
    : QWidget(pOwner, FlagsFor(dlgTemplate, pOwner != nullptr)), m_dialog(dialog),
      m_template(dlgTemplate) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromUtf8(dlgTemplate.pszCaption));
    const QFont font = AfxDialogFont(dlgTemplate);
    setFont(font);
    AfxRegisterWindow(this);
    installEventFilter(this);

    for (const DLGITEMTEMPLATE& item : dlgTemplate.items)
        m_items.emplace_back(CreateItem(item));

    // A label's mnemonic is drawn underlined only when the label has a buddy; the buddy is the
    // tab stop the mnemonic leads to.
    const auto items = dlgTemplate.items;
    for (size_t i = 0; i < items.size(); ++i) {
        auto* pLabel = qobject_cast<QLabel*>(m_items[i].data());
        if (!pLabel || AfxMnemonicOf(items[i]) == 0)
            continue;
        const int nBuddy = AfxNextTabStop(items, int(i), true);
        if (nBuddy >= 0)
            pLabel->setBuddy(m_items[size_t(nBuddy)]);
    }

    // Qt's own focus chain follows the template too, for anything that walks it.
    QWidget* pPrevious = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!AfxIsTabStop(items[i]))
            continue;
        if (pPrevious)
            setTabOrder(pPrevious, m_items[i]);
        pPrevious = m_items[i];
    }
}

QWidget* DialogWindow::CreateItem(const DLGITEMTEMPLATE& item) {
    const QString text = QString::fromUtf8(item.pszText ? item.pszText : "");
    QWidget* pWidget = nullptr;
    const DlgItemRole role = AfxItemRole(item);

    if (role == DlgItemRole::Edit) {
        auto* pEdit = new QLineEdit(this);
        pEdit->setReadOnly(item.style & ES_READONLY);
        pEdit->setFrame(item.style & WS_BORDER);
        pWidget = pEdit;
    } else if (role == DlgItemRole::PushButton) {
        auto* pButton = new QPushButton(text, this);
        // The dialog manager, not Qt, decides what Enter does.
        pButton->setAutoDefault(false);
        pButton->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        pButton->setShortcut(QKeySequence());
        pWidget = pButton;
    } else if (role == DlgItemRole::CheckBox) {
        auto* pCheck = new QCheckBox(text, this);
        pCheck->setShortcut(QKeySequence());
        pWidget = pCheck;
    } else if (role == DlgItemRole::Label) {
        auto* pLabel = new QLabel(text, this);
        pLabel->setTextFormat(Qt::PlainText);
        pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pLabel->setWordWrap(true);
        pWidget = pLabel;
    } else if (std::strcmp(item.pszClass, "STATIC") == 0 && (item.style & SS_TYPEMASK) == SS_ICON) {
        auto* pLabel = new QLabel(this);
        const UINT nIcon =
            item.pszText && item.pszText[0] == '#' ? UINT(std::atoi(item.pszText + 1)) : 0;
        const QIcon icon = AfxIconOf(LoadIconA(nullptr, MAKEINTRESOURCEA(nIcon)));
        pLabel->setPixmap(icon.pixmap(32, 32));
        pWidget = pLabel;
    } else {
        auto* pFrame = new QFrame(this);
        const DWORD type = item.style & SS_TYPEMASK;
        pFrame->setFrameShape(type == SS_ETCHEDVERT ? QFrame::VLine : QFrame::HLine);
        pFrame->setFrameShadow(QFrame::Sunken);
        pWidget = pFrame;
    }

    pWidget->setFocusPolicy(
        role == DlgItemRole::Label || role == DlgItemRole::Other ? Qt::NoFocus : Qt::StrongFocus);
    pWidget->setProperty("afxControlId", item.id);
    pWidget->setObjectName(item.id == -1 ? QString() : QStringLiteral("item%1").arg(item.id));
    // Children show with their window; asking to show one now would size it before its time.
    if (!(item.style & WS_VISIBLE))
        pWidget->hide();
    pWidget->setEnabled(!(item.style & WS_DISABLED));
    pWidget->installEventFilter(this);
    AfxRegisterWindow(pWidget);

    if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        if (item.id != -1)
            connect(pButton, &QAbstractButton::clicked, this,
                    [this, id = item.id] { SendCommand(id); });
    return pWidget;
}

QWidget* DialogWindow::Item(int nID) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_template.items[i].id == nID)
            return m_items[i];
    return nullptr;
}

void DialogWindow::ApplyLayout() {
    if (m_bLaidOut)
        return;
    m_bLaidOut = true;
    const DialogBaseUnits units = AfxDialogBaseUnits(font());
    setFixedSize(AfxMapDialogRect(units, 0, 0, m_template.cx, m_template.cy).size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        const DLGITEMTEMPLATE& item = m_template.items[i];
        QRect rect = AfxMapDialogRect(units, item.x, item.y, item.cx, item.cy);
        if (std::strcmp(item.pszClass, "STATIC") == 0 && (item.style & SS_TYPEMASK) == SS_ICON)
            rect.setSize(QSize(32, 32)); // an icon control takes the size of its icon
        m_items[i]->setGeometry(rect);
    }
}

void DialogWindow::CentreWindow() {
    ApplyLayout();
    QRect area;
    if (QWidget* pOwner = parentWidget())
        area = pOwner->frameGeometry();
    else if (QScreen* pScreen = QGuiApplication::primaryScreen())
        area = pScreen->availableGeometry();
    if (area.isNull())
        return;
    // The whole window, title bar and border included, is what is centred; the border is
    // known once the native window exists.
    create();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void DialogWindow::ShowFirstTime(bool bFocusFirstTabStop) {
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow(); // without a window manager nothing else makes the window active
    if (bFocusFirstTabStop)
        FocusItem(AfxNextTabStop(m_template.items, -1, true), Qt::TabFocusReason);
}

int DialogWindow::FocusIndex() const {
    // The dialog's own focus control: while the window is being activated the application's
    // focus widget may still be another window's.
    QWidget* pFocus = focusWidget();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == pFocus)
            return int(i);
    return -1;
}

void DialogWindow::FocusItem(int nIndex, Qt::FocusReason reason) {
    QWidget* pItem = nIndex >= 0 ? m_items[size_t(nIndex)].data() : nullptr;
    if (!pItem)
        return;
    pItem->setFocus(reason);
    // A field the dialog manager moves to has its whole text selected, ready to be typed over;
    // Qt would not do it for a window that is not active yet.
    if (auto* pEdit = qobject_cast<QLineEdit*>(pItem))
        pEdit->selectAll();
}

void DialogWindow::SendCommand(int nID) {
    m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(nID), WORD(BN_CLICKED)), LPARAM(Item(nID)));
}

bool DialogWindow::WantsKey(QKeyEvent* pEvent) const {
    const Qt::KeyboardModifiers mods = pEvent->modifiers() & ~Qt::KeypadModifier;
    const int key = pEvent->key();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return !(mods & (Qt::ControlModifier | Qt::AltModifier));
    case Qt::Key_F1:
        return mods == Qt::NoModifier;
    case Qt::Key_F4:
        return mods == Qt::AltModifier;
    case Qt::Key_F10:
        return mods == Qt::ShiftModifier;
    case Qt::Key_Space:
        return mods == Qt::AltModifier;
    default:
        break;
    }
    if (!IsLetterOrDigitKey(key))
        return false;
    if (mods == Qt::AltModifier)
        return true;
    // Buttons and check boxes take no characters, so a plain letter there is a mnemonic.
    const int nFocus = FocusIndex();
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return false;
    if (nFocus < 0)
        return false;
    const DlgItemRole role = AfxItemRole(m_template.items[size_t(nFocus)]);
    return role == DlgItemRole::PushButton || role == DlgItemRole::CheckBox;
}

bool DialogWindow::HandleKey(QKeyEvent* pEvent) {
    if (!WantsKey(pEvent))
        return false;
    const int key = pEvent->key();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool bForward = key == Qt::Key_Tab && !(pEvent->modifiers() & Qt::ShiftModifier);
        FocusItem(AfxNextTabStop(m_template.items, FocusIndex(), bForward),
                  bForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused push button serves as the default one; anywhere else Enter means OK.
        if (const int nFocus = FocusIndex();
            nFocus >= 0 && AfxItemRole(m_template.items[size_t(nFocus)]) == DlgItemRole::PushButton)
            qobject_cast<QAbstractButton*>(m_items[size_t(nFocus)].data())->click();
        else
            SendCommand(IDOK);
        return true;
    case Qt::Key_Escape:
        SendCommand(IDCANCEL);
        return true;
    case Qt::Key_F4:
        m_dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case Qt::Key_F10:
    case Qt::Key_Space:
        OpenSystemMenu(mapToGlobal(QPoint(0, 0)));
        return true;
    case Qt::Key_F1: {
        // Help goes to the main window, from where the application's map takes it.
        CWinApp* pApp = AfxGetApp();
        CWnd* pTarget =
            pApp && pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd ? pApp->m_pMainWnd : &m_dialog;
        pTarget->SendMessage(WM_COMMAND, ID_HELP, 0);
        return true;
    }
    default:
        break;
    }

    const MnemonicAction action = AfxMnemonicAction(m_template.items, FocusIndex(), LetterOf(key));
    if (action.kind == MnemonicAction::Click) {
        FocusItem(action.nItem, Qt::ShortcutFocusReason);
        if (auto* pButton = qobject_cast<QAbstractButton*>(m_items[size_t(action.nItem)].data()))
            pButton->click();
    } else if (action.kind == MnemonicAction::Focus) {
        FocusItem(action.nItem, Qt::ShortcutFocusReason);
    }
    return true;
}

bool DialogWindow::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pEvent->type() == QEvent::ShortcutOverride) {
        // Claiming the key keeps Qt's own shortcuts (a label buddy's Alt+letter) from acting
        // on it; it then arrives as a key press and is handled below.
        if (WantsKey(static_cast<QKeyEvent*>(pEvent))) {
            pEvent->accept();
            return true;
        }
    } else if (pEvent->type() == QEvent::KeyPress) {
        if (HandleKey(static_cast<QKeyEvent*>(pEvent)))
            return true;
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void DialogWindow::closeEvent(QCloseEvent* pEvent) {
    // The title bar's close button is the system menu's close command; whether the dialog
    // really ends is the dialog's decision, reached through its message map.
    pEvent->ignore();
    m_dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWindow::paintEvent(QPaintEvent*) {
    // WM_PAINT reaches the dialog's map; the default processing leaves Qt's own drawing alone.
    QPainter painter(this);
    m_pActivePainter = &painter;
    m_dialog.SendMessage(WM_PAINT, 0, 0);
    m_pActivePainter = nullptr;
}

QMenu* DialogWindow::SystemMenu() {
    if (!(m_template.style & WS_SYSMENU))
        return nullptr;
    if (!m_pSystemMenu) {
        m_pSystemMenu = new QMenu(this);
        m_pSystemMenu->setObjectName(QStringLiteral("systemMenu"));
        m_pSystemMenu->addAction(QStringLiteral("&Close\tAlt+F4"))->setData(uint(SC_CLOSE));
    }
    return m_pSystemMenu;
}

void DialogWindow::OpenSystemMenu(const QPoint& globalPos) {
    QMenu* pMenu = SystemMenu();
    if (!pMenu)
        return;
    if (QAction* pAction = pMenu->exec(globalPos))
        m_dialog.SendMessage(WM_SYSCOMMAND, WPARAM(pAction->data().toUInt()), 0);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* pEvent) {
    // Only the dialog's background opens it; a control's own menu, if any, stays the control's.
    if (childAt(pEvent->pos()) == nullptr)
        OpenSystemMenu(pEvent->globalPos());
}
