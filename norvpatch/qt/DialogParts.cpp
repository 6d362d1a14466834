#include "norvpatch/qt/DialogParts.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

#include "norvpatch/Log.h"

namespace norvpatch {

bool AddImage(QBoxLayout* layout, const std::string& file) {
    if (file.empty())
        return false;
    QPixmap pixmap;
    if (!pixmap.load(QString::fromStdString(file))) {
        Log("image " + Quoted(file) + " does not load; none shown");
        return false;
    }
    auto* label = new QLabel;
    label->setObjectName("imageLabel");
    label->setAccessibleName("Picture");
    label->setAccessibleDescription(QFileInfo(QString::fromStdString(file)).fileName());
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(label);
    return true;
}

QPushButton* AddHelpButton(QDialogButtonBox* buttons, NR_HelpCallback help) {
    if (!help)
        return nullptr;
    QPushButton* button = buttons->addButton(QDialogButtonBox::Help);
    button->setObjectName("helpButton");
    button->setText("&Help");
    // The button box's own helpRequested would work too; a direct connection keeps the button
    // from also counting as a dialog result.
    QObject::connect(button, &QPushButton::clicked, button, [help] {
        Log("help callback called");
        help();
    });
    return button;
}

namespace {

// A reason's line as the failure report draws it in width pixels: a word wider than that (a
// URL, a long path) loses its middle, and the lines wrap at the blanks. The item keeps the
// whole line as its text and tool tip, and the Details view holds it whole too.
QString FitReasonLine(const QString& line, const QFontMetrics& metrics, int width) {
    QStringList words = line.split(' ');
    for (QString& word : words)
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideMiddle, width);
    return words.join(' ');
}

// Draws each reason whole within the list's width (FitReasonLine), as many lines high as it
// takes; the item's own text stays whole for its tool tip and for a screen reader.
class ReasonDelegate : public QStyledItemDelegate {
public:
    explicit ReasonDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem wrapped = option;
        wrapped.rect = QRect(0, 0, ItemWidth(), 1); // the style wraps at a valid rect's width
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::WrapText;
        const int width = option->rect.isValid() ? option->rect.width() : ItemWidth();
        // The style keeps a margin on either side of the text; a pixel more absorbs rounding.
        const int margin =
            m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1;
        option->text = FitReasonLine(option->text, option->fontMetrics, width - 2 * margin - 1);
    }

private:
    // Before the list is shown its viewport has no width of its own yet: the list's least.
    int ItemWidth() const {
        return m_list->isVisible() ? m_list->viewport()->width()
                                   : m_list->minimumWidth() - 2 * m_list->frameWidth();
    }
    QListWidget* m_list;
};

// As tall as its lines, wrapped, up to a dozen lines of text or a third of the screen; then it
// scrolls, and the Details view takes the rest.
void FitListHeight(QListWidget* list) {
    int content = 0;
    for (int row = 0; row < list->count(); ++row)
        content += list->sizeHintForRow(row);
    int most = 12 * list->fontMetrics().lineSpacing();
    if (const QScreen* screen = list->screen())
        most = std::min(most, screen->availableGeometry().height() / 3);
    const int least = list->fontMetrics().lineSpacing() + 6;
    list->setFixedHeight(std::clamp(content + 6, least, std::max(least, most)) +
                         2 * list->frameWidth());
}

} // namespace

namespace {

constexpr char kShownChildrenOnly[] = "norvpatchShownChildrenOnly";

// Qt lists a widget's hidden children too, marked invisible; this interface leaves them out.
class ShownChildren : public QAccessibleWidget {
public:
    explicit ShownChildren(QWidget* w)
        : QAccessibleWidget(w, w->isWindow() ? QAccessible::Dialog : QAccessible::Client) {}

    int childCount() const override { return int(Shown().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = Shown();
        return index >= 0 && index < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(Shown().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    QList<QWidget*> Shown() const {
        QList<QWidget*> shown;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden())
                shown.append(w);
        return shown;
    }
};

QAccessibleInterface* ShownChildrenInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->property(kShownChildrenOnly).toBool())
        return nullptr;
    return new ShownChildren(widget);
}

} // namespace

void SpeakOnlyShownChildren(QWidget* container) {
    static const bool installed = [] {
        QAccessible::installFactory(ShownChildrenInterface);
        return true;
    }();
    (void)installed;
    container->setProperty(kShownChildrenOnly, true);
}

WaitWindow::WaitWindow(QWidget* parent, bool cancellable, bool attended)
    : QDialog(parent), m_cancellable(cancellable), m_attended(attended) {
    SpeakOnlyShownChildren(this);
    setWindowModality(Qt::ApplicationModal);
    if (!cancellable)
        setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void WaitWindow::EnsureBuilt() {
    if (!m_built) {
        m_built = true;
        Build();
    }
}

void WaitWindow::Appear() {
    if (m_attended) {
        EnsureBuilt();
        show();
        return;
    }
    if (m_appearTimer)
        return;
    m_appearTimer = new QTimer(this);
    m_appearTimer->setSingleShot(true);
    connect(m_appearTimer, &QTimer::timeout, this, [this] {
        EnsureBuilt();
        show();
    });
    m_appearTimer->start(500);
}

bool WaitWindow::TakeRestart() {
    if (m_stop != Stop::Restart)
        return false;
    m_stop = Stop::None;
    return true;
}

void WaitWindow::ShowProgress(std::uint64_t, std::int64_t) {}

void WaitWindow::reject() {
    if (m_reportLoop)
        m_reportLoop->exit(int(Choice::Close));
    else if (m_cancellable)
        RequestCancel();
}

void WaitWindow::RequestCancel() {
    if (m_stop != Stop::None)
        return;
    Log("user cancelled");
    StopWith(Stop::Cancel);
}

void WaitWindow::StopWith(Stop why) {
    m_stop = why;
    if (m_onCancel)
        m_onCancel();
}

void WaitWindow::SetWorkingPart(QWidget* working, QBoxLayout* column) {
    m_working = working;
    m_column = column;
}

void WaitWindow::AddRunningProxyButton(QDialogButtonBox* buttons) {
    QPushButton* proxy = buttons->addButton("&Proxy...", QDialogButtonBox::ActionRole);
    proxy->setObjectName("proxyButton");
    proxy->setAccessibleDescription("Opens Proxy Configuration; new settings start over");
    connect(proxy, &QPushButton::clicked, this, [this] {
        if (m_chooseProxy && m_chooseProxy("") && m_stop == Stop::None) {
            Log("new proxy settings: starting over");
            StopWith(Stop::Restart);
        }
    });
}

WaitWindow::Choice WaitWindow::ShowReport(const std::string& headline,
                                          const std::vector<std::string>& reasons,
                                          const std::vector<std::string>& trace) {
    EnsureBuilt();
    DropReport();
    m_report = new QWidget;
    m_report->setObjectName("failureReport");
    SpeakOnlyShownChildren(m_report);
    auto* layout = new QVBoxLayout(m_report);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QString::fromStdString(headline));
    title->setObjectName("reportHeadline");
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* list = new QListWidget;
    list->setObjectName("reasonList");
    list->setAccessibleName("Reasons");
    list->setAccessibleDescription(QString::fromStdString(headline));
    list->setMinimumWidth(520);
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    list->setItemDelegate(new ReasonDelegate(list));
    for (const std::string& line : reasons) {
        auto* item = new QListWidgetItem(QString::fromStdString(line), list);
        item->setToolTip(item->text());
    }
    FitListHeight(list);
    layout->addWidget(list);
    auto* details = new QPlainTextEdit;
    details->setObjectName("detailsView");
    details->setAccessibleName("Details");
    details->setAccessibleDescription("Every step the operation took, and each reason in full");
    details->setReadOnly(true);
    // Wrapped like the reasons: a long path or URL breaks where it must rather than scroll.
    details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const std::string& line : trace)
        lines << QString::fromStdString(line);
    details->setPlainText(lines.join('\n'));
    details->setMinimumHeight(200);
    details->setMinimumWidth(640);
    details->hide();
    layout->addWidget(details);

    auto* buttons = new QDialogButtonBox;
    QPushButton* retry = buttons->addButton("&Retry", QDialogButtonBox::AcceptRole);
    retry->setObjectName("retryButton");
    QPushButton* proxy = nullptr;
    if (m_chooseProxy) {
        proxy = buttons->addButton("&Proxy...", QDialogButtonBox::ActionRole);
        proxy->setObjectName("reportProxyButton");
    }
    // A plain button whose text says what it does next: a checkable one would be announced as
    // a check box.
    QPushButton* more = buttons->addButton("&Details", QDialogButtonBox::ActionRole);
    more->setObjectName("detailsButton");
    more->setAccessibleDescription("Shows every step the operation took");
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    close->setText("&Close");
    layout->addWidget(buttons);

    QEventLoop loop;
    connect(retry, &QPushButton::clicked, &loop, [&loop] { loop.exit(int(Choice::Retry)); });
    connect(close, &QPushButton::clicked, &loop, [&loop] { loop.exit(int(Choice::Close)); });
    connect(more, &QPushButton::clicked, details, [this, more, details] {
        const bool show = details->isHidden();
        details->setVisible(show);
        more->setText(show ? "Hide &Details" : "&Details");
        more->setAccessibleDescription(show ? "Hides the steps"
                                            : "Shows every step the operation took");
        adjustSize();
    });
    if (proxy)
        connect(proxy, &QPushButton::clicked, &loop, [this, &loop] {
            if (m_chooseProxy && m_chooseProxy(""))
                loop.exit(int(Choice::Retry));
        });

    if (m_working)
        m_working->hide();
    m_column->addWidget(m_report);
    // A report is an answer the user has to read: whatever the caller allowed while working,
    // it can always be closed.
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    show();
    adjustSize();
    retry->setFocus();
    m_reportLoop = &loop;
    const auto choice = Choice(loop.exec());
    m_reportLoop = nullptr;
    Log(choice == Choice::Retry ? "report: retry" : "report: closed");
    return choice;
}

void WaitWindow::DropReport() {
    if (!m_report)
        return;
    // Its buttons take part in the dialog's default-button bookkeeping: one that loses the
    // focus while the report is being destroyed would look for the dialog's other buttons among
    // half-destroyed children. Out of the dialog and without the focus, it goes quietly.
    if (m_report->isAncestorOf(focusWidget()))
        setFocus();
    m_report->hide();
    m_report->setParent(nullptr);
    m_report->deleteLater();
    m_report = nullptr;
}

void WaitWindow::ShowWorking() {
    EnsureBuilt();
    DropReport();
    if (m_working)
        m_working->show();
    if (!m_cancellable)
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    m_stop = Stop::None;
    ResetProgress();
    show();
    adjustSize();
}

void WaitWindow::WaitFor(const BesideWork& work) {
    QEventLoop loop;
    m_onCancel = work.cancel;
    QTimer tick;
    if (work.progress) {
        QObject::connect(&tick, &QTimer::timeout, this, [&] {
            const auto [received, expected] = work.progress();
            ShowProgress(received, expected);
        });
        tick.start(100);
    }
    work.start(
        [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
    tick.stop();
    m_onCancel = {};
}

} // namespace norvpatch
