#include "norvpatch/Report.h"

#include <cstdio>

#include "norvpatch/Log.h"
#include "norvpatch/TransferTypes.h"

namespace norvpatch {

// Report.h gives a Reason no failure by value-initialising it.
static_assert(TransferFailure{} == TransferFailure::None);

Reason TransferReason(const std::string& asked, const TransferOutcome& outcome) {
    return {asked, outcome.error.empty() ? "failed" : outcome.error, outcome.failure};
}

void Report::Add(Reason reason) {
    const std::string line = reason.Line();
    Log("reason: " + line);
    if (m_toStandardError)
        std::fprintf(stderr, "norvpatch: %s\n", line.c_str());
    m_reasons.push_back(std::move(reason));
}

std::vector<std::string> Report::Lines() const {
    std::vector<std::string> lines;
    for (const Reason& r : m_reasons)
        lines.push_back(r.Line());
    return lines;
}

namespace {
bool IsProxyLogin(const Reason& r) {
    return r.failure == TransferFailure::ProxyLoginNeeded ||
           r.failure == TransferFailure::ProxyLoginRefused;
}
} // namespace

TransferFailure Report::ProxyLogin() const {
    for (const Reason& r : m_reasons)
        if (IsProxyLogin(r))
            return r.failure;
    return TransferFailure::None;
}

std::string Report::ProxyLoginAsked() const {
    for (const Reason& r : m_reasons)
        if (IsProxyLogin(r))
            return r.asked;
    return "";
}

} // namespace norvpatch
