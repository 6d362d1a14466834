// What the library asks of a person, and what it shows one, in one place: which host to fetch
// from, which proxy to use (and its login), what to do after a failure (Retry, Proxy...,
// Details, Close), and the progress of a step with its Cancel. The operations (Operations.h)
// see only this; the Qt windows (qt/QtUserInterface.h) are one answer to it, a recording fake in
// the tests another. Nothing here is a window: a run that nobody attends (Attended() false)
// goes through the same calls, and its answers are the ones that ask nobody.
//
// Every call comes from the thread that called the operation (the caller's UI thread), and
// returns there; only the work given to WaitView::WaitFor runs elsewhere (BesideUi.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvpatch/NorvPatch.h"
#include "norvpatch/Proxy.h"

namespace norvpatch {

struct Host;

// How the caller dressed a dialog: its bitmap and its Help button.
struct DialogLook {
    std::string imageFile;          // "" for none
    NR_HelpCallback help = nullptr; // null for no Help button
};

// Work that runs on some other thread while the UI thread waits for it (see BesideUi.h).
struct BesideWork {
    // Starts the work; it calls finished once, from any thread, when it has ended.
    std::function<void(std::function<void()> finished)> start;
    // Asks the work to end soon (it still calls finished); called on the UI thread.
    std::function<void()> cancel;
    // Bytes received so far and expected (-1 unknown), for the progress; may be empty.
    std::function<std::pair<std::uint64_t, std::int64_t>()> progress;
};

// The window one step of an operation runs under, from its start to its result: it shows the
// progress, takes the user's Cancel, and turns into the failure report when the step failed.
class WaitView {
public:
    virtual ~WaitView() = default;

    // Shows the view: at once when attended, else only once it has been wanted for about half
    // a second, so that quick steps open nothing.
    virtual void Appear() = 0;

    // True after the user's cancel, and after a restart request (see TakeRestart).
    virtual bool Cancelled() const = 0;
    // Whether the running work was stopped because the user chose a new proxy, so that the
    // operation starts over rather than ending as cancelled. Clears the request.
    virtual bool TakeRestart() = 0;

    // What "Proxy..." does (in the view while it works, and in its report): opens Proxy
    // Configuration with a line saying why ("" for none) and returns whether new settings were
    // accepted. Without one, the view offers no "Proxy...".
    using ProxyChooser = std::function<bool(const std::string& why)>;
    virtual void SetProxyChooser(ProxyChooser chooser) = 0;

    virtual void ShowProgress(std::uint64_t received, std::int64_t expected) = 0;

    // Returns once work has called finished, keeping the view alive meanwhile (its events, and
    // the progress about ten times a second). A cancel by the user, or new proxy settings,
    // meanwhile calls work.cancel and still waits for finished.
    virtual void WaitFor(const BesideWork& work) = 0;

    enum class Choice { Retry, Close };
    // The failure report: the headline, one line per reason, and the operation's trace behind
    // Details. Returns the user's choice: Retry (or new proxy settings accepted through its
    // "Proxy...") or Close. Asked only when attended.
    virtual Choice ShowReport(const std::string& headline, const std::vector<std::string>& reasons,
                              const std::vector<std::string>& trace) = 0;
    // Back from the report to the progress, for another attempt.
    virtual void ShowWorking() = 0;
};

// The view of a check, and of the lookup that comes before a download.
class LookupView : public WaitView {
public:
    // before, url and after as one line; a view too narrow for it shortens the url.
    virtual void SetStatus(const std::string& before, const std::string& url,
                           const std::string& after) = 0;
    void SetStatus(const std::string& text) { SetStatus(text, "", ""); }
};

// The view of the patch's download.
class DownloadView : public WaitView {
public:
    // How long a host may send nothing before the next one is tried, for the view to say how
    // long it waits.
    virtual void SetStallLimit(long seconds) = 0;
    // The host the patch now comes from, and why when it is not the first ("" for none).
    virtual void ShowHost(const std::string& hostName, const std::string& note) = 0;
};

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Whether somebody is there to answer: when not, no question is asked (the hosts are taken
    // in their order, no report, no Proxy Configuration) and each reason goes to standard error.
    virtual bool Attended() const = 0;

    virtual std::unique_ptr<LookupView> LookupWindow(const std::string& title,
                                                     bool cancellable) = 0;
    virtual std::unique_ptr<DownloadView>
    DownloadWindow(const std::string& file, const std::string& hostName, std::uint64_t size) = 0;

    // Select Host: the index of the host the user chose, or nullopt when cancelled. proxy is
    // what its "Proxy..." does.
    virtual std::optional<std::size_t> ChooseHost(const std::string& version,
                                                  const std::vector<Host>& hosts,
                                                  const std::function<void()>& proxy) = 0;

    // Proxy Configuration on current, with a line saying why it opened ("" for none). asking:
    // the proxy that wants a login, shown as the manual one so that only the login needs
    // typing. The accepted settings, or nullopt when cancelled.
    virtual std::optional<ProxySettings> ChooseProxy(const ProxySettings& current,
                                                     const std::string& why,
                                                     const ProxySettings* asking) = 0;
    // Tells the user that accepted proxy settings could not be kept for the next run, and why.
    virtual void ProxyNotKept(const std::string& failure) = 0;
};

} // namespace norvpatch
