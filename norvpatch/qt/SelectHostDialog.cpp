#include "norvpatch/qt/SelectHostDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvpatch {

SelectHostDialog::SelectHostDialog(QWidget* parent, const DialogLook& look,
                                   const std::string& displayName, const std::string& version,
                                   const std::vector<Host>& hosts,
                                   std::function<void()> chooseProxy)
    : QDialog(parent) {
    setObjectName("NorvPatchSelectHostDialog");
    SpeakOnlyShownChildren(this);
    setWindowTitle("Select Host");
    auto* outer = new QHBoxLayout(this);
    AddImage(outer, look.imageFile);
    auto* column = new QVBoxLayout;
    outer->addLayout(column);

    column->addWidget(new QLabel(QString::fromStdString(
        "Version " + version + " of " + displayName + " is available.\nDownload it from:")));
    m_list = new QListWidget;
    m_list->setObjectName("hostList");
    m_list->setAccessibleName("Download hosts");
    m_list->setAccessibleDescription("The hosts the patch can be downloaded from");
    for (const Host& h : hosts)
        m_list->addItem(QString::fromStdString(h.name));
    m_list->setCurrentRow(0);
    column->addWidget(m_list);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("okButton");
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("cancelButton");
    QPushButton* proxyButton = buttons->addButton("&Proxy...", QDialogButtonBox::ActionRole);
    proxyButton->setObjectName("proxyButton");
    AddHelpButton(buttons, look.help);
    column->addWidget(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, ok,
            [ok](int row) { ok->setEnabled(row >= 0); });
    connect(proxyButton, &QPushButton::clicked, this,
            [chooseProxy = std::move(chooseProxy)] { chooseProxy(); });
}

int SelectHostDialog::Chosen() const {
    return m_list->currentRow();
}

} // namespace norvpatch
