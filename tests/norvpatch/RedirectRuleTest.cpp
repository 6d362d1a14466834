// The redirect rule every transport shares, on its own: where a 3xx answer leads, and when the
// chain ends with which failure.
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "norvpatch/NetworkJob.h"
#include "norvpatch/Redirect.h"

namespace {

using norvpatch::TransferFailure;

// A job that only writes down what the rule tells it.
class RecordingJob final : public norvpatch::NetworkJob {
public:
    TransferFailure failure = TransferFailure::None;
    std::string error;
    std::string logged;

    const std::string& Address() const override { return m_address; }
    const norvpatch::NetworkSettings& Settings() const override { return m_settings; }
    std::uint64_t ResumeFrom() const override { return 0; }
    bool Cancelled() const override { return false; }
    void SetWaker(std::function<void()>) override {}
    bool BeginBody(long, const std::string&, std::int64_t) override { return true; }
    bool Deliver(const char*, std::size_t) override { return true; }
    bool Watch() override { return true; }
    void Fail(TransferFailure f, std::string e) override {
        failure = f;
        error = std::move(e);
    }
    bool Failed() const override { return failure != TransferFailure::None; }
    void Reached(long, const std::string&, bool) override {}
    void Log(const std::string& line) override { logged += line + "\n"; }
    int RedirectsTaken() const override { return 0; }
    bool CameOverPlainHttp() const override { return false; }

private:
    std::string m_address;
    norvpatch::NetworkSettings m_settings;
};

struct HopCase {
    const char* name;
    const char* location;
    int hop;                 // redirects already followed
    const char* next;        // nullptr: the chain ends
    TransferFailure failure; // when it ends
    const char* error = "";
};
void PrintTo(const HopCase& c, std::ostream* os) {
    *os << c.name;
}

class RedirectRule : public ::testing::TestWithParam<HopCase> {};

TEST_P(RedirectRule, LeadsOnOrEndsTheChain) {
    const HopCase& c = GetParam();
    RecordingJob job;
    const std::optional<std::string> next =
        norvpatch::NextHop(job, "http://example.com/feed/catalogue.ini", 302, c.location, c.hop);
    EXPECT_EQ(next.value_or("(ends)"), c.next ? c.next : "(ends)");
    EXPECT_EQ(job.failure, c.failure);
    EXPECT_EQ(job.error, c.error);
    // A hop taken is logged with where it leads; an ended chain logs nothing of its own.
    EXPECT_EQ(job.logged.empty(), !c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedirectRule,
    ::testing::Values(
        HopCase{"RelativeLocation", "../mirror/catalogue.ini", 0,
                "http://example.com/mirror/catalogue.ini", TransferFailure::None},
        HopCase{"ToHttps", "HTTPS://Other.example/c.ini", 4, "https://other.example/c.ini",
                TransferFailure::None},
        HopCase{"NoLocationIsTheStatus", "", 0, nullptr, TransferFailure::HttpError, "HTTP 302"},
        HopCase{"UnreadableLocationIsTheStatus", "http://h:99999/", 0, nullptr,
                TransferFailure::HttpError, "HTTP 302"},
        HopCase{"SixthHopEndsIt", "/next", 5, nullptr, TransferFailure::Other,
                "more than 5 redirects"},
        HopCase{"NeverToALocalFile", "file:///etc/passwd", 0, nullptr, TransferFailure::Other,
                "redirected to an address that is not http or https"},
        HopCase{"NeverToAnotherScheme", "ftp://example.com/c.ini", 0, nullptr,
                TransferFailure::Other, "redirected to an address that is not http or https"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
