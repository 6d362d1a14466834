#include "norvpatch/ProgressWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvpatch {

ProgressWindow::ProgressWindow(QWidget* parent, const std::string& title, bool cancellable)
    : WaitWindow(parent, cancellable) {
    setObjectName("NorvPatchProgressDialog");
    setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel;
    m_status->setObjectName("statusLabel");
    m_status->setMinimumWidth(360);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    if (cancellable) {
        auto* buttons = new QDialogButtonBox;
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setObjectName("cancelButton");
        connect(cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });
        layout->addWidget(buttons);
    }
}

void ProgressWindow::SetStatus(const std::string& text) {
    m_status->setText(QString::fromStdString(text));
}

} // namespace norvpatch
