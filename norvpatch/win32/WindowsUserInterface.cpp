#include "norvpatch/win32/WindowsUserInterface.h"

#include "norvpatch/Session.h"
#include "norvpatch/WindowViews.h"
#include "norvpatch/win32/DownloadWindow.h"
#include "norvpatch/win32/ProgressWindow.h"
#include "norvpatch/win32/ProxyDialog.h"
#include "norvpatch/win32/SelectHostDialog.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch {

WindowsUserInterface::WindowsUserInterface(const Configuration& config)
    : m_config(config), m_parent(config.parent),
      m_attended(m_parent && IsWindow(m_parent) && IsWindowVisible(m_parent)) {}

std::unique_ptr<LookupView> WindowsUserInterface::LookupWindow(const std::string& title,
                                                               bool cancellable) {
    return std::make_unique<WindowLookupView<win32::ProgressWindow>>(m_parent, title, cancellable,
                                                                     m_attended);
}

std::unique_ptr<DownloadView> WindowsUserInterface::DownloadWindow(const std::string& file,
                                                                   const std::string& hostName,
                                                                   std::uint64_t size) {
    return std::make_unique<WindowDownloadView<win32::DownloadWindow>>(
        m_parent, m_config.download, m_config.displayName, file, hostName, size, m_attended);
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
