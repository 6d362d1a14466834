#include "norvpatch/DialogParts.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "norvpatch/Log.h"
#include "norvpatch/Transfer.h"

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

WaitWindow::WaitWindow(QWidget* parent, bool cancellable, bool attended)
    : QDialog(parent), m_cancellable(cancellable), m_attended(attended) {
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
    connect(proxy, &QPushButton::clicked, this, [this] {
        if (m_chooseProxy && m_chooseProxy(this, "") && m_stop == Stop::None) {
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
    auto* layout = new QVBoxLayout(m_report);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QString::fromStdString(headline));
    title->setObjectName("reportHeadline");
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* list = new QListWidget;
    list->setObjectName("reasonList");
    for (const std::string& line : reasons)
        list->addItem(QString::fromStdString(line));
    list->setMinimumWidth(520);
    // As tall as its lines (up to eight, then it scrolls): the Details view takes the rest.
    const int rows = int(std::clamp<std::size_t>(reasons.size(), 1, 8));
    list->setFixedHeight(rows * list->fontMetrics().lineSpacing() + 2 * list->frameWidth() + 6);
    layout->addWidget(list);
    auto* details = new QPlainTextEdit;
    details->setObjectName("detailsView");
    details->setReadOnly(true);
    details->setLineWrapMode(QPlainTextEdit::NoWrap);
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
    QPushButton* proxy = buttons->addButton("&Proxy...", QDialogButtonBox::ActionRole);
    proxy->setObjectName("reportProxyButton");
    proxy->setVisible(bool(m_chooseProxy));
    QPushButton* more = buttons->addButton("&Details", QDialogButtonBox::ActionRole);
    more->setObjectName("detailsButton");
    more->setCheckable(true);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    close->setText("&Close");
    layout->addWidget(buttons);

    QEventLoop loop;
    connect(retry, &QPushButton::clicked, &loop, [&loop] { loop.exit(int(Choice::Retry)); });
    connect(close, &QPushButton::clicked, &loop, [&loop] { loop.exit(int(Choice::Close)); });
    connect(more, &QPushButton::toggled, details, [this, details](bool on) {
        details->setVisible(on);
        adjustSize();
    });
    connect(proxy, &QPushButton::clicked, &loop, [this, &loop] {
        if (m_chooseProxy && m_chooseProxy(this, ""))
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

bool RunResponsive(Transfer& t, WaitWindow& window) {
    if (window.Cancelled())
        return false;
    QEventLoop loop;
    t.Start([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    window.OnCancel([&] {
        t.Cancel();
        loop.quit();
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window,
                     [&] { window.ShowProgress(t.Received(), t.Expected()); });
    tick.start(100);
    loop.exec();
    tick.stop();
    window.OnCancel({});
    if (window.Cancelled())
        t.Cancel();
    t.Wait();
    window.ShowProgress(t.Received(), t.Expected());
    return !window.Cancelled();
}

} // namespace norvpatch
