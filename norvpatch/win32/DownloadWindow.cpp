#include "norvpatch/win32/DownloadWindow.h"

#include <commctrl.h>

#include "norvpatch/DownloadFigures.h"
#include "norvpatch/win32/DialogIds.h"
#include "norvpatch/win32/DialogParts.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch::win32 {

namespace {
constexpr short kWidth = 260; // the contents, in dialog units
constexpr short kButtonsTop = 73;
} // namespace

DownloadWindow::DownloadWindow(HWND parent, const DialogLook& look, const std::string& displayName,
                               const std::string& file, const std::string& hostName,
                               std::uint64_t size, bool attended)
    : WaitWindow(parent, "Downloading " + displayName, true, attended, look.imageFile),
      m_look(look), m_size(size), m_file(file), m_hostName(hostName), m_start(GetTickCount64()) {}

DialogTemplate DownloadWindow::Template() {
    DialogTemplate t(Title(), Style(), kWidth + 14, kButtonsTop + 21);
    using C = DialogTemplate::Class;
    t.Add(C::Static, WORD(ids::Image), L"", SS_BITMAP | WS_VISIBLE, 0, 0, 1, 1);
    t.Add(C::Static, WORD(ids::File), L"", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 7, 7, kWidth, 8);
    t.Add(PROGRESS_CLASSW, WORD(ids::Progress), L"", WS_VISIBLE, 7, 19, kWidth, 10);
    const std::pair<int, const wchar_t*> rows[] = {
        {ids::Received, L"Received:"}, {ids::Rate, L"Rate:"}, {ids::TimeLeft, L"Time left:"}};
    short y = 35;
    for (const auto& [id, label] : rows) {
        t.Add(C::Static, WORD(id - 1), label, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 7, y, 45, 8);
        t.Add(C::Static, WORD(id), L"", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 55, y, kWidth - 48, 8);
        y += 12;
    }
    // Cancel, the button the window is for, first in the Tab order; Help at the right.
    const short right = 7 + kWidth - 50;
    t.Add(C::Button, WORD(IDCANCEL), L"Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
          short(m_look.help ? right - 54 : right), kButtonsTop, 50, 14);
    if (m_look.help)
        t.Add(C::Button, WORD(IDHELP), L"&Help", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, right,
              kButtonsTop, 50, 14);
    return t;
}

void DownloadWindow::Build() {
    SendMessageW(Item(ids::Progress), PBM_SETRANGE32, 0, 1000);
    PlaceImage(Handle(), ids::Image, Picture(), DluY(Handle(), kButtonsTop));
    ShowFileLabel();
    ShowFigures(Elapsed());
}

std::int64_t DownloadWindow::Elapsed() const {
    return std::int64_t(GetTickCount64() - m_start);
}

void DownloadWindow::ResetProgress() {
    m_start = GetTickCount64();
    m_lastDataMs = 0;
    m_received = 0;
    ShowFigures(0);
}

void DownloadWindow::ShowHost(const std::string& hostName, const std::string& note) {
    m_hostName = hostName;
    m_note = note;
    m_lastDataMs = Elapsed(); // a new host has had no time to send anything yet
    ShowFileLabel();
}

void DownloadWindow::ShowFileLabel() {
    HWND label = Handle() ? Item(ids::File) : nullptr;
    if (!label)
        return;
    const std::wstring text =
        Wide(m_file + " from " + m_hostName + (m_note.empty() ? "" : "\n" + m_note));
    SetWindowTextW(label, text.c_str());
    RECT r{};
    GetClientRect(label, &r);
    const int height = std::max(WrappedHeight(label, text, r.right), DluY(Handle(), 8));
    if (height != r.bottom)
        SetItemHeight(Handle(), ids::File, height);
}

void DownloadWindow::ShowProgress(std::uint64_t received, std::int64_t) {
    const std::int64_t now = Elapsed();
    if (received != m_received)
        m_lastDataMs = now;
    m_received = received;
    ShowFigures(now);
}

void DownloadWindow::ShowFigures(std::int64_t msSinceStart) {
    if (!Handle())
        return; // not made yet: the figures are shown once it is
    const DownloadFigures f =
        FiguresAt(m_received, m_size, msSinceStart, m_lastDataMs, m_stallLimitSeconds);
    SendMessageW(Item(ids::Progress), PBM_SETPOS, WPARAM(f.permille), 0);
    SetWindowTextW(Item(ids::Received), Wide(f.received).c_str());
    SetWindowTextW(Item(ids::Rate), Wide(f.rate).c_str());
    SetWindowTextW(Item(ids::TimeLeft), Wide(f.timeLeft).c_str());
}

void DownloadWindow::Command(int id, int code, HWND control) {
    if (id == IDHELP && code == BN_CLICKED)
        CallHelp(m_look.help);
    else
        WaitWindow::Command(id, code, control);
}

bool DownloadWindow::Message(UINT message, WPARAM, LPARAM, INT_PTR& result) {
    if (message == WM_HELP && m_look.help) {
        CallHelp(m_look.help);
        result = TRUE;
        return true;
    }
    return false;
}

} // namespace norvpatch::win32
