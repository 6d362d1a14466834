#include "norvpatch/win32/SelectHostDialog.h"

#include <algorithm>

#include "norvpatch/win32/DialogIds.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch::win32 {

namespace {
constexpr short kWidth = 216, kButtonsTop = 103;
}

SelectHostDialog::SelectHostDialog(const DialogLook& look, const std::string& displayName,
                                   const std::string& version, const std::vector<Host>& hosts,
                                   const std::function<void()>& chooseProxy)
    : m_look(look), m_picture(look.imageFile),
      m_prompt(
          Wide("Version " + version + " of " + displayName + " is available.\nDownload it from:")),
      m_hosts(hosts), m_chooseProxy(chooseProxy) {}

std::optional<std::size_t> SelectHostDialog::Ask(HWND owner) {
    if (RunModal(owner) != IDOK || m_chosen < 0)
        return std::nullopt;
    return std::size_t(m_chosen);
}

DialogTemplate SelectHostDialog::Template() {
    DialogTemplate t(L"Select Host", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                     kWidth + 14, kButtonsTop + 21);
    using C = DialogTemplate::Class;
    t.Add(C::Static, WORD(ids::Image), L"", SS_BITMAP | WS_VISIBLE, 0, 0, 1, 1);
    t.Add(C::Static, WORD(ids::HostPrompt), m_prompt, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 7, 7,
          kWidth, 16);
    t.Add(C::ListBox, WORD(ids::HostList), L"",
          LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7,
          27, kWidth, 70);
    // "Proxy..." at the left; OK, Cancel and Help at the right. The Tab key goes left to right.
    t.Add(C::Button, WORD(ids::HostProxy), L"&Proxy...", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 7,
          kButtonsTop, 50, 14);
    short x = 7 + kWidth - (m_look.help ? 3 * 50 + 2 * 4 : 2 * 50 + 4);
    t.Add(C::Button, WORD(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, x, kButtonsTop,
          50, 14);
    x += 54;
    t.Add(C::Button, WORD(IDCANCEL), L"Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, x,
          kButtonsTop, 50, 14);
    if (m_look.help)
        t.Add(C::Button, WORD(IDHELP), L"&Help", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
              short(x + 54), kButtonsTop, 50, 14);
    return t;
}

bool SelectHostDialog::Init() {
    HWND list = Item(ids::HostList);
    for (const Host& host : m_hosts)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(host.name).c_str()));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    EnableWindow(Item(IDOK), !m_hosts.empty());
    // A long product name wraps; the list and the buttons make room for its lines.
    RECT prompt{};
    GetClientRect(Item(ids::HostPrompt), &prompt);
    SetItemHeight(
        Handle(), ids::HostPrompt,
        std::max(WrappedHeight(Item(ids::HostPrompt), m_prompt, prompt.right), int(prompt.bottom)));
    PlaceImage(Handle(), ids::Image, m_picture, DluY(Handle(), kButtonsTop));
    CenterOver(Handle(), GetWindow(Handle(), GW_OWNER));
    SetFocus(list);
    return false;
}

bool SelectHostDialog::Message(UINT message, WPARAM, LPARAM, INT_PTR& result) {
    if (message == WM_HELP && m_look.help) {
        CallHelp(m_look.help);
        result = TRUE;
        return true;
    }
    return false;
}

void SelectHostDialog::Command(int id, int code, HWND) {
    if (id == ids::HostList) {
        if (code == LBN_SELCHANGE)
            EnableWindow(Item(IDOK), SendMessageW(Item(ids::HostList), LB_GETCURSEL, 0, 0) >= 0);
        else if (code == LBN_DBLCLK)
            Command(IDOK, BN_CLICKED, nullptr);
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDOK:
        m_chosen = int(SendMessageW(Item(ids::HostList), LB_GETCURSEL, 0, 0));
        if (m_chosen >= 0)
            EndDialog(Handle(), IDOK);
        break;
    case IDCANCEL:
        EndDialog(Handle(), IDCANCEL);
        break;
    case ids::HostProxy:
        if (m_chooseProxy)
            m_chooseProxy();
        break;
    case IDHELP:
        CallHelp(m_look.help);
        break;
    default:
        break;
    }
}

} // namespace norvpatch::win32
