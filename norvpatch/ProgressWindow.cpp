#include "norvpatch/ProgressWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace norvpatch {

// A label that keeps to one line: text wider than the label loses its middle (where a long
// URL is least telling) and the whole text is in the tool tip.
class StatusLabel : public QLabel {
public:
    void SetFullText(const QString& text) {
        m_full = text;
        setToolTip(text);
        Elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        Elide();
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    void Elide() {
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width()));
    }
    QString m_full;
};

ProgressWindow::ProgressWindow(QWidget* parent, const std::string& title, bool cancellable,
                               bool attended)
    : WaitWindow(parent, cancellable, attended) {
    setObjectName("NorvPatchProgressDialog");
    setWindowTitle(QString::fromStdString(title));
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
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto* buttons = new QDialogButtonBox;
    AddRunningProxyButton(buttons);
    if (cancellable) {
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setObjectName("cancelButton");
        connect(cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });
    }
    column->addWidget(buttons);
    layout->addWidget(working);
    SetWorkingPart(working, layout);
    resize(440, sizeHint().height());
}

void ProgressWindow::SetStatus(const std::string& text) {
    m_status->SetFullText(QString::fromStdString(text));
}

} // namespace norvpatch
