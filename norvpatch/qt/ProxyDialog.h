// The Proxy Configuration dialog: no proxy, the system's settings (the environment's
// http_proxy, https_proxy, no_proxy), or a manual host, port, user and password. A stored
// password is never put back into the form: the field stays empty, and left empty it keeps the
// stored one (an empty user name drops it).
// When opened because of a failure, a line at the top ("whyLabel") says why.
// objectNames: "NorvPatchProxyDialog", "whyLabel", "noProxyRadio", "systemProxyRadio",
// "manualProxyRadio", "hostEdit", "portSpin", "userEdit", "passwordEdit", "okButton",
// "cancelButton", and when configured "imageLabel", "helpButton".
#pragma once

#include "norvpatch/Proxy.h"
#include "norvpatch/qt/DialogParts.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace norvpatch {

class ProxyDialog : public QDialog {
public:
    ProxyDialog(QWidget* parent, const DialogLook& look, const ProxySettings& current,
                const std::string& why = "");
    // The settings as the form holds them; read after exec() gave Accepted.
    ProxySettings Settings() const;

    // Opened because proxy (a manual one, or the environment's read as one) wants a login: the
    // form shows it as the manual proxy, its user where known, and the focus starts on the
    // field still to fill, User or Password.
    void AskForLogin(const ProxySettings& proxy);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateEnabled();

    const ProxySettings& m_current;
    QRadioButton* m_none;
    QRadioButton* m_system;
    QRadioButton* m_manual;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QWidget* m_firstFocus = nullptr;
};

} // namespace norvpatch
