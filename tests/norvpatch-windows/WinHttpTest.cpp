// The Windows client (norvpatch/win32/WinHttp.cpp) driven through a recording job against
// loopback servers: the plain-http one the Linux tests use (on Winsock here) and, for https, the
// servers https_servers.py runs beside this test on the Linux side.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "norvpatch/NetworkJob.h"
#include "norvpatch/win32/ServerTrust.h"
#include "norvpatch/win32/WinHttp.h"
#include "tests/norvpatch/LoopbackServer.h"

using norvpatch::NetworkJob;
using norvpatch::NetworkSettings;
using norvpatch::ProxySettings;
using norvpatch::TransferFailure;
using testing_support::Fault;
using testing_support::LoopbackServer;

namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What the client told the job, in order where order matters.
struct Began {
    long status;
    std::string contentRange;
    std::int64_t contentLength;
    bool operator==(const Began&) const = default;
};
struct Reach {
    long status;
    std::string url;
    bool plainHttp;
    bool operator==(const Reach&) const = default;
};

// A job as a Transfer would be, recording every call. Its Watch applies a stall limit the way
// the Transfer's does (no new byte for stallMs), so that a test sees the client stop when the
// watch says so.
class RecordingJob final : public NetworkJob {
public:
    explicit RecordingJob(std::string address = "") : url(std::move(address)) {}

    std::string url;
    NetworkSettings settings;
    std::uint64_t resumeFrom = 0;
    std::int64_t stallMs = 0; // 0: the watch never stops the transfer

    std::vector<Began> begins;
    std::string body;
    std::vector<Reach> reached;
    TransferFailure failure = TransferFailure::None;
    std::string error;
    std::vector<std::string> log;
    std::vector<std::int64_t> watches; // when Watch was called

    void Cancel() {
        m_cancelled = true;
        std::lock_guard lock(m_wakerMutex);
        if (m_waker)
            m_waker();
    }
    bool WakerLeftSet() {
        std::lock_guard lock(m_wakerMutex);
        return bool(m_waker);
    }

    const std::string& Address() const override { return url; }
    const NetworkSettings& Settings() const override { return settings; }
    std::uint64_t ResumeFrom() const override { return resumeFrom; }
    bool Cancelled() const override { return m_cancelled; }
    void SetWaker(std::function<void()> waker) override {
        std::lock_guard lock(m_wakerMutex);
        m_waker = std::move(waker);
    }
    bool BeginBody(long status, const std::string& contentRange,
                   std::int64_t contentLength) override {
        begins.push_back({status, contentRange, contentLength});
        return true;
    }
    bool Deliver(const char* data, std::size_t size) override {
        body.append(data, size);
        m_lastByteMs = NowMs();
        return true;
    }
    bool Watch() override {
        const std::int64_t now = NowMs();
        watches.push_back(now);
        if (m_lastByteMs == 0)
            m_lastByteMs = now;
        if (stallMs > 0 && now - m_lastByteMs > stallMs) {
            Fail(TransferFailure::Stalled, "stalled");
            return false;
        }
        return true;
    }
    void Fail(TransferFailure f, std::string e) override {
        failure = f;
        error = std::move(e);
    }
    bool Failed() const override { return failure != TransferFailure::None; }
    void Reached(long status, const std::string& url, bool plainHttp) override {
        reached.push_back({status, url, plainHttp});
    }
    void Log(const std::string& line) override { log.push_back(line); }
    int RedirectsTaken() const override { return 0; }
    bool CameOverPlainHttp() const override { return false; }

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_wakerMutex;
    std::function<void()> m_waker;
    std::int64_t m_lastByteMs = 0;
};

// Runs the client on a thread of its own, as a Transfer's worker does; a client that does not end
// within limitMs fails the test (and is cancelled, then given a little more time).
class Running {
public:
    explicit Running(RecordingJob& job) : m_job(job) {
        m_startMs = NowMs();
        m_thread = std::thread([this] {
            norvpatch::RunWinHttp(m_job);
            m_endMs = NowMs();
            m_done.set_value();
        });
    }
    ~Running() { Wait(60000); }
    // How long the run took, or -1 when it did not end within limitMs.
    std::int64_t Wait(std::int64_t limitMs) {
        if (!m_thread.joinable())
            return m_endMs - m_startMs;
        if (m_ended.wait_for(std::chrono::milliseconds(limitMs)) != std::future_status::ready) {
            ADD_FAILURE() << "the client did not end within " << limitMs << " ms";
            m_job.Cancel();
            if (m_ended.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                std::fprintf(stderr, "the client does not answer Cancel either\n");
                std::_Exit(1);
            }
            m_thread.join();
            return -1;
        }
        m_thread.join();
        return m_endMs - m_startMs;
    }

private:
    RecordingJob& m_job;
    std::promise<void> m_done;
    std::future<void> m_ended = m_done.get_future();
    std::thread m_thread;
    std::int64_t m_startMs = 0;
    std::atomic<std::int64_t> m_endMs{0};
};

void RunToEnd(RecordingJob& job, std::int64_t limitMs = 20000) {
    Running run(job);
    run.Wait(limitMs);
}

std::string Bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) & 0xff);
    return s;
}

// An environment variable set (or, with null, removed) for one test.
class ScopedEnv {
public:
    ScopedEnv(const wchar_t* name, const std::string& value) : m_name(name) {
        wchar_t old[4096];
        const DWORD n = GetEnvironmentVariableW(name, old, 4096);
        if (n > 0 && n < 4096)
            m_old = std::wstring(old, n), m_had = true;
        SetEnvironmentVariableW(
            name, value.empty() ? nullptr : std::wstring(value.begin(), value.end()).c_str());
    }
    ~ScopedEnv() { SetEnvironmentVariableW(m_name, m_had ? m_old.c_str() : nullptr); }

private:
    const wchar_t* m_name;
    std::wstring m_old;
    bool m_had = false;
};

bool HasLine(const std::string& headers, const std::string& line) {
    return ("\r\n" + headers).find("\r\n" + line + "\r\n") != std::string::npos;
}

// A loopback port where nothing listens: one a server had a moment ago.
int ClosedPort() {
    LoopbackServer gone;
    return gone.Port();
}

// ---- answers ----

TEST(WinHttp, WholeFileArrivesWithTheRequestOfTheOtherClients) {
    LoopbackServer server;
    const std::string file = Bytes(700 * 1024); // several reads
    server.Serve("/f", file);
    RecordingJob job(server.Url("/f"));
    RunToEnd(job);
    EXPECT_EQ(job.failure, TransferFailure::None) << job.error;
    EXPECT_TRUE(job.body == file) << job.body.size() << " bytes";
    EXPECT_EQ(job.begins, (std::vector<Began>{{200, "", std::int64_t(file.size())}}));
    EXPECT_EQ(job.reached, (std::vector<Reach>{{200, server.Url("/f"), true}}));
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string headers = server.Requests()[0].headers;
    EXPECT_TRUE(HasLine(headers, "user-agent: norvpatch/1.0")) << headers;
    EXPECT_TRUE(HasLine(headers, "accept-encoding: identity")) << headers;
    EXPECT_EQ(headers.find("range:"), std::string::npos) << headers;
    EXPECT_FALSE(job.WakerLeftSet());
}

TEST(WinHttp, ResumeAsksForTheRestAndPassesItsRange) {
    LoopbackServer server;
    const std::string file = Bytes(50000);
    server.Serve("/f", file);
    server.HonourRanges("/f", true);
    RecordingJob job(server.Url("/f"));
    job.resumeFrom = 1000;
    RunToEnd(job);
    EXPECT_EQ(job.failure, TransferFailure::None) << job.error;
    EXPECT_TRUE(job.body == file.substr(1000));
    EXPECT_EQ(job.begins, (std::vector<Began>{{206, "bytes 1000-49999/50000", 49000}}));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(HasLine(server.Requests()[0].headers, "range: bytes=1000-"))
        << server.Requests()[0].headers;
}

TEST(WinHttp, EmptyBodyBeginsNothing) {
    LoopbackServer server;
    server.Serve("/empty", "");
    RecordingJob job(server.Url("/empty"));
    RunToEnd(job);
    EXPECT_EQ(job.failure, TransferFailure::None) << job.error;
    EXPECT_TRUE(job.begins.empty());
    EXPECT_EQ(job.reached, (std::vector<Reach>{{200, server.Url("/empty"), true}}));
}

// ---- redirects: hop by hop, through the shared rule ----

TEST(WinHttp, RedirectsAreFollowedHopByHop) {
    LoopbackServer server;
    server.Redirect("/a", "/b");
    server.Redirect("/b", server.Url("/c"));
    server.Serve("/c", "the end");
    RecordingJob job(server.Url("/a"));
    RunToEnd(job);
    EXPECT_EQ(job.failure, TransferFailure::None) << job.error;
    EXPECT_EQ(job.body, "the end");
    EXPECT_EQ(job.reached, (std::vector<Reach>{{302, server.Url("/a"), true},
                                               {302, server.Url("/b"), true},
                                               {200, server.Url("/c"), true}}));
    // One request each: WinHTTP followed none of them by itself.
    EXPECT_EQ(server.CountRequests("/a"), 1);
    EXPECT_EQ(server.CountRequests("/b"), 1);
    EXPECT_EQ(server.CountRequests("/c"), 1);
    ASSERT_EQ(job.log.size(), 2u);
    EXPECT_EQ(job.log[0], "  " + server.Url("/a") + " status=302 redirects to " + server.Url("/b"));
}

struct RedirectCase {
    const char* name;
    const char* location; // from /0; "" for none
    TransferFailure failure;
    const char* error;
};
void PrintTo(const RedirectCase& c, std::ostream* os) {
    *os << c.name;
}
class RedirectEnd : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectEnd, EndsTheChainWithItsReason) {
    LoopbackServer server;
    const std::string location = GetParam().location;
    if (location == "loop") {
        for (int i = 0; i < 7; ++i)
            server.Redirect("/" + std::to_string(i), "/" + std::to_string(i + 1));
    } else if (location.empty()) {
        server.ServeRaw("/0", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n");
    } else {
        server.Redirect("/0", location);
    }
    RecordingJob job(server.Url("/0"));
    RunToEnd(job);
    EXPECT_EQ(job.failure, GetParam().failure);
    EXPECT_EQ(job.error, GetParam().error);
    EXPECT_TRUE(job.body.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedirectEnd,
    ::testing::Values(
        RedirectCase{"MoreThanFive", "loop", TransferFailure::Other, "more than 5 redirects"},
        RedirectCase{"ToALocalFile", "file:///C:/windows/win.ini", TransferFailure::Other,
                     "redirected to an address that is not http or https"},
        RedirectCase{"WithoutLocation", "", TransferFailure::HttpError, "HTTP 302"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failures, in the other clients' words ----

struct FailureCase {
    const char* name;
    TransferFailure failure;
    const char* error;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}
class Failure : public ::testing::TestWithParam<FailureCase> {
protected:
    // The URL that gives the case's failure, served by server.
    std::string Arrange(LoopbackServer& server, RecordingJob& job);
};

std::string Failure::Arrange(LoopbackServer& server, RecordingJob& job) {
    const std::string name = GetParam().name;
    const std::string file = Bytes(100000);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    if (name == "NotFound") {
        server.SetFault("/f", Fault::NotFound);
    } else if (name == "ServerError") {
        server.SetFault("/f", Fault::ServerError);
    } else if (name == "Refused") {
        return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/f";
    } else if (name == "HostNotFound") {
        // Where no name server answers, the look-up's own end must decide, not the timeout.
        job.settings.connectTimeoutSeconds = 50;
        return "http://no-such-host.invalid:" + std::to_string(server.Port()) + "/f";
    } else if (name == "DropsMidTransfer") {
        server.Serve("/f", file, Fault::Truncate);
    } else if (name == "ResetMidTransfer") {
        server.ServeRawThenReset("/f", head + file.substr(0, 30000));
    } else if (name == "ChunksResetMidway") {
        server.ServeRawThenReset(
            "/f", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
    } else if (name == "ClosedWithoutAnswer") {
        server.ServeRaw("/f", "");
    } else if (name == "NotHttp") {
        server.ServeRaw("/f", "SSH-2.0-OpenSSH_9.2\r\n\r\n");
    } else if (name == "NoAnswerInTime") {
        job.settings.connectTimeoutSeconds = 1;
        server.SetFault("/f", Fault::Silent);
    }
    return server.Url("/f");
}

TEST_P(Failure, IsTold) {
    LoopbackServer server;
    RecordingJob job;
    job.url = Arrange(server, job);
    RunToEnd(job, 60000);
    EXPECT_EQ(job.failure, GetParam().failure);
    EXPECT_EQ(job.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Failure,
    ::testing::Values(
        FailureCase{"NotFound", TransferFailure::HttpError, "HTTP 404"},
        FailureCase{"ServerError", TransferFailure::HttpError, "HTTP 500"},
        FailureCase{"Refused", TransferFailure::ConnectionRefused, "connection refused"},
        FailureCase{"HostNotFound", TransferFailure::HostNotFound, "host name not found"},
        FailureCase{"DropsMidTransfer", TransferFailure::Other,
                    "the connection closed before the end of the file"},
        FailureCase{"ResetMidTransfer", TransferFailure::Other,
                    "the connection was reset before the end of the file"},
        FailureCase{"ChunksResetMidway", TransferFailure::Other,
                    "the connection was reset before the end of the file"},
        FailureCase{"ClosedWithoutAnswer", TransferFailure::Other,
                    "the server closed the connection without an answer"},
        FailureCase{"NotHttp", TransferFailure::Other, "the server's answer is not HTTP"},
        FailureCase{"NoAnswerInTime", TransferFailure::ConnectTimeout, "no answer within 1 s"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the proxy's login ----

struct ProxyCase {
    const char* name;
    const char* user; // "" for none
    bool loginAccepted;
    TransferFailure failure;
    const char* error;
};
void PrintTo(const ProxyCase& c, std::ostream* os) {
    *os << c.name;
}
class ProxyLogin : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyLogin, IsAskedForGivenOnceAndJudged) {
    LoopbackServer proxy;
    const std::string file = Bytes(20000);
    proxy.Serve("/f", file);
    if (GetParam().loginAccepted)
        proxy.RequireProxyLogin("/f", "tester:se:cret");
    else
        proxy.SetFault("/f", Fault::ProxyLogin);
    // The host itself is never reached: only the proxy answers.
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/f";
    RecordingJob job(url);
    job.settings.proxy.mode = ProxySettings::Mode::Manual;
    job.settings.proxy.host = "127.0.0.1";
    job.settings.proxy.port = proxy.Port();
    job.settings.proxy.user = GetParam().user;
    job.settings.proxy.SetPassword("se:cret");
    RunToEnd(job);
    EXPECT_EQ(job.failure, GetParam().failure);
    EXPECT_EQ(job.error, GetParam().error);
    EXPECT_EQ(job.body.size(), GetParam().loginAccepted ? file.size() : 0u);

    const std::vector<testing_support::Request> requests = proxy.Requests();
    const bool user = *GetParam().user != '\0';
    // Without a login at first; with one, the login as the last request's (Wine's WinHTTP asks
    // once more without it before it sends the login it was given).
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].headers.find("proxy-authorization"), std::string::npos);
    if (!user) {
        EXPECT_EQ(requests.size(), 1u);
    } else { // base64 of "tester:se:cret", as the proxy's lower-cased record holds it
        EXPECT_GE(requests.size(), 2u);
        EXPECT_LE(requests.size(), 3u);
        EXPECT_TRUE(
            HasLine(requests.back().headers, "proxy-authorization: basic dgvzdgvyonnlomnyzxq="))
            << requests.back().headers;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyLogin,
    ::testing::Values(ProxyCase{"NeededWithoutOne", "", false, TransferFailure::ProxyLoginNeeded,
                                "the proxy asks for a login"},
                      ProxyCase{"RefusedWhenGiven", "tester", false,
                                TransferFailure::ProxyLoginRefused, "the proxy refused the login"},
                      ProxyCase{"Accepted", "tester", true, TransferFailure::None, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An error through the user's proxy: the proxy's own when no proxy says it relayed it (Via).
TEST(WinHttp, AnErrorIsTheProxysOwnUnlessItSaysItRelayedIt) {
    const struct {
        const char* answer;
        const char* error;
    } rows[] = {
        {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", "the proxy answered HTTP 502"},
        {"HTTP/1.1 404 Not Found\r\nVia: 1.1 loopback\r\nContent-Length: 0\r\n\r\n", "HTTP 404"},
    };
    for (const auto& row : rows) {
        LoopbackServer proxy;
        proxy.ServeRaw("/f", row.answer);
        RecordingJob job("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/f");
        job.settings.proxy.mode = ProxySettings::Mode::Manual;
        job.settings.proxy.host = "127.0.0.1";
        job.settings.proxy.port = proxy.Port();
        RunToEnd(job);
        EXPECT_EQ(job.failure, TransferFailure::HttpError);
        EXPECT_EQ(job.error, row.error);
    }
}

// A login written into the URL goes to a server that asks for one, once; a second 401 is the
// server's refusal.
TEST(WinHttp, LoginInTheUrlIsGivenToAServerThatAsks) {
    LoopbackServer server;
    server.ServeRaw("/f", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"feed\"\r\n"
                          "Content-Length: 0\r\n\r\n");
    RecordingJob job("http://tester:se%3Acret@127.0.0.1:" + std::to_string(server.Port()) + "/f");
    RunToEnd(job);
    EXPECT_EQ(job.failure, TransferFailure::HttpError);
    EXPECT_EQ(job.error, "HTTP 401");
    const std::vector<testing_support::Request> requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_LE(requests.size(), 3u);
    EXPECT_EQ(requests[0].headers.find("authorization"), std::string::npos);
    // base64 of "tester:se:cret", the password decoded, as the lower-cased record holds it
    EXPECT_TRUE(HasLine(requests.back().headers, "authorization: basic dgvzdgvyonnlomnyzxq="))
        << requests.back().headers;
}

// ---- Cancel and the limits ----

TEST(WinHttp, CancelAnswersAtOnceWhileTheServerSaysNothing) {
    LoopbackServer server;
    server.SetFault("/f", Fault::Silent);
    RecordingJob job(server.Url("/f"));
    Running run(job);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::int64_t cancelMs = NowMs();
    job.Cancel();
    ASSERT_GE(run.Wait(5000), 0);
    EXPECT_LT(NowMs() - cancelMs, 300);
    EXPECT_TRUE(job.reached.size() == 1 && job.reached[0].status == 0);
}

TEST(WinHttp, CancelAnswersAtOnceDuringATlsHandshake) {
    // A plain server takes the client's first TLS words for the start of a request and waits
    // for its end: the handshake never ends.
    LoopbackServer server;
    RecordingJob job("https://127.0.0.1:" + std::to_string(server.Port()) + "/f");
    Running run(job);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::int64_t cancelMs = NowMs();
    job.Cancel();
    ASSERT_GE(run.Wait(5000), 0);
    EXPECT_LT(NowMs() - cancelMs, 300);
}

TEST(WinHttp, WatchIsAskedFiveTimesASecondAndStopsAStall) {
    LoopbackServer server;
    server.Serve("/f", Bytes(200000), Fault::Stall); // half, then silence
    RecordingJob job(server.Url("/f"));
    job.stallMs = 1000;
    Running run(job);
    const std::int64_t took = run.Wait(10000);
    EXPECT_EQ(job.failure, TransferFailure::Stalled) << job.error;
    EXPECT_EQ(job.body.size(), 100000u);
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 2500);
    // While no byte came: about every 200 ms.
    const std::int64_t last = job.watches.empty() ? 0 : job.watches.back();
    const auto inLastSecond = std::count_if(job.watches.begin(), job.watches.end(),
                                            [&](std::int64_t t) { return last - t < 1000; });
    EXPECT_GE(inLastSecond, 4);
    EXPECT_LE(inLastSecond, 7);
}

// ---- the name a certificate is for ----

// A certificate of data/ (PEM, made once with openssl: only its names matter here).
std::shared_ptr<const CERT_CONTEXT> Certificate(const std::string& name) {
    std::ifstream in(std::string(NORVPATCH_WINHTTP_TEST_DATA) + "/" + name + ".pem");
    std::stringstream pem;
    pem << in.rdbuf();
    const std::string text = pem.str();
    DWORD size = 0;
    if (text.empty() ||
        !CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr))
        return nullptr;
    std::vector<BYTE> der(size);
    CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                         &size, nullptr, nullptr);
    return std::shared_ptr<const CERT_CONTEXT>(
        CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size),
        [](PCCERT_CONTEXT c) { CertFreeCertificateContext(c); });
}

TEST(CertificateNames, AsTheOtherClientsMatchThem) {
    struct Row {
        const char* certificate;
        const char* host;
        bool names;
    };
    const Row rows[] = {
        // "*." stands for exactly one whole label.
        {"wildcard", "a.example.test", true},
        {"wildcard", "A.EXAMPLE.test", true},
        {"wildcard", "example.test", false},
        {"wildcard", "a.b.example.test", false},
        {"wildcard", "a.example.test.evil", false},
        {"wildcard", "ignored.example.test", true}, // through the pattern, not the common name
        // The common name counts only when no DNS name is given.
        {"common-name-only", "host.example.test", true},
        {"common-name-only", "host.example.test.", true},
        {"common-name-only", "other.example.test", false},
        {"names-and-common-name", "other.example.test", true},
        {"names-and-common-name", "cn.example.test", false},
        // An address is matched as an address, never as a name or a common name.
        {"addresses", "127.0.0.1", true},
        {"addresses", "::1", true},
        {"addresses", "0:0:0:0:0:0:0:1", true},
        {"addresses", "127.0.0.2", false},
        {"addresses", "localhost", true},
        {"address-as-common-name", "10.0.0.1", false},
    };
    for (const Row& row : rows) {
        const auto certificate = Certificate(row.certificate);
        ASSERT_TRUE(certificate) << row.certificate;
        EXPECT_EQ(norvpatch::win32::CertificateNames(certificate.get(), row.host), row.names)
            << row.certificate << " for " << row.host;
    }
}

// ---- https, against the servers https_servers.py runs ----

std::string TestEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

class Https : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestEnv("NORVPATCH_TEST_HTTPS").empty())
            GTEST_SKIP() << "no https server: run through https_servers.py (as CTest does)";
    }
    const std::string server = TestEnv("NORVPATCH_TEST_HTTPS");
    const std::string wrongName = TestEnv("NORVPATCH_TEST_HTTPS_WRONG_NAME");
    const std::string ca = TestEnv("NORVPATCH_TEST_CA");
    const std::string otherCa = TestEnv("NORVPATCH_TEST_OTHER_CA");
};

std::string ServedBody() {
    std::string s;
    char line[16];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(line, sizeof line, "line %05d\n", i);
        s += line;
    }
    return s;
}

TEST_F(Https, TrustIsTheNamedBundleOrTheSystemStore) {
    struct Row {
        const char* name;
        std::string curlBundle, certFile, url;
        const char* untrustedBy; // null: trusted
    };
    const std::vector<Row> rows = {
        {"SslCertFile", "", ca, server + "/file", nullptr},
        {"CurlBundleFirst", ca, otherCa, server + "/file", nullptr},
        {"SystemStore", "", "", server + "/file", "the system's certificate store"},
        {"OtherAuthority", "", otherCa, server + "/file", nullptr},
        {"WrongName", "", ca, wrongName + "/file", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv curl(L"CURL_CA_BUNDLE", row.curlBundle);
        ScopedEnv file(L"SSL_CERT_FILE", row.certFile);
        RecordingJob job(row.url);
        RunToEnd(job);
        const std::string name = row.name;
        if (name == "SslCertFile" || name == "CurlBundleFirst") {
            EXPECT_EQ(job.failure, TransferFailure::None) << job.error;
            EXPECT_TRUE(job.body == ServedBody()) << job.body.size() << " bytes";
            EXPECT_EQ(job.reached, (std::vector<Reach>{{200, row.url, false}}));
            continue;
        }
        EXPECT_EQ(job.failure, TransferFailure::CertificateUntrusted) << job.error;
        EXPECT_TRUE(job.body.empty());
        if (row.untrustedBy)
            EXPECT_EQ(job.error, std::string("certificate not trusted by ") + row.untrustedBy);
        else
            EXPECT_EQ(job.error, "certificate not trusted by the CA bundle " + row.certFile +
                                     " (from SSL_CERT_FILE)");
    }
}

TEST_F(Https, AHopOverPlainHttpIsTold) {
    LoopbackServer plain;
    plain.Serve("/f", "plain");
    ScopedEnv curl(L"CURL_CA_BUNDLE", "");
    ScopedEnv file(L"SSL_CERT_FILE", ca);
    RecordingJob job(server + "/redirect?to=" + plain.Url("/f"));
    RunToEnd(job);
    EXPECT_EQ(job.failure, TransferFailure::None) << job.error;
    EXPECT_EQ(job.body, "plain");
    EXPECT_EQ(job.reached,
              (std::vector<Reach>{{302, server + "/redirect?to=" + plain.Url("/f"), false},
                                  {200, plain.Url("/f"), true}}));
}

} // namespace
