#include "norvpatch/DialogParts.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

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
    button->setText("Help");
    // The button box's own helpRequested would work too; a direct connection keeps the button
    // from also counting as a dialog result.
    QObject::connect(button, &QPushButton::clicked, button, [help] {
        Log("help callback called");
        help();
    });
    return button;
}

WaitWindow::WaitWindow(QWidget* parent, bool cancellable)
    : QDialog(parent), m_cancellable(cancellable) {
    setWindowModality(Qt::ApplicationModal);
    if (!cancellable)
        setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void WaitWindow::ShowProgress(std::uint64_t, std::int64_t) {}

void WaitWindow::reject() {
    if (m_cancellable)
        RequestCancel();
}

void WaitWindow::RequestCancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    Log("user cancelled");
    if (m_onCancel)
        m_onCancel();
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
