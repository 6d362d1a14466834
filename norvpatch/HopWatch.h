// The watch an http client keeps over one request of a chain (one hop): Cancel answered at once,
// and every kTickMs (about five times a second, as NetworkJob.h asks) the limits: the connect
// timeout until the answer's head is in, then the job's own Watch(). The library's own client
// and the Windows client keep it alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "norvpatch/NetworkJob.h"
#include "norvpatch/SteadyClock.h"

namespace norvpatch {

class HopWatch {
public:
    static constexpr std::int64_t kTickMs = 200;

    // At the start of a hop: its connect timeout counts from now.
    void Start() {
        m_startMs = NowMs();
        m_nextTickMs = m_startMs + kTickMs;
    }

    // How long a wait may last before the next look (0 when one is due).
    std::int64_t UntilNextLook() const {
        return std::clamp<std::int64_t>(m_nextTickMs - NowMs(), 0, kTickMs);
    }

    // False: stop, the job cancelled or a limit passed (then the failure is set on job).
    // answered: the head of the answer is in.
    bool Check(NetworkJob& job, bool answered) {
        if (job.Cancelled())
            return false;
        const std::int64_t now = NowMs();
        if (now < m_nextTickMs)
            return true;
        m_nextTickMs = now + kTickMs;
        const long seconds = job.Settings().connectTimeoutSeconds;
        if (!answered && now - m_startMs > seconds * 1000) {
            job.Fail(TransferFailure::ConnectTimeout,
                     "no answer within " + std::to_string(seconds) + " s");
            return false;
        }
        return job.Watch();
    }

private:
    std::int64_t m_startMs = 0;
    std::int64_t m_nextTickMs = 0;
};

} // namespace norvpatch
