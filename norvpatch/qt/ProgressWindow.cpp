#include "norvpatch/qt/ProgressWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace norvpatch {

// A label that keeps to one line: when the text is wider than the label, the URL in it loses
// its middle (the scheme, host and file name stay), and the whole text is in the tool tip.
class StatusLabel : public QLabel {
public:
    void SetParts(const QString& before, const QString& url, const QString& after) {
        m_before = before;
        m_url = url;
        m_after = after;
        setToolTip(before + url + after);
        Elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide() {
        const QFontMetrics fm = fontMetrics();
        const int room = contentsRect().width() - fm.horizontalAdvance(m_before + m_after);
        setText(m_before + fm.elidedText(m_url, Qt::ElideMiddle, std::max(room, 0)) + m_after);
    }
    QString m_before, m_url, m_after;
};

ProgressWindow::ProgressWindow(QWidget* parent, const std::string& title, bool cancellable,
                               bool attended)
    : WaitWindow(parent, cancellable, attended), m_cancellable(cancellable) {
    setObjectName("NorvPatchProgressDialog");
    setWindowTitle(QString::fromStdString(title));
}

void ProgressWindow::Build() {
    auto* layout = new QVBoxLayout(this);
    auto* working = new QWidget;
    auto* column = new QVBoxLayout(working);
    column->setContentsMargins(0, 0, 0, 0);
    m_status = new StatusLabel;
    m_status->setObjectName("statusLabel");
    m_status->setMinimumWidth(360);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_status);
    auto* bar = new QProgressBar;
    bar->setObjectName("busyBar");
    bar->setAccessibleName("Progress");
    bar->setAccessibleDescription("Working; how long it takes is not known");
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto* buttons = new QDialogButtonBox;
    AddRunningProxyButton(buttons);
    if (m_cancellable) {
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setObjectName("cancelButton");
        connect(cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });
    }
    column->addWidget(buttons);
    layout->addWidget(working);
    SetWorkingPart(working, layout);
    m_status->SetParts(m_before, m_url, m_after);
    resize(560, sizeHint().height());
}

void ProgressWindow::SetStatus(const std::string& text) {
    SetStatus(text, {}, {});
}

void ProgressWindow::SetStatus(const std::string& before, const std::string& url,
                               const std::string& after) {
    m_before = QString::fromStdString(before);
    m_url = QString::fromStdString(url);
    m_after = QString::fromStdString(after);
    if (m_status)
        m_status->SetParts(m_before, m_url, m_after);
}

} // namespace norvpatch
