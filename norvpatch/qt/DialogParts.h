// Pieces every library dialog shares: the configured bitmap, the optional Help button, and
// the window that a transfer runs under.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "norvpatch/NorvPatch.h"
#include "norvpatch/UserInterface.h"

class QBoxLayout;
class QDialogButtonBox;
class QEventLoop;
class QPushButton;
class QTimer;

namespace norvpatch {

// Adds the bitmap (objectName "imageLabel") to layout when file is set and loads; otherwise
// adds nothing. Returns whether it was added.
bool AddImage(QBoxLayout* layout, const std::string& file);

// Adds a "&Help" button (objectName "helpButton") that calls help, when help is set.
QPushButton* AddHelpButton(QDialogButtonBox* buttons, NR_HelpCallback help);

// Keeps container's hidden children out of what assistive technology walks, so that a screen
// reader meets only what is on screen: the progress part is gone while the report shows, and
// Details until it is asked for. For windows and plain containers, not for Qt's own views.
void SpeakOnlyShownChildren(QWidget* container);

// A modal window shown while a transfer runs: the Qt side of a WaitView (UserInterface.h), whose
// calls QtUserInterface.h forwards to it. The user's cancel (button, Escape, close box) reaches
// the work it waits for; a window that may not be cancelled ignores all three. When an
// operation fails, the same window turns into its failure report (ShowReport).
//
// An unattended window (no visible owner: nobody is there to answer it) shows itself only once
// it has been wanted for about half a second, so quick steps open nothing; the flow never asks
// it for a report.
class WaitWindow : public QDialog {
public:
    WaitWindow(QWidget* parent, bool cancellable, bool attended);

    // show() when attended; otherwise show() once the window has been wanted for ~0.5 s.
    void Appear();

    // True after the user's cancel, and after a restart request (see TakeRestart).
    bool Cancelled() const { return m_stop != Stop::None; }
    // Whether the running transfer was stopped because the user chose a new proxy, so that
    // the flow starts over rather than ending as cancelled. Clears the request.
    bool TakeRestart();

    // What "Proxy..." does; without it the report has no "Proxy..." button.
    using ProxyChooser = WaitView::ProxyChooser;
    void SetProxyChooser(ProxyChooser chooser) { m_chooseProxy = std::move(chooser); }

    // Called about ten times a second while a transfer runs.
    virtual void ShowProgress(std::uint64_t received, std::int64_t expected);

    // Keeps this (UI) thread's events flowing, the progress shown, until work has called
    // finished; the user's cancel, or new proxy settings, meanwhile call work.cancel.
    void WaitFor(const BesideWork& work);

    using Choice = WaitView::Choice;
    // Replaces the progress with the failure report: the headline ("reportHeadline"), one item
    // per reason ("reasonList": each wrapped to the list's width, a word too wide for it shortened
    // in its middle, the whole line the item's text and tool tip), and a Details view
    // ("detailsView", hidden until "detailsButton" shows it) holding the operation's trace.
    // Returns when the user chose Retry ("retryButton"; or accepted new proxy settings through
    // "reportProxyButton", there only with a chooser) or Close ("closeButton", also Escape,
    // the close box).
    Choice ShowReport(const std::string& headline, const std::vector<std::string>& reasons,
                      const std::vector<std::string>& trace);
    // Back from the report to the progress, for another attempt.
    void ShowWorking();

    void reject() override;

protected:
    void RequestCancel();
    // The subclass's progress part (shown while working) and the layout the report goes to.
    void SetWorkingPart(QWidget* working, QBoxLayout* column);
    // Adds "Proxy..." (objectName "proxyButton"): while a transfer runs, new settings stop it
    // and the flow starts over with them.
    void AddRunningProxyButton(QDialogButtonBox* buttons);
    virtual void ResetProgress() {}
    // Makes the window's contents, once, right before it is first shown (or turned into a
    // report): a step that ends before an unattended window appears builds none of it.
    virtual void Build() {}

private:
    enum class Stop { None, Cancel, Restart };
    void StopWith(Stop why);
    void DropReport();
    void EnsureBuilt();

    bool m_cancellable;
    bool m_attended;
    Stop m_stop = Stop::None;
    std::function<void()> m_onCancel; // the running work's cancel, while WaitFor waits
    ProxyChooser m_chooseProxy;
    QWidget* m_working = nullptr;
    QBoxLayout* m_column = nullptr;
    QWidget* m_report = nullptr;
    QEventLoop* m_reportLoop = nullptr;
    QTimer* m_appearTimer = nullptr;
    bool m_built = false;
};

} // namespace norvpatch
