// The library's own plain-http client where the loopback feeds of the other tests do not reach:
// the ways an answer's body can be framed and answers it must refuse, a redirect chain it hands
// to the network part half way, Cancel and the connect timeout before any answer, the request it
// sends, and the proxy rule that decides whether a proxy takes the request instead.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TestCertificates.h"

using namespace testing_support;

namespace {

const std::string kCatalogue =
    CatalogueSection("NorvDemo", "1.1", "p", "#!/bin/sh\necho patched\n" + std::string(500, '#'));

// One chunk of the chunked coding: the size in upper-case hexadecimal, then the extension.
std::string Chunk(const std::string& data, const std::string& extension = "") {
    char size[32];
    std::snprintf(size, sizeof size, "%zX", data.size());
    return size + extension + "\r\n" + data + "\r\n";
}

const std::string kThird = kCatalogue.substr(0, kCatalogue.size() / 3);
const std::string kRest = kCatalogue.substr(kThird.size());
const std::string kChunks = Chunk(kThird, ";name=value") +
                            Chunk(kRest.substr(0, kRest.size() / 2), " ; x=\"y\"") +
                            Chunk(kRest.substr(kRest.size() / 2));
const std::string kLength = "Content-Length: " + std::to_string(kCatalogue.size()) + "\r\n";

// An answer's head for the catalogue of exactly bytes, its blank line included.
std::string HeadOf(std::size_t bytes) {
    const std::string start = "HTTP/1.1 200 OK\r\n" + kLength + "X-Filler: ";
    return start + std::string(bytes - start.size() - 4, 'x') + "\r\n\r\n";
}

// A loopback feed whose catalogue answer is whatever a row says; the check runs unattended with
// the trace on, so that the reason can be read from it.
class PlainHttpFeed : public ::testing::Test {
public:
    QTemporaryDir dir;
    LoopbackServer server;
    std::string log = QDir(dir.path()).filePath("trace.log").toStdString();

    void SetUp() override {
        ASSERT_NE(server.Port(), 0);
        server.Serve("/catalogue.ini.sig", SignWithTrustedKey(kCatalogue));
    }
    NR_RESULT Check(const std::string& directoryServer) {
        LibraryConfig s;
        s.parent = nullptr;
        s.servers = {directoryServer};
        ScopedEnv trace("NORVPATCH_LOG", log.c_str());
        Configure(s);
        return NR_CheckForPatch(false);
    }
    std::string Trace() const { return ReadFile(log); }
};

struct AnswerCase {
    const char* name;
    std::string answer; // the whole answer to the catalogue's request, as sent
    const char* reason; // null: the catalogue arrives whole and the patch is found
    bool reset = false; // the server resets the connection after the answer instead of closing
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class PlainHttpAnswer : public PlainHttpFeed, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PlainHttpAnswer, IsReadAsFramedOrRefusedWithItsReason) {
    const AnswerCase& c = GetParam();
    if (c.reset)
        server.ServeRawThenReset("/catalogue.ini", c.answer);
    else
        server.ServeRaw("/catalogue.ini", c.answer);
    const NR_RESULT result = Check(server.Url("/"));
    if (!c.reason) {
        EXPECT_EQ(result, NR_PATCH_FOUND) << Trace();
        return;
    }
    EXPECT_EQ(result, NR_NO_CONNECTION);
    EXPECT_NE(Trace().find("error=\"" + std::string(c.reason) + "\""), std::string::npos)
        << Trace();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlainHttpAnswer,
    ::testing::Values(
        AnswerCase{"ChunkedWithExtensionsAndTrailers",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + kChunks +
                       "0;last\r\nX-Checksum: none\r\n\r\n",
                   nullptr},
        AnswerCase{"ChunkedOutweighsContentLength",
                   "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n" +
                       kChunks + "0\r\n\r\n",
                   nullptr},
        AnswerCase{"BodyUntilTheServerCloses",
                   "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kCatalogue, nullptr},
        AnswerCase{"BodyUntilTheServerResets",
                   "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kCatalogue,
                   "the connection was reset before the end of the file", true},
        AnswerCase{"ResetWithoutAnAnswer", "", "the server reset the connection without an answer",
                   true},
        AnswerCase{"ResetAfterTheWholeLength",
                   "HTTP/1.1 200 OK\r\n" + kLength + "\r\n" + kCatalogue, nullptr, true},
        AnswerCase{"FieldNameWithABlankBeforeItsColon",
                   "HTTP/1.1 200 OK\r\nContent-Length : 3\r\n" + kLength + "\r\n" + kCatalogue,
                   "the server's answer is not HTTP"},
        AnswerCase{"ContinueBeforeTheAnswer",
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n" + kLength + "\r\n" +
                       kCatalogue,
                   nullptr},
        AnswerCase{"ChunkedCutOffBeforeTheLastChunk",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + kChunks,
                   "the connection closed before the end of the file"},
        AnswerCase{"ChunkSizeThatIsNotHexadecimal",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + kCatalogue,
                   "the server's answer is not HTTP"},
        AnswerCase{"OversizedHeader",
                   "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(70000, 'x') + "\r\n" + kLength +
                       "\r\n" + kCatalogue,
                   "the server's answer has too long a header"},
        AnswerCase{"HeadOfExactly64KiB", HeadOf(64 * 1024) + kCatalogue, nullptr},
        AnswerCase{"HeadOneByteOver64KiB", HeadOf(64 * 1024 + 1) + kCatalogue,
                   "the server's answer has too long a header"},
        AnswerCase{"NotHttp", "SSH-2.0-Server\r\n\r\n", "the server's answer is not HTTP"},
        AnswerCase{"ClosedWithoutAWord", "", "the server closed the connection without an answer"}),
    [](const auto& info) { return std::string(info.param.name); });

// A host list cut inside a url= line by a reset must fail as a host list, not send the download
// to the cut URL.
TEST_F(PlainHttpFeed, AHostListCutByAResetIsNoHostList) {
    const std::string mirror = server.Url("/mirror/");
    server.Serve("/catalogue.ini", kCatalogue);
    const std::string hosts = "[Mirror]\nurl=" + mirror + "\n";
    server.ServeRawThenReset("/hosts.ini", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" +
                                               hosts.substr(0, hosts.size() - 8));
    QTemporaryDir patches;
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {server.Url("/")};
    s.patchFolder = patches.path().toStdString();
    ScopedEnv trace("NORVPATCH_LOG", log.c_str());
    Configure(s);
    EXPECT_EQ(NR_DownloadPatch(), NR_NO_HOST_LIST) << Trace();
    EXPECT_NE(Trace().find("error=\"the connection was reset before the end of the file\""),
              std::string::npos)
        << Trace();
    for (const Request& r : server.Requests())
        EXPECT_EQ(r.path.rfind("/mirror", 0), std::string::npos) << r.path;
}

TEST_F(PlainHttpFeed, TheRequestNamesTheHostAndTheClientAndAsksForTheBytesAsTheyAre) {
    server.Serve("/catalogue.ini", kCatalogue);
    ASSERT_EQ(Check(server.Url("/")), NR_PATCH_FOUND) << Trace();
    const std::vector<Request> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    const std::string& headers = requests.front().headers;
    for (const std::string& field :
         {"host: 127.0.0.1:" + std::to_string(server.Port()),
          std::string("user-agent: norvpatch/1.0"), std::string("accept-encoding: identity")})
        EXPECT_NE(headers.find(field + "\r\n"), std::string::npos) << field << "\n" << headers;
    // HTTP/1.1's default: the server may leave the connection open for the next request.
    EXPECT_EQ(headers.find("connection:"), std::string::npos) << headers;
}

TEST_F(PlainHttpFeed, AServerThatNeverAnswersIsGivenUpAfterTheConnectTimeout) {
    ScopedEnv timeout("NORVPATCH_CONNECT_TIMEOUT", "1");
    server.Serve("/catalogue.ini", kCatalogue, Fault::Silent);
    EXPECT_EQ(Check(server.Url("/")), NR_NO_CONNECTION);
    EXPECT_NE(Trace().find("error=\"no answer within 1 s\""), std::string::npos) << Trace();
}

TEST_F(PlainHttpFeed, CancelEndsACheckThatAServerNeverAnswersAtOnce) {
    ScopedEnv timeout("NORVPATCH_CONNECT_TIMEOUT", "60");
    server.Serve("/catalogue.ini", kCatalogue, Fault::Silent);
    LibraryConfig s;
    s.servers = {server.Url("/")};
    Configure(s);
    QElapsedTimer sinceCancel;
    UserScript user;
    user.Then("NorvPatchProgressDialog", [&](QWidget* w) {
        // Only once the request is out: the client is waiting for the answer.
        while (server.CountRequests("/catalogue.ini") == 0)
            QThread::msleep(5);
        sinceCancel.start();
        Click(w, "cancelButton");
    });
    EXPECT_EQ(NR_CheckForPatch(true), NR_USER_ABORTED);
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000);
}

// ---- a host given by name ----

struct NameCase {
    const char* name;
    const char* host;
    const char* reason; // null: the catalogue arrives
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class HostName : public PlainHttpFeed, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HostName, IsLookedUpBesideTheTransfer) {
    // Where no name server answers, the look-up's own end must decide, not the connect timeout.
    ScopedEnv timeout("NORVPATCH_CONNECT_TIMEOUT", "50");
    server.Serve("/catalogue.ini", kCatalogue);
    const NR_RESULT result =
        Check("http://" + std::string(GetParam().host) + ":" + std::to_string(server.Port()) + "/");
    if (!GetParam().reason) {
        EXPECT_EQ(result, NR_PATCH_FOUND) << Trace();
        return;
    }
    EXPECT_EQ(result, NR_NO_CONNECTION);
    EXPECT_NE(Trace().find("error=\"" + std::string(GetParam().reason) + "\""), std::string::npos)
        << Trace();
}

// localhost may come as ::1 first, where nothing listens: the next address is tried.
INSTANTIATE_TEST_SUITE_P(Table, HostName,
                         ::testing::Values(NameCase{"Localhost", "localhost", nullptr},
                                           NameCase{"ReservedNameThatNeverResolves",
                                                    "no-such-host.invalid", "host name not found"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a Location relative to the request, on either transport ----

class RelativeLocation : public PlainHttpFeed, public ::testing::WithParamInterface<bool> {};

TEST_P(RelativeLocation, IsResolvedAgainstTheRequest) {
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    ASSERT_TRUE(certs.ok);
    ScopedEnv ca("CURL_CA_BUNDLE", certs.caFile.c_str());
    LoopbackServer https(certs.server);
    LoopbackServer& on = GetParam() ? https : server;
    on.Redirect("/a/catalogue.ini", "../b/catalogue.ini");
    on.Serve("/b/catalogue.ini", kCatalogue);
    on.Serve("/a/catalogue.ini.sig", SignWithTrustedKey(kCatalogue));
    EXPECT_EQ(Check(on.Url("/a/")), NR_PATCH_FOUND) << Trace();
    EXPECT_EQ(on.CountRequests("/b/catalogue.ini"), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RelativeLocation, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Https" : "PlainHttp");
                         });

// ---- a redirect chain that leaves plain http half way ----

struct ChainCase {
    const char* name;
    int httpHops, httpsHops; // redirects on either server; the last leads to the catalogue
    const char* reason;      // null: the catalogue arrives
};
void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class RedirectHandedOver : public PlainHttpFeed, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(RedirectHandedOver, CountsEveryHopAndNeedsTheSignature) {
    const ChainCase& c = GetParam();
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    ASSERT_TRUE(certs.ok);
    ScopedEnv ca("CURL_CA_BUNDLE", certs.caFile.c_str()); // it comes before SSL_CERT_FILE
    LoopbackServer https(certs.server);
    ASSERT_NE(https.Port(), 0);
    https.Serve("/feed/catalogue.ini", kCatalogue);
    const auto hop = [](LoopbackServer& on, const char* prefix, int i) {
        return on.Url("/" + std::string(prefix) + std::to_string(i) + "/catalogue.ini");
    };
    for (int i = 1; i <= c.httpHops; ++i)
        server.Redirect("/h" + std::to_string(i) + "/catalogue.ini",
                        i < c.httpHops ? hop(server, "h", i + 1) : hop(https, "s", 1));
    for (int i = 1; i <= c.httpsHops; ++i)
        https.Redirect("/s" + std::to_string(i) + "/catalogue.ini",
                       i < c.httpsHops ? hop(https, "s", i + 1) : https.Url("/feed/catalogue.ini"));
    // Only where the catalogue was asked for: an unsigned chain that went through plain http
    // would be refused for that, not for its length.
    server.Serve("/h1/catalogue.ini.sig", SignWithTrustedKey(kCatalogue));
    const NR_RESULT result = Check(server.Url("/h1/"));
    if (!c.reason) {
        EXPECT_EQ(result, NR_PATCH_FOUND) << Trace();
        EXPECT_EQ(https.CountRequests("/feed/catalogue.ini"), 1);
        return;
    }
    EXPECT_EQ(result, NR_NO_CONNECTION);
    EXPECT_NE(Trace().find("error=\"" + std::string(c.reason) + "\""), std::string::npos)
        << Trace();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedirectHandedOver,
    ::testing::Values(ChainCase{"FiveInAllArrive", 2, 3, nullptr},
                      ChainCase{"SixInAllAreTooMany", 3, 3, "more than 5 redirects"},
                      // The count goes on across the hand-over, on
                      // whichever side the last hop falls.
                      ChainCase{"FiveMostlyOnPlainHttp", 4, 1, nullptr},
                      ChainCase{"SixMostlyOnPlainHttp", 5, 1, "more than 5 redirects"},
                      ChainCase{"FiveMostlyOnHttps", 1, 4, nullptr},
                      ChainCase{"SixMostlyOnHttps", 1, 5, "more than 5 redirects"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a proxy, when the environment names one, takes the request instead ----

constexpr const char* kProxy = "the proxy's URL";
constexpr const char* kServer = "the server's 127.0.0.1:port";

struct RouteCase {
    const char* name;
    // kProxy: the proxy's URL; kServer: the server's address and port
    std::vector<std::pair<const char*, const char*>> environment;
    bool viaProxy;
    const char* host = "127.0.0.1"; // the directory server's, on the loopback server's port
};
void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxyEnvironment : public PlainHttpFeed, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ProxyEnvironment, DecidesWhetherTheProxyOrTheServerIsAsked) {
    // The proxy serves the same files, so that the check succeeds either way.
    LoopbackServer proxy;
    ASSERT_NE(proxy.Port(), 0);
    proxy.Serve("/catalogue.ini", kCatalogue);
    proxy.Serve("/catalogue.ini.sig", SignWithTrustedKey(kCatalogue));
    server.Serve("/catalogue.ini", kCatalogue);
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        environment.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    const std::string serverAddress = "127.0.0.1:" + std::to_string(server.Port());
    for (const auto& [name, value] : GetParam().environment)
        environment.push_back(std::make_unique<ScopedEnv>(
            name, std::string(value) == kProxy    ? proxyUrl.c_str()
                  : std::string(value) == kServer ? serverAddress.c_str()
                                                  : value));

    ASSERT_EQ(
        Check("http://" + std::string(GetParam().host) + ":" + std::to_string(server.Port()) + "/"),
        NR_PATCH_FOUND)
        << Trace();
    EXPECT_EQ(proxy.CountRequests("/catalogue.ini"), GetParam().viaProxy ? 1 : 0);
    EXPECT_EQ(server.CountRequests("/catalogue.ini"), GetParam().viaProxy ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyEnvironment,
    ::testing::Values(
        RouteCase{"NoneNamed", {}, false}, RouteCase{"HttpProxy", {{"http_proxy", kProxy}}, true},
        RouteCase{"UpperCaseHttpProxyIsIgnored", {{"HTTP_PROXY", kProxy}}, false},
        RouteCase{"HttpsProxyIsForHttpsOnly", {{"https_proxy", kProxy}}, false},
        RouteCase{"AllProxy", {{"all_proxy", kProxy}}, true},
        RouteCase{"UpperCaseAllProxy", {{"ALL_PROXY", kProxy}}, true},
        RouteCase{"NoProxyListsTheHost",
                  {{"http_proxy", kProxy}, {"no_proxy", "localhost,127.0.0.1"}},
                  false},
        RouteCase{"NoProxyStar", {{"all_proxy", kProxy}, {"NO_PROXY", "*"}}, false},
        RouteCase{"NoProxyRange",
                  {{"http_proxy", kProxy}, {"no_proxy", "10.0.0.0/8, 127.0.0.0/8"}},
                  false},
        RouteCase{"NoProxyHostAndItsPort", {{"http_proxy", kProxy}, {"no_proxy", kServer}}, false},
        RouteCase{"NoProxyHostOnAnotherPort",
                  {{"http_proxy", kProxy}, {"no_proxy", "127.0.0.1:1"}},
                  true},
        // Names that end as the host's does are other hosts, and a domain that ends so is
        // another domain; the host beside them still counts.
        RouteCase{"NoProxyNamesThatEndAsTheHostDoes",
                  {{"http_proxy", kProxy}, {"no_proxy", "calhost,xlocalhost"}},
                  true,
                  "localhost"},
        RouteCase{"NoProxyDomainThatEndsAsTheHostDoes",
                  {{"http_proxy", kProxy}, {"no_proxy", ".host,.calhost"}},
                  true,
                  "localhost"},
        RouteCase{"NoProxyTheHostBesideNearMisses",
                  {{"http_proxy", kProxy}, {"no_proxy", "xlocalhost, localhost ,calhost"}},
                  false,
                  "localhost"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
