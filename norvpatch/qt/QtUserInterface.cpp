#include "norvpatch/qt/QtUserInterface.h"

#include <QMessageBox>
#include <QPushButton>

#include "norvpatch/Session.h"
#include "norvpatch/qt/DownloadDialog.h"
#include "norvpatch/qt/ProgressWindow.h"
#include "norvpatch/qt/ProxyDialog.h"
#include "norvpatch/qt/SelectHostDialog.h"

namespace norvpatch {

namespace {

// A WaitView's calls, passed on to the Qt window that answers them.
template <class View, class Window> class WindowView : public View {
public:
    template <class... Args> explicit WindowView(Args&&... args) : m_window(args...) {}

    QWidget* Widget() { return &m_window; }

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

class QtLookupView : public WindowView<LookupView, ProgressWindow> {
public:
    using LookupView::SetStatus;
    using WindowView::WindowView;
    void SetStatus(const std::string& before, const std::string& url,
                   const std::string& after) override {
        m_window.SetStatus(before, url, after);
    }
};

class QtDownloadView : public WindowView<DownloadView, DownloadDialog> {
public:
    using WindowView::WindowView;
    void SetStallLimit(long seconds) override { m_window.SetStallLimit(seconds); }
    void ShowHost(const std::string& hostName, const std::string& note) override {
        m_window.ShowHost(hostName, note);
    }
};

} // namespace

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
    auto view = std::make_unique<QtLookupView>(m_parent, title, cancellable, m_attended);
    m_windows.emplace_back(view->Widget());
    return view;
}

std::unique_ptr<DownloadView> QtUserInterface::DownloadWindow(const std::string& file,
                                                              const std::string& hostName,
                                                              std::uint64_t size) {
    auto view = std::make_unique<QtDownloadView>(m_parent, m_config.download, m_config.displayName,
                                                 file, hostName, size, m_attended);
    m_windows.emplace_back(view->Widget());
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
