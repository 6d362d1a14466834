#include "norvpatch/qt/DownloadDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>

namespace norvpatch {

std::string FormatBytes(double bytes) {
    static const char* units[] = {"bytes", "kB", "MB", "GB", "TB"};
    int u = 0;
    while (bytes >= 1000 && u < 4) {
        bytes /= 1000;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
    return buf;
}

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
    m_bar->setValue(m_size ? int(1000.0 * double(received) / double(m_size)) : 0);
    m_bytes->setText(QString::fromStdString(FormatBytes(double(received)) + " of " +
                                            FormatBytes(double(m_size))));
    const std::int64_t waitedMs = msSinceStart - m_lastDataMs;
    if (waitedMs >= kWaitShownMs && received < m_size) {
        std::string waiting =
            "waiting for data: none for " + std::to_string(waitedMs / 1000) + " s";
        if (m_stallLimitSeconds > 0)
            waiting += "; the limit is " + std::to_string(m_stallLimitSeconds) + " s";
        m_rate->setText(QString::fromStdString(waiting));
        m_timeLeft->setText("-");
        return;
    }
    const double seconds = double(msSinceStart) / 1000.0;
    if (seconds < 0.2 || received == 0) {
        m_rate->setText("-");
        m_timeLeft->setText("-");
        return;
    }
    const double rate = double(received) / seconds;
    m_rate->setText(QString::fromStdString(FormatBytes(rate) + "/s"));
    const double left = received >= m_size ? 0 : double(m_size - received) / rate;
    const long s = long(left + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    m_timeLeft->setText(buf);
}

} // namespace norvpatch
