#include "norvpatch/qt/ProxyDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace norvpatch {

ProxyDialog::ProxyDialog(QWidget* parent, const DialogLook& look, const ProxySettings& current,
                         const std::string& why)
    : QDialog(parent), m_current(current) {
    setObjectName("NorvPatchProxyDialog");
    SpeakOnlyShownChildren(this);
    setWindowTitle("Proxy Configuration");
    auto* outer = new QHBoxLayout(this);
    AddImage(outer, look.imageFile);
    auto* column = new QVBoxLayout;
    outer->addLayout(column);

    if (!why.empty()) {
        auto* line = new QLabel(QString::fromStdString(why));
        line->setObjectName("whyLabel");
        line->setWordWrap(true);
        column->addWidget(line);
    }
    m_none = new QRadioButton("&No proxy");
    m_none->setObjectName("noProxyRadio");
    m_system = new QRadioButton("Use the &system's proxy settings");
    m_system->setObjectName("systemProxyRadio");
    m_manual = new QRadioButton("&Manual proxy:");
    m_manual->setObjectName("manualProxyRadio");
    column->addWidget(m_none);
    column->addWidget(m_system);
    column->addWidget(m_manual);

    auto* form = new QFormLayout;
    m_host = new QLineEdit(QString::fromStdString(current.host));
    m_host->setObjectName("hostEdit");
    m_host->setAccessibleName("Host");
    m_port = new QSpinBox;
    m_port->setObjectName("portSpin");
    m_port->setAccessibleName("Port");
    m_port->setRange(1, 65535);
    m_port->setValue(current.port);
    m_user = new QLineEdit(QString::fromStdString(current.user));
    m_user->setObjectName("userEdit");
    m_user->setAccessibleName("User");
    m_password = new QLineEdit;
    m_password->setObjectName("passwordEdit");
    m_password->setAccessibleName("Password");
    m_password->setEchoMode(QLineEdit::Password);
    if (!current.Password().empty())
        m_password->setPlaceholderText("(unchanged)");
    form->addRow("&Host:", m_host);
    form->addRow("P&ort:", m_port);
    form->addRow("&User:", m_user);
    form->addRow("Pass&word:", m_password);
    column->addLayout(form);

    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName("okButton");
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("cancelButton");
    AddHelpButton(buttons, look.help);
    column->addWidget(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    switch (current.mode) {
    case ProxySettings::Mode::None:
        m_none->setChecked(true);
        break;
    case ProxySettings::Mode::System:
        m_system->setChecked(true);
        break;
    case ProxySettings::Mode::Manual:
        m_manual->setChecked(true);
        break;
    }
    for (QRadioButton* r : {m_none, m_system, m_manual}) {
        connect(r, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
        // A mnemonic presses the button at once but checks it only when its click animation
        // ends, a tenth of a second later; keys typed meanwhile (Alt+M, then Alt+H and the host)
        // would meet disabled fields. Checking it on the press keeps them.
        connect(r, &QRadioButton::pressed, r, [r] { r->setChecked(true); });
    }
    connect(m_host, &QLineEdit::textChanged, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

void ProxyDialog::AskForLogin(const ProxySettings& proxy) {
    m_manual->setChecked(true);
    m_host->setText(QString::fromStdString(proxy.host));
    m_port->setValue(proxy.port);
    if (!proxy.user.empty())
        m_user->setText(QString::fromStdString(proxy.user));
    UpdateEnabled();
    m_firstFocus = m_user->text().isEmpty() ? m_user : m_password;
}

void ProxyDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gives the focus to its first control as it is shown; this one comes after.
    if (m_firstFocus)
        m_firstFocus->setFocus(Qt::OtherFocusReason);
}

void ProxyDialog::UpdateEnabled() {
    const bool manual = m_manual->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_host, m_port, m_user, m_password})
        w->setEnabled(manual);
    m_ok->setEnabled(!manual || !m_host->text().trimmed().isEmpty());
}

ProxySettings ProxyDialog::Settings() const {
    ProxySettings s = m_current;
    s.mode = m_none->isChecked()     ? ProxySettings::Mode::None
             : m_system->isChecked() ? ProxySettings::Mode::System
                                     : ProxySettings::Mode::Manual;
    s.host = m_host->text().trimmed().toStdString();
    s.port = m_port->value();
    s.user = m_user->text().toStdString();
    if (!m_password->text().isEmpty())
        s.SetPassword(m_password->text().toStdString());
    else if (s.user.empty())
        s.SetPassword({});
    return s;
}

} // namespace norvpatch
