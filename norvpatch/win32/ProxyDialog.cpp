#include "norvpatch/win32/ProxyDialog.h"

#include <algorithm>
#include <commctrl.h>

#include "norvpatch/Crypto.h"
#include "norvpatch/win32/DialogIds.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch::win32 {

namespace {

constexpr short kWidth = 200; // the contents, in dialog units

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The password as typed, in UTF-8; the field keeps nothing once it has been read.
std::string TakePassword(HWND field) {
    const int n = GetWindowTextLengthW(field);
    std::wstring typed(std::size_t(n) + 1, L'\0');
    typed.resize(std::size_t(GetWindowTextW(field, typed.data(), n + 1)));
    std::string password = Narrow(typed);
    // An edit control frees its text without clearing it: overwrite it first, as long as it was.
    SetWindowTextW(field, std::wstring(typed.size(), L' ').c_str());
    SetWindowTextW(field, L"");
    if (!typed.empty())
        WipeBytes(typed.data(), typed.size() * sizeof(wchar_t));
    return password;
}

void DropPassword(HWND field) {
    std::string dropped = TakePassword(field);
    if (!dropped.empty())
        WipeBytes(dropped.data(), dropped.size());
}

} // namespace

ProxyDialog::ProxyDialog(const DialogLook& look, const ProxySettings& current,
                         const std::string& why)
    : m_look(look), m_picture(look.imageFile), m_settings(current), m_why(Wide(why)) {}

void ProxyDialog::AskForLogin(const ProxySettings& proxy) {
    m_askingLogin = true;
    m_settings.mode = ProxySettings::Mode::Manual;
    m_settings.host = proxy.host;
    m_settings.port = proxy.port;
    if (!proxy.user.empty())
        m_settings.user = proxy.user;
}

std::optional<ProxySettings> ProxyDialog::Ask(HWND owner) {
    if (RunModal(owner) != IDOK)
        return std::nullopt;
    return m_settings;
}

DialogTemplate ProxyDialog::Template() {
    const short whyHeight = m_why.empty() ? 0 : 12; // one line here; Init fits it to the text
    const short top = 7 + whyHeight;
    // The three choices, then four rows of fields, then the buttons.
    const short buttonsTop = top + 40 + 4 * 16 + 4;
    DialogTemplate t(L"Proxy Configuration", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                     kWidth + 14, buttonsTop + 21);
    using C = DialogTemplate::Class;
    constexpr DWORD label = SS_LEFT | WS_VISIBLE;
    constexpr DWORD field = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    t.Add(C::Static, WORD(ids::Image), L"", SS_BITMAP | WS_VISIBLE, 0, 0, 1, 1);
    if (!m_why.empty())
        t.Add(C::Static, WORD(ids::Why), m_why, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 7, 7, kWidth,
              8);
    t.Add(C::Button, WORD(ids::NoProxy), L"&No proxy",
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 7, top, kWidth, 10);
    t.Add(C::Button, WORD(ids::SystemProxy), L"Use the &system's proxy settings",
          BS_AUTORADIOBUTTON | WS_VISIBLE, 7, short(top + 12), kWidth, 10);
    t.Add(C::Button, WORD(ids::ManualProxy), L"&Manual proxy:", BS_AUTORADIOBUTTON | WS_VISIBLE, 7,
          short(top + 24), kWidth, 10);
    // Each label comes right before its field, so that its mnemonic reaches the field.
    short y = short(top + 40);
    t.Add(C::Static, WORD(ids::HostLabel), L"&Host:", label | WS_GROUP, 19, short(y + 2), 40, 8);
    t.Add(C::Edit, WORD(ids::Host), L"", field, 62, y, kWidth - 55, 12);
    y += 16;
    t.Add(C::Static, WORD(ids::PortLabel), L"P&ort:", label, 19, short(y + 2), 40, 8);
    t.Add(C::Edit, WORD(ids::Port), L"", field | ES_NUMBER, 62, y, 50, 12);
    t.Add(UPDOWN_CLASSW, WORD(ids::PortArrows), L"",
          UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS |
              WS_VISIBLE,
          0, 0, 0, 0);
    y += 16;
    t.Add(C::Static, WORD(ids::UserLabel), L"&User:", label, 19, short(y + 2), 40, 8);
    t.Add(C::Edit, WORD(ids::User), L"", field, 62, y, kWidth - 55, 12);
    y += 16;
    t.Add(C::Static, WORD(ids::PasswordLabel), L"Pass&word:", label, 19, short(y + 2), 40, 8);
    t.Add(C::Edit, WORD(ids::Password), L"", field | ES_PASSWORD, 62, y, kWidth - 55, 12);

    short x = 7 + kWidth - (m_look.help ? 3 * 50 + 2 * 4 : 2 * 50 + 4);
    t.Add(C::Button, WORD(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, x,
          buttonsTop, 50, 14);
    x += 54;
    t.Add(C::Button, WORD(IDCANCEL), L"Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, x,
          buttonsTop, 50, 14);
    if (m_look.help)
        t.Add(C::Button, WORD(IDHELP), L"&Help", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
              short(x + 54), buttonsTop, 50, 14);
    return t;
}

bool ProxyDialog::Init() {
    HWND dialog = Handle();
    if (!m_why.empty()) {
        RECT r{};
        GetClientRect(Item(ids::Why), &r);
        SetItemHeight(dialog, ids::Why, WrappedHeight(Item(ids::Why), m_why, r.right));
    }
    SetWindowTextW(Item(ids::Host), Wide(m_settings.host).c_str());
    SendMessageW(Item(ids::PortArrows), UDM_SETRANGE32, 1, 65535);
    SendMessageW(Item(ids::PortArrows), UDM_SETPOS32, 0, m_settings.port);
    SetWindowTextW(Item(ids::User), Wide(m_settings.user).c_str());
    if (!m_settings.Password().empty())
        // Shown only where the system's edit control has cue banners (common controls 6).
        SendMessageW(Item(ids::Password), EM_SETCUEBANNER, FALSE,
                     reinterpret_cast<LPARAM>(L"(unchanged)"));
    const int checked = m_settings.mode == ProxySettings::Mode::None     ? ids::NoProxy
                        : m_settings.mode == ProxySettings::Mode::System ? ids::SystemProxy
                                                                         : ids::ManualProxy;
    CheckRadioButton(dialog, ids::NoProxy, ids::ManualProxy, checked);
    UpdateEnabled();

    RECT buttons = ItemRect(dialog, IDOK);
    PlaceImage(dialog, ids::Image, m_picture, buttons.top);
    CenterOver(dialog, GetWindow(dialog, GW_OWNER));
    HWND first = Item(checked);
    if (m_askingLogin)
        first = Item(GetWindowTextLengthW(Item(ids::User)) == 0 ? ids::User : ids::Password);
    SetFocus(first);
    return false;
}

void ProxyDialog::UpdateEnabled() {
    const bool manual = IsDlgButtonChecked(Handle(), ids::ManualProxy) == BST_CHECKED;
    for (int id : {ids::HostLabel, ids::Host, ids::PortLabel, ids::Port, ids::PortArrows,
                   ids::UserLabel, ids::User, ids::PasswordLabel, ids::Password})
        EnableWindow(Item(id), manual);
    EnableWindow(Item(IDOK), !manual || !Trimmed(WindowText(Item(ids::Host))).empty());
}

void ProxyDialog::Accept() {
    HWND dialog = Handle();
    if (!IsWindowEnabled(Item(IDOK)))
        return; // a manual proxy without a host
    m_settings.mode =
        IsDlgButtonChecked(dialog, ids::NoProxy) == BST_CHECKED       ? ProxySettings::Mode::None
        : IsDlgButtonChecked(dialog, ids::SystemProxy) == BST_CHECKED ? ProxySettings::Mode::System
                                                                      : ProxySettings::Mode::Manual;
    m_settings.host = Trimmed(WindowText(Item(ids::Host)));
    // The arrows keep the number within 1 to 65535; typed digits may not be.
    BOOL isNumber = FALSE;
    const UINT port = GetDlgItemInt(dialog, ids::Port, &isNumber, FALSE);
    if (isNumber)
        m_settings.port = int(std::clamp(port, 1u, 65535u));
    m_settings.user = WindowText(Item(ids::User));
    std::string password = TakePassword(Item(ids::Password));
    if (!password.empty())
        m_settings.SetPassword(std::move(password));
    else if (m_settings.user.empty())
        m_settings.SetPassword({});
    EndDialog(dialog, IDOK);
}

bool ProxyDialog::Message(UINT message, WPARAM, LPARAM, INT_PTR& result) {
    if (message == WM_HELP && m_look.help) {
        CallHelp(m_look.help);
        result = TRUE;
        return true;
    }
    return false;
}

void ProxyDialog::Command(int id, int code, HWND) {
    if (id == ids::Host && code == EN_CHANGE) {
        UpdateEnabled();
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case ids::NoProxy:
    case ids::SystemProxy:
    case ids::ManualProxy:
        UpdateEnabled();
        break;
    case IDOK:
        Accept();
        break;
    case IDCANCEL:
        // Whatever was typed as a password goes with the form, wiped.
        DropPassword(Item(ids::Password));
        EndDialog(Handle(), IDCANCEL);
        break;
    case IDHELP:
        CallHelp(m_look.help);
        break;
    default:
        break;
    }
}

} // namespace norvpatch::win32
