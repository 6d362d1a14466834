// The library's questions answered with its Qt windows (UserInterface.h): the check's progress
// window and the Download dialog (each turning into the failure report), Select Host, Proxy
// Configuration and the box that says a proxy choice could not be kept. The windows belong to
// the caller's window; a dialog opens over the library's window in front, or that one.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "norvpatch/UserInterface.h"

namespace norvpatch {

struct Configuration;

class QtUserInterface : public UserInterface {
public:
    // Attended when config's parent window is on screen: the driver's unattended run never shows
    // its own, and without one nobody can answer.
    explicit QtUserInterface(const Configuration& config);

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
    // The window a dialog opens over: the last of the library's windows still there, else the
    // caller's.
    QWidget* Front() const;

    const Configuration& m_config;
    QWidget* m_parent;
    bool m_attended;
    std::vector<QPointer<QWidget>> m_windows;
};

} // namespace norvpatch
