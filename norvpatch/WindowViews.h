// The views of UserInterface.h answered by a toolkit's windows: every call passed on to the
// window's member of the same name, so that the Qt answer (qt/) and the Win32 one (win32/)
// differ only in their windows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "norvpatch/UserInterface.h"

namespace norvpatch {

template <class View, class Window> class WindowView : public View {
public:
    template <class... Args> explicit WindowView(Args&&... args) : m_window(args...) {}

    Window& TheWindow() { return m_window; }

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

template <class Window> class WindowLookupView final : public WindowView<LookupView, Window> {
public:
    using LookupView::SetStatus;
    using WindowView<LookupView, Window>::WindowView;
    void SetStatus(const std::string& before, const std::string& url,
                   const std::string& after) override {
        this->m_window.SetStatus(before, url, after);
    }
};

template <class Window> class WindowDownloadView final : public WindowView<DownloadView, Window> {
public:
    using WindowView<DownloadView, Window>::WindowView;
    void SetStallLimit(long seconds) override { this->m_window.SetStallLimit(seconds); }
    void ShowHost(const std::string& hostName, const std::string& note) override {
        this->m_window.ShowHost(hostName, note);
    }
};

} // namespace norvpatch
