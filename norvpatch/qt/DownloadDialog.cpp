#include "norvpatch/qt/DownloadDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace norvpatch {

DownloadDialog::DownloadDialog(QWidget* parent, const DialogLook& look,
                               const std::string& displayName, const std::string& file,
                               const std::string& hostName, std::uint64_t size, bool attended)
    : WaitWindow(parent, true, attended), m_look(look), m_size(size), m_file(file),
      m_hostName(hostName) {
    setObjectName("NorvPatchDownloadDialog");
    setWindowTitle(QString::fromStdString("Downloading " + displayName));
    m_clock.start();
}

void DownloadDialog::Build() {
    auto* outer = new QHBoxLayout(this);
    AddImage(outer, m_look.imageFile);
    auto* report = new QVBoxLayout;
    outer->addLayout(report);
    auto* working = new QWidget;
    auto* column = new QVBoxLayout(working);
    column->setContentsMargins(0, 0, 0, 0);
    report->addWidget(working);
    SetWorkingPart(working, report);

    m_what = new QLabel;
    m_what->setObjectName("fileLabel");
    m_what->setMinimumWidth(380);
    m_what->setWordWrap(true);
    column->addWidget(m_what);
    ShowFileLabel();
    m_bar = new QProgressBar;
    m_bar->setObjectName("progressBar");
    m_bar->setAccessibleName("Download progress");
    m_bar->setRange(0, 1000);
    column->addWidget(m_bar);

    auto* form = new QFormLayout;
    m_bytes = new QLabel;
    m_bytes->setObjectName("bytesLabel");
    m_rate = new QLabel;
    m_rate->setObjectName("rateLabel");
    m_timeLeft = new QLabel;
    m_timeLeft->setObjectName("timeLeftLabel");
    form->addRow("Received:", m_bytes);
    form->addRow("Rate:", m_rate);
    form->addRow("Time left:", m_timeLeft);
    column->addLayout(form);

    auto* buttons = new QDialogButtonBox;
    AddHelpButton(buttons, m_look.help);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("cancelButton");
    connect(cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });
    column->addWidget(buttons);

    ShowProgress(m_received, -1);
}

void DownloadDialog::ResetProgress() {
    m_clock.start();
    m_lastDataMs = 0;
    ShowProgress(0, -1);
}

void DownloadDialog::ShowHost(const std::string& hostName, const std::string& note) {
    m_hostName = hostName;
    m_note = note;
    m_lastDataMs = m_clock.elapsed(); // a new host has had no time to send anything yet
    ShowFileLabel();
}

void DownloadDialog::ShowFileLabel() {
    if (m_what)
        m_what->setText(QString::fromStdString(m_file + " from " + m_hostName +
                                               (m_note.empty() ? "" : "\n" + m_note)));
}

void DownloadDialog::ShowProgress(std::uint64_t received, std::int64_t) {
    ShowProgressAt(received, m_clock.elapsed());
}

void DownloadDialog::ShowProgressAt(std::uint64_t received, std::int64_t msSinceStart) {
    if (received != m_received)
        m_lastDataMs = msSinceStart;
    m_received = received;
    if (!m_bar)
        return; // not built yet: the figures are shown once it is
    const DownloadFigures f =
        FiguresAt(received, m_size, msSinceStart, m_lastDataMs, m_stallLimitSeconds);
    m_bar->setValue(f.permille);
    m_bytes->setText(QString::fromStdString(f.received));
    m_rate->setText(QString::fromStdString(f.rate));
    m_timeLeft->setText(QString::fromStdString(f.timeLeft));
}

} // namespace norvpatch
