#include "norvpatch/qt/QtUserInterface.h"

#include <QMessageBox>
#include <QPushButton>

#include "norvpatch/Session.h"
#include "norvpatch/WindowViews.h"
#include "norvpatch/qt/DownloadDialog.h"
#include "norvpatch/qt/ProgressWindow.h"
#include "norvpatch/qt/ProxyDialog.h"
#include "norvpatch/qt/SelectHostDialog.h"

namespace norvpatch {

QtUserInterface::QtUserInterface(const Configuration& config)
    : m_config(config), m_parent(reinterpret_cast<QWidget*>(config.parent)),
      m_attended(m_parent && m_parent->isVisible()) {}

QWidget* QtUserInterface::Front() const {
    for (auto w = m_windows.rbegin(); w != m_windows.rend(); ++w)
        if (*w)
            return *w;
    return m_parent;
}

std::unique_ptr<LookupView> QtUserInterface::LookupWindow(const std::string& title,
                                                          bool cancellable) {
    auto view = std::make_unique<WindowLookupView<ProgressWindow>>(m_parent, title, cancellable,
                                                                   m_attended);
    m_windows.emplace_back(&view->TheWindow());
    return view;
}

std::unique_ptr<DownloadView> QtUserInterface::DownloadWindow(const std::string& file,
                                                              const std::string& hostName,
                                                              std::uint64_t size) {
    auto view = std::make_unique<WindowDownloadView<DownloadDialog>>(
        m_parent, m_config.download, m_config.displayName, file, hostName, size, m_attended);
    m_windows.emplace_back(&view->TheWindow());
    return view;
}

std::optional<std::size_t> QtUserInterface::ChooseHost(const std::string& version,
                                                       const std::vector<Host>& hosts,
                                                       const std::function<void()>& proxy) {
    SelectHostDialog select(m_parent, m_config.select, m_config.displayName, version, hosts, proxy);
    m_windows.emplace_back(&select);
    const bool accepted = select.exec() == QDialog::Accepted;
    m_windows.pop_back();
    if (!accepted || select.Chosen() < 0)
        return std::nullopt;
    return std::size_t(select.Chosen());
}

std::optional<ProxySettings> QtUserInterface::ChooseProxy(const ProxySettings& current,
                                                          const std::string& why,
                                                          const ProxySettings* asking) {
    ProxyDialog dialog(Front(), m_config.proxy, current, why);
    if (asking)
        dialog.AskForLogin(*asking);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Settings();
}

void QtUserInterface::ProxyNotKept(const std::string& failure) {
    QMessageBox box(QMessageBox::Warning, "Proxy Configuration",
                    QString::fromStdString("The new proxy settings are used until the program "
                                           "ends, but could not be kept for the next run: " +
                                           failure),
                    QMessageBox::Ok, Front());
    box.setObjectName("NorvPatchProxyNotKept");
    box.button(QMessageBox::Ok)->setObjectName("okButton");
    box.exec();
}

} // namespace norvpatch
