#include "norvpatch/win32/WindowsUserInterface.h"

#include "norvpatch/Session.h"
#include "norvpatch/win32/DownloadWindow.h"
#include "norvpatch/win32/ProgressWindow.h"
#include "norvpatch/win32/ProxyDialog.h"
#include "norvpatch/win32/SelectHostDialog.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch {

namespace {

// A WaitView's calls, passed on to the window that answers them.
template <class View, class Window> class WindowView : public View {
public:
    template <class... Args> explicit WindowView(Args&&... args) : m_window(args...) {}

    void Appear() override { m_window.Appear(); }
    bool Cancelled() const override { return m_window.Cancelled(); }
    bool TakeRestart() override { return m_window.TakeRestart(); }
    void SetProxyChooser(WaitView::ProxyChooser chooser) override {
        m_window.SetProxyChooser(std::move(chooser));
    }
    void ShowProgress(std::uint64_t received, std::int64_t expected) override {
        m_window.ShowProgress(received, expected);
    }
    void WaitFor(const BesideWork& work) override { m_window.WaitFor(work); }
    WaitView::Choice ShowReport(const std::string& headline,
                                const std::vector<std::string>& reasons,
                                const std::vector<std::string>& trace) override {
        return m_window.ShowReport(headline, reasons, trace);
    }
    void ShowWorking() override { m_window.ShowWorking(); }

protected:
    Window m_window;
};

class Win32LookupView : public WindowView<LookupView, win32::ProgressWindow> {
public:
    using LookupView::SetStatus;
    using WindowView::WindowView;
    void SetStatus(const std::string& before, const std::string& url,
                   const std::string& after) override {
        m_window.SetStatus(before, url, after);
    }
};

class Win32DownloadView : public WindowView<DownloadView, win32::DownloadWindow> {
public:
    using WindowView::WindowView;
    void SetStallLimit(long seconds) override { m_window.SetStallLimit(seconds); }
    void ShowHost(const std::string& hostName, const std::string& note) override {
        m_window.ShowHost(hostName, note);
    }
};

} // namespace

WindowsUserInterface::WindowsUserInterface(const Configuration& config)
    : m_config(config), m_parent(config.parent),
      m_attended(m_parent && IsWindow(m_parent) && IsWindowVisible(m_parent)) {}

std::unique_ptr<LookupView> WindowsUserInterface::LookupWindow(const std::string& title,
                                                               bool cancellable) {
    return std::make_unique<Win32LookupView>(m_parent, title, cancellable, m_attended);
}

std::unique_ptr<DownloadView> WindowsUserInterface::DownloadWindow(const std::string& file,
                                                                   const std::string& hostName,
                                                                   std::uint64_t size) {
    return std::make_unique<Win32DownloadView>(m_parent, m_config.download, m_config.displayName,
                                               file, hostName, size, m_attended);
}

std::optional<std::size_t> WindowsUserInterface::ChooseHost(const std::string& version,
                                                            const std::vector<Host>& hosts,
                                                            const std::function<void()>& proxy) {
    win32::SelectHostDialog select(m_config.select, m_config.displayName, version, hosts, proxy);
    return select.Ask(win32::Dialog::Front(m_parent));
}

std::optional<ProxySettings> WindowsUserInterface::ChooseProxy(const ProxySettings& current,
                                                               const std::string& why,
                                                               const ProxySettings* asking) {
    win32::ProxyDialog dialog(m_config.proxy, current, why);
    if (asking)
        dialog.AskForLogin(*asking);
    return dialog.Ask(win32::Dialog::Front(m_parent));
}

void WindowsUserInterface::ProxyNotKept(const std::string& failure) {
    const std::wstring text = win32::Wide("The new proxy settings are used until the program "
                                          "ends, but could not be kept for the next run: " +
                                          failure);
    MessageBoxW(win32::Dialog::Front(m_parent), text.c_str(), L"Proxy Configuration",
                MB_OK | MB_ICONWARNING);
}

} // namespace norvpatch
