#include "norvpatch/win32/WaitWindow.h"

#include "norvpatch/Log.h"
#include "norvpatch/win32/DialogIds.h"
#include "norvpatch/win32/DialogParts.h"
#include "norvpatch/win32/ReportDialog.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch::win32 {

namespace {
constexpr ULONGLONG kUnattendedDelayMs = 500;
constexpr ULONGLONG kTickMs = 100;

// An event that the work's finished sets, from whichever thread ends it.
class Event {
public:
    Event() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(m_handle); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};
} // namespace

WaitWindow::WaitWindow(HWND parent, const std::string& title, bool cancellable, bool attended,
                       const std::string& imageFile)
    : m_parent(parent), m_title(title), m_cancellable(cancellable), m_attended(attended),
      m_imageFile(imageFile) {}

WaitWindow::~WaitWindow() {
    // The owner first, so that it is the window activated when this one goes.
    Hide();
    Destroy();
}

const Bitmap& WaitWindow::Picture() {
    if (!m_picture)
        m_picture = std::make_unique<Bitmap>(m_imageFile);
    return *m_picture;
}

std::wstring WaitWindow::Title() const {
    return Wide(m_title);
}

DWORD WaitWindow::Style() const {
    return DS_MODALFRAME | WS_POPUP | WS_CAPTION | (m_cancellable ? WS_SYSMENU : 0);
}

bool WaitWindow::Init() {
    Build();
    return true;
}

void WaitWindow::Show() {
    if (!Handle() && !Create(m_parent))
        return;
    if (!m_placed) {
        m_placed = true;
        CenterOver(Handle(), m_parent);
    }
    if (m_parent && IsWindowEnabled(m_parent) && !m_ownerDisabled) {
        EnableWindow(m_parent, FALSE);
        m_ownerDisabled = true;
    }
    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());
}

void WaitWindow::Hide() {
    if (m_ownerDisabled) {
        EnableWindow(m_parent, TRUE);
        m_ownerDisabled = false;
    }
    if (Handle())
        ShowWindow(Handle(), SW_HIDE);
}

void WaitWindow::Appear() {
    if (m_attended) {
        Show();
        return;
    }
    if (!m_wantedSince)
        m_wantedSince = GetTickCount64();
}

void WaitWindow::AppearWhenDue() {
    if (m_wantedSince && !IsWindowVisible(Handle()) &&
        GetTickCount64() - m_wantedSince >= kUnattendedDelayMs) {
        m_wantedSince = 0;
        Show();
    }
}

bool WaitWindow::TakeRestart() {
    if (m_stop != Stop::Restart)
        return false;
    m_stop = Stop::None;
    return true;
}

void WaitWindow::RequestCancel() {
    if (m_stop != Stop::None)
        return;
    Log("user cancelled");
    StopWith(Stop::Cancel);
}

void WaitWindow::StopWith(Stop why) {
    m_stop = why;
    if (m_onCancel)
        m_onCancel();
}

void WaitWindow::Command(int id, int code, HWND) {
    if (code != BN_CLICKED)
        return;
    if (id == IDCANCEL) {
        if (m_cancellable)
            RequestCancel();
    } else if (id == ids::RunningProxy) {
        if (m_chooseProxy && m_chooseProxy("") && m_stop == Stop::None) {
            Log("new proxy settings: starting over");
            StopWith(Stop::Restart);
        }
    }
}

void WaitWindow::WaitFor(const BesideWork& work) {
    Event finished;
    m_onCancel = work.cancel;
    work.start([handle = finished.Get()] { SetEvent(handle); });
    bool quit = false;
    WPARAM quitCode = 0;
    ULONGLONG next = GetTickCount64() + kTickMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD wait = next > now ? DWORD(next - now) : 0;
        const HANDLE handle = finished.Get();
        const DWORD woke =
            MsgWaitForMultipleObjectsEx(1, &handle, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            break;
        if (woke == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    // Meant for the caller's own loop, once the work is over.
                    quit = true;
                    quitCode = msg.wParam;
                    continue;
                }
                if (Handle() && IsDialogMessageW(Handle(), &msg))
                    continue;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (GetTickCount64() >= next) {
            next = GetTickCount64() + kTickMs;
            if (work.progress) {
                const auto [received, expected] = work.progress();
                ShowProgress(received, expected);
            }
            AppearWhenDue();
        }
    }
    m_onCancel = {};
    if (quit)
        PostQuitMessage(int(quitCode));
}

WaitView::Choice WaitWindow::ShowReport(const std::string& headline,
                                        const std::vector<std::string>& reasons,
                                        const std::vector<std::string>& trace) {
    RECT was{};
    const bool shown = Handle() && IsWindowVisible(Handle());
    if (shown)
        GetWindowRect(Handle(), &was);
    m_wantedSince = 0;
    Hide();
    ReportDialog report(m_title, Picture(), headline, reasons, trace, m_chooseProxy,
                        shown ? &was : nullptr);
    return report.Ask(m_parent);
}

void WaitWindow::ShowWorking() {
    m_stop = Stop::None;
    ResetProgress();
    Show();
}

} // namespace norvpatch::win32
