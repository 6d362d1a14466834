// The library's questions answered with Win32 dialogs on the system's dialog manager
// (UserInterface.h): the check's progress window and the Download window (each giving way to
// the failure report), Select Host, Proxy Configuration and the box that says a proxy choice
// could not be kept. The windows belong to the caller's window; a dialog opens over the
// library's window in front, or that one.
#pragma once

#include <windows.h>

#include "norvpatch/UserInterface.h"

namespace norvpatch {

struct Configuration;

class WindowsUserInterface : public UserInterface {
public:
    // Attended when config's parent window is on screen: the driver's unattended run never shows
    // its own, and without one nobody can answer.
    explicit WindowsUserInterface(const Configuration& config);

    bool Attended() const override { return m_attended; }
    std::unique_ptr<LookupView> LookupWindow(const std::string& title, bool cancellable) override;
    std::unique_ptr<DownloadView> DownloadWindow(const std::string& file,
                                                 const std::string& hostName,
                                                 std::uint64_t size) override;
    std::optional<std::size_t> ChooseHost(const std::string& version,
                                          const std::vector<Host>& hosts,
                                          const std::function<void()>& proxy) override;
    std::optional<ProxySettings> ChooseProxy(const ProxySettings& current, const std::string& why,
                                             const ProxySettings* asking) override;
    void ProxyNotKept(const std::string& failure) override;

private:
    const Configuration& m_config;
    HWND m_parent;
    bool m_attended;
};

} // namespace norvpatch
