#include "norvpatch/BesideUi.h"

#include <thread>

#include "norvpatch/Transfer.h"
#include "norvpatch/UserInterface.h"

namespace norvpatch {

bool RunTransfer(Transfer& t, WaitView& view) {
    if (view.Cancelled())
        return false;
    view.WaitFor({
        [&t](std::function<void()> finished) { t.Start(std::move(finished)); },
        [&t] { t.Cancel(); },
        [&t] {
            return std::pair{t.Received(), t.Expected()};
        },
    });
    if (view.Cancelled())
        t.Cancel();
    t.Wait();
    view.ShowProgress(t.Received(), t.Expected());
    return !view.Cancelled();
}

void RunJob(WaitView& view, bool small, const std::function<void(const std::atomic<bool>&)>& job) {
    std::atomic<bool> cancelled = view.Cancelled();
    if (small) {
        job(cancelled);
        return;
    }
    std::thread worker;
    view.WaitFor({
        [&](std::function<void()> finished) {
            worker = std::thread([&job, &cancelled, finished = std::move(finished)] {
                job(cancelled);
                finished();
            });
        },
        [&cancelled] { cancelled = true; },
        {},
    });
    worker.join();
}

} // namespace norvpatch
