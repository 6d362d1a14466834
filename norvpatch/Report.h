// Why an operation did not end well, one line per server, host or transfer it tried: what it
// asked, and what happened, in plain words. The lines go to the failure report; in an
// unattended run they also go to standard error, as "norvpatch: <line>".
#pragma once

#include <string>
#include <vector>

namespace norvpatch {

// TransferTypes.h; a reason needs no more of it than these names.
enum class TransferFailure;
struct TransferOutcome;

struct Reason {
    std::string asked;    // the URL, folder or field concerned; "" for the operation as a whole
    std::string happened; // "connection refused", "size differs from the catalogue", ...
    TransferFailure failure{}; // for a failed transfer, its kind; else TransferFailure::None

    std::string Line() const { return asked.empty() ? happened : asked + ": " + happened; }
};

// The reason for a transfer of asked that did not end well.
Reason TransferReason(const std::string& asked, const TransferOutcome& outcome);

class Report {
public:
    explicit Report(bool toStandardError) : m_toStandardError(toStandardError) {}

    void Add(Reason reason);
    void Add(const std::string& asked, const std::string& happened) { Add({asked, happened}); }

    bool Empty() const { return m_reasons.empty(); }
    std::vector<std::string> Lines() const;
    // ProxyLoginNeeded or ProxyLoginRefused when some transfer met the proxy's 407; else None.
    TransferFailure ProxyLogin() const;
    // The URL that transfer asked for ("" when none met a 407).
    std::string ProxyLoginAsked() const;

private:
    bool m_toStandardError;
    std::vector<Reason> m_reasons;
};

} // namespace norvpatch
