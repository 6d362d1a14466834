// The Proxy Configuration dialog: no proxy, the system's settings, or a manual host, port, user
// and password, with the line saying why it opened ("" for none), the configured bitmap and
// Help. A stored password is never put back into the form: the field stays empty, and left
// empty it keeps the stored one (an empty user name drops it). The password is read from its
// field once, for the settings, and the field and every copy of it are wiped.
#pragma once

#include <optional>

#include "norvpatch/Proxy.h"
#include "norvpatch/UserInterface.h"
#include "norvpatch/win32/Dialog.h"
#include "norvpatch/win32/DialogParts.h"

namespace norvpatch::win32 {

class ProxyDialog : public Dialog {
public:
    ProxyDialog(const DialogLook& look, const ProxySettings& current, const std::string& why);
    // Opened because proxy (a manual one, or the system's read as one) wants a login: the form
    // shows it as the manual proxy, its user where known, and the focus starts on the field
    // still to fill, User or Password.
    void AskForLogin(const ProxySettings& proxy);
    // The accepted settings, or nullopt when cancelled.
    std::optional<ProxySettings> Ask(HWND owner);

protected:
    DialogTemplate Template() override;
    bool Init() override;
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    void Command(int id, int code, HWND control) override;

private:
    void UpdateEnabled();
    void Accept();

    const DialogLook& m_look;
    Bitmap m_picture;
    ProxySettings m_settings; // the form's values, from current, then as accepted
    std::wstring m_why;
    bool m_askingLogin = false;
};

} // namespace norvpatch::win32
