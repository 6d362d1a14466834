// A UserInterface with no window: it answers the library's questions from a script and writes
// down, one line each, what the library asked and showed, so that a test compares the whole
// conversation. The work the library runs beside the UI is waited for here on the test's
// thread, and can be cancelled once it has received a given number of bytes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "norvpatch/Feed.h"
#include "norvpatch/UserInterface.h"

namespace testing_support {

class RecordingUi : public norvpatch::UserInterface {
public:
    using Choice = norvpatch::WaitView::Choice;

    // The script.
    bool attended = true;
    std::size_t hostChosen = 0;       // Select Host's answer
    std::deque<Choice> reportAnswers; // one per report, in order; Close when none is left
    // One per Proxy Configuration, in order: the settings accepted, or nullopt for its Cancel
    // (also when none is left).
    std::deque<std::optional<norvpatch::ProxySettings>> proxyAnswers;
    std::function<void()> beforeAnswer;   // runs when a report shows, before it is answered
    int cancelAtWait = 0;                 // the WaitFor (counted from 1) to cancel; 0: none
    std::uint64_t cancelOnceReceived = 0; // ... once its work has received this many bytes

    // What happened, one line per question or change of what is shown (progress figures are
    // left out: they depend on timing).
    std::vector<std::string> record;
    std::vector<std::string> reasonsShown; // every report's reasons, in order

    bool Attended() const override { return attended; }

    std::unique_ptr<norvpatch::LookupView> LookupWindow(const std::string& title,
                                                        bool cancellable) override {
        record.push_back("lookup window \"" + title + "\"" + (cancellable ? ", cancellable" : ""));
        return std::make_unique<Lookup>(*this);
    }
    std::unique_ptr<norvpatch::DownloadView> DownloadWindow(const std::string& file,
                                                            const std::string& hostName,
                                                            std::uint64_t size) override {
        record.push_back("download window " + file + " (" + std::to_string(size) + " bytes) from " +
                         hostName);
        return std::make_unique<Download>(*this);
    }
    std::optional<std::size_t> ChooseHost(const std::string& version,
                                          const std::vector<norvpatch::Host>& hosts,
                                          const std::function<void()>&) override {
        std::string line = "select host for " + version + ":";
        for (const norvpatch::Host& h : hosts)
            line += " " + h.name;
        record.push_back(line);
        return hostChosen;
    }
    std::optional<norvpatch::ProxySettings>
    ChooseProxy(const norvpatch::ProxySettings&, const std::string& why,
                const norvpatch::ProxySettings* asking) override {
        std::optional<norvpatch::ProxySettings> answer;
        if (!proxyAnswers.empty()) {
            answer = proxyAnswers.front();
            proxyAnswers.pop_front();
        }
        record.push_back(
            "proxy configuration \"" + why + "\"" +
            (asking ? " for " + asking->host + ":" + std::to_string(asking->port) : std::string()) +
            (answer ? ": accepted" : ": cancelled"));
        return answer;
    }
    void ProxyNotKept(const std::string& failure) override {
        record.push_back("proxy not kept: " + failure);
    }

private:
    template <class Base> class View : public Base {
    public:
        explicit View(RecordingUi& ui) : m_ui(ui) {}

        void Appear() override { m_ui.record.push_back("appear"); }
        bool Cancelled() const override { return m_cancelled; }
        bool TakeRestart() override { return false; }
        void SetProxyChooser(norvpatch::WaitView::ProxyChooser) override {}
        void ShowProgress(std::uint64_t, std::int64_t) override {}

        void WaitFor(const norvpatch::BesideWork& work) override {
            const bool cancelHere = ++m_ui.m_waits == m_ui.cancelAtWait;
            std::mutex mutex;
            std::condition_variable ended;
            bool finished = false;
            work.start([&] {
                std::lock_guard lock(mutex);
                finished = true;
                ended.notify_one();
            });
            std::unique_lock lock(mutex);
            std::optional<std::chrono::steady_clock::time_point> cancelledAt;
            while (!ended.wait_for(lock, std::chrono::milliseconds(5), [&] { return finished; })) {
                if (cancelHere && !m_cancelled && work.progress &&
                    work.progress().first >= m_ui.cancelOnceReceived) {
                    m_ui.record.push_back("user cancels");
                    m_cancelled = true;
                    cancelledAt = std::chrono::steady_clock::now();
                    lock.unlock();
                    work.cancel();
                    lock.lock();
                }
                // Cancel answers at once; work that goes on would keep the test waiting for it
                // (it holds this frame), so the run ends here, saying why.
                if (cancelledAt &&
                    std::chrono::steady_clock::now() - *cancelledAt > std::chrono::seconds(5)) {
                    std::fprintf(stderr,
                                 "RecordingUi: the work did not end within 5 s of Cancel\n");
                    std::abort();
                }
            }
        }

        Choice ShowReport(const std::string& headline, const std::vector<std::string>& reasons,
                          const std::vector<std::string>&) override {
            m_ui.reasonsShown.insert(m_ui.reasonsShown.end(), reasons.begin(), reasons.end());
            if (m_ui.beforeAnswer)
                m_ui.beforeAnswer();
            const Choice choice =
                m_ui.reportAnswers.empty() ? Choice::Close : m_ui.reportAnswers.front();
            if (!m_ui.reportAnswers.empty())
                m_ui.reportAnswers.pop_front();
            m_ui.record.push_back("report \"" + headline +
                                  "\": " + (choice == Choice::Retry ? "retry" : "close"));
            return choice;
        }
        void ShowWorking() override {
            m_cancelled = false;
            m_ui.record.push_back("working again");
        }

    protected:
        RecordingUi& m_ui;
        bool m_cancelled = false;
    };

    class Lookup : public View<norvpatch::LookupView> {
    public:
        using LookupView::SetStatus;
        using View::View;
        void SetStatus(const std::string& before, const std::string& url,
                       const std::string& after) override {
            m_ui.record.push_back("status \"" + before + url + after + "\"");
        }
    };

    class Download : public View<norvpatch::DownloadView> {
    public:
        using View::View;
        void SetStallLimit(long) override {}
        void ShowHost(const std::string& hostName, const std::string& note) override {
            m_ui.record.push_back("host " + hostName + (note.empty() ? "" : " \"" + note + "\""));
        }
    };

    int m_waits = 0;
};

} // namespace testing_support
