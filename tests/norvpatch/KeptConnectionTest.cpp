// Connections kept open between the transfers of a process: a later request to the same origin,
// through the same proxy and under the same trust, goes on the connection an earlier one left
// open; never one that an answer may have left bytes on, nor to another origin or proxy; and a
// kept connection the server closes just as it is reused costs one more request, not a failure.
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <tuple>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TestCertificates.h"
#include "tests/norvpatch/TinyProxy.h"

using namespace testing_support;

namespace {

const std::string kCatalogue = CatalogueSection("NorvDemo", "1.1", "p", "patch\n");

NR_RESULT Check(const std::string& server) {
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {server};
    Configure(s);
    return NR_CheckForPatch(false);
}

// The request for path (the last one, when it was asked more than once).
std::optional<Request> RequestFor(const LoopbackServer& server, const std::string& path) {
    std::optional<Request> found;
    for (const Request& r : server.Requests())
        if (r.path == path)
            found = r;
    return found;
}

class KeptConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certs.ok);
        ASSERT_NE(https.Port(), 0);
        https.KeepConnectionsOpen();
        https.Serve("/b/catalogue.ini", kCatalogue);
    }

    QTemporaryDir dir;
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    LoopbackServer https{certs.server};
    ScopedEnv noFile{"SSL_CERT_FILE", nullptr};
    ScopedEnv noDir{"SSL_CERT_DIR", nullptr};
    std::optional<ScopedEnv> ca{std::in_place, "CURL_CA_BUNDLE", certs.caFile.c_str()};
};

// What the first check's catalogue is answered with, on a connection the server leaves open
// whatever the answer says; and whether the next check may take that connection.
struct FirstAnswer {
    const char* name;
    std::function<void(LoopbackServer&)> serve; // /a/catalogue.ini
    bool reused;
};
void PrintTo(const FirstAnswer& c, std::ostream* os) {
    *os << c.name;
}

std::string Head(const std::string& statusLine, const std::string& fields, std::size_t length) {
    return statusLine + "\r\n" + fields + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Each TLS part keeps its own stream, and says on its own whether bytes wait in it: a named
// bundle goes to one, the system's store (here a hashed folder of the test's CA) to the other.
enum class TlsPartUsed { Bundle, SystemStore };
void PrintTo(TlsPartUsed p, std::ostream* os) {
    *os << (p == TlsPartUsed::Bundle ? "the bundle's part" : "the system store's part");
}

class KeptConnectionAfter
    : public KeptConnection,
      public ::testing::WithParamInterface<std::tuple<FirstAnswer, TlsPartUsed>> {};

TEST_P(KeptConnectionAfter, IsReusedOnlyWhenNothingOfTheAnswerCanBeLeft) {
    const auto& [c, part] = GetParam();
    std::optional<ScopedEnv> store;
    if (part == TlsPartUsed::SystemStore) {
        const std::string folder = dir.path().toStdString() + "/store";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        ASSERT_TRUE(MakeHashedFolder(certs.caFile, folder));
        ca.emplace("CURL_CA_BUNDLE", nullptr);
        store.emplace("SSL_CERT_DIR", folder.c_str());
    }
    c.serve(https);
    Check(https.Url("/a/"));
    // A connection taken with bytes of the first answer on it would read them as the second's
    // head: the check would fail.
    ASSERT_EQ(Check(https.Url("/b/")), NR_PATCH_FOUND);
    const std::optional<Request> first = RequestFor(https, "/a/catalogue.ini");
    const std::optional<Request> second = RequestFor(https, "/b/catalogue.ini");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->connection == first->connection, c.reused)
        << "connections " << first->connection << " and " << second->connection;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, KeptConnectionAfter,
    ::testing::Combine(
        ::testing::Values(
            FirstAnswer{"a whole answer",
                        [](LoopbackServer& s) { s.Serve("/a/catalogue.ini", kCatalogue); }, true},
            FirstAnswer{"an HTTP error",
                        [](LoopbackServer& s) { s.SetFault("/a/catalogue.ini", Fault::NotFound); },
                        false},
            FirstAnswer{"Connection: close",
                        [](LoopbackServer& s) {
                            s.ServeRaw("/a/catalogue.ini",
                                       Head("HTTP/1.1 200 OK", "Connection: close\r\n",
                                            kCatalogue.size()) +
                                           kCatalogue);
                        },
                        false},
            FirstAnswer{"an HTTP/1.0 answer",
                        [](LoopbackServer& s) {
                            s.ServeRaw("/a/catalogue.ini",
                                       Head("HTTP/1.0 200 OK", "", kCatalogue.size()) + kCatalogue);
                        },
                        false},
            FirstAnswer{"bytes beyond the body",
                        [](LoopbackServer& s) {
                            s.ServeRaw("/a/catalogue.ini",
                                       Head("HTTP/1.1 200 OK", "", kCatalogue.size()) + kCatalogue +
                                           "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                        },
                        false},
            // Read in full from the socket with the body's last bytes: they wait in the TLS stream,
            // where no look at the socket finds them.
            FirstAnswer{"bytes beyond a long body, in its last TLS record",
                        [](LoopbackServer& s) {
                            const std::string body = kCatalogue + std::string(200000, ';') + "\n";
                            s.ServeRaw("/a/catalogue.ini",
                                       Head("HTTP/1.1 200 OK", "", body.size()) + body +
                                           "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                        },
                        false},
            // Fewer bytes than announced, then nothing: the transfer gives up at its stall limit.
            FirstAnswer{"a body cut short",
                        [](LoopbackServer& s) {
                            s.ServeRaw("/a/catalogue.ini",
                                       Head("HTTP/1.1 200 OK", "", 100u << 20) + kCatalogue);
                        },
                        false}),
        ::testing::Values(TlsPartUsed::Bundle, TlsPartUsed::SystemStore)),
    [](const ::testing::TestParamInfo<std::tuple<FirstAnswer, TlsPartUsed>>& info) {
        std::string name;
        for (const char* p = std::get<0>(info.param).name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name + (std::get<1>(info.param) == TlsPartUsed::Bundle ? "_bundle" : "_store");
    });

TEST_F(KeptConnection, ClosedByTheServerAsItIsReusedIsAskedAgainOnceOnANewOne) {
    https.Serve("/a/catalogue.ini", kCatalogue);
    https.DropReusedConnections(true);
    ASSERT_EQ(Check(https.Url("/a/")), NR_PATCH_FOUND);
    EXPECT_EQ(Check(https.Url("/b/")), NR_PATCH_FOUND);
    const std::vector<Request> requests = https.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "(dropped)");
    EXPECT_EQ(requests[1].connection, requests[0].connection) << "the kept one was tried first";
    EXPECT_EQ(requests[2].path, "/b/catalogue.ini");
    EXPECT_NE(requests[2].connection, requests[0].connection);
}

TEST_F(KeptConnection, IsNotTakenOnceTheTrustChanged) {
    https.Serve("/a/catalogue.ini", kCatalogue);
    ASSERT_EQ(Check(https.Url("/a/")), NR_PATCH_FOUND);
    // A CA that did not sign the server's certificate: the kept connection was verified under
    // the old trust and must not stand in for a verification under the new one.
    QTemporaryDir otherDir;
    const TestCertificates other = MakeTestCertificates(otherDir.path().toStdString());
    ASSERT_TRUE(other.ok);
    ca.emplace("CURL_CA_BUNDLE", other.caFile.c_str());
    EXPECT_EQ(Check(https.Url("/b/")), NR_NO_CONNECTION);
    EXPECT_FALSE(RequestFor(https, "/b/catalogue.ini")) << "asked on the kept connection";
}

// Whether the CA bundle's TLS part is mapped in this process.
bool BundlePartLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libNorvPatchTlsBundle.so") != std::string::npos)
            return true;
    return false;
}

// A download is a run's last transfer: its kept connections are closed and the bundle's part
// (with GnuTLS) unloaded after it, and the next https URL loads the part again and verifies anew.
TEST_F(KeptConnection, ADownloadLetsTheBundlesPartGoAndTheNextCheckLoadsItAgain) {
    https.Serve("/b/hosts.ini", "[Here]\nurl=" + https.Url("/p/") + "\n");
    https.Serve("/p/p", "patch\n");
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {https.Url("/b/")};
    s.patchFolder = QDir(dir.path()).filePath("patches").toStdString();
    Configure(s);
    ASSERT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    ASSERT_TRUE(BundlePartLoaded());
    ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED);
    EXPECT_FALSE(BundlePartLoaded());
    const std::size_t before = https.Requests().size();

    EXPECT_EQ(Check(https.Url("/b/")), NR_PATCH_FOUND);
    EXPECT_TRUE(BundlePartLoaded());
    const std::vector<Request> requests = https.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    for (std::size_t i = 0; i < before; ++i)
        EXPECT_NE(requests.back().connection, requests[i].connection)
            << "the check went on a connection kept from before the download: " << requests[i].path;
}

// Over plain http (signed catalogues), where the origin and the proxy decide.
class KeptHttpConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(http.Port(), 0);
        http.KeepConnectionsOpen();
        for (const char* folder : {"/a/", "/b/", "/c/"}) {
            http.Serve(std::string(folder) + "catalogue.ini", kCatalogue);
            http.Serve(std::string(folder) + "catalogue.ini.sig", SignCatalogue(kCatalogue));
        }
    }
    void TearDown() override { unsetenv("http_proxy"); }

    LoopbackServer http;
    ScopedEnv noProxy{"no_proxy", nullptr};
    ScopedEnv noProxyUpper{"NO_PROXY", nullptr};
};

TEST_F(KeptHttpConnection, CarriesTheNextRequestsToTheSameOriginOnly) {
    ASSERT_EQ(Check(http.Url("/a/")), NR_PATCH_FOUND);
    // The same server under another name is another origin.
    const std::string other = "http://localhost:" + std::to_string(http.Port());
    ASSERT_EQ(Check(other + "/b/"), NR_PATCH_FOUND);
    ASSERT_EQ(Check(http.Url("/c/")), NR_PATCH_FOUND);
    const auto a = RequestFor(http, "/a/catalogue.ini"),
               aSig = RequestFor(http, "/a/catalogue.ini.sig"),
               b = RequestFor(http, "/b/catalogue.ini"), c = RequestFor(http, "/c/catalogue.ini");
    ASSERT_TRUE(a && aSig && b && c);
    EXPECT_EQ(aSig->connection, a->connection) << "the signature after its catalogue";
    EXPECT_NE(b->connection, a->connection);
    EXPECT_EQ(c->connection, a->connection) << "kept while another origin was asked";
}

TEST_F(KeptHttpConnection, IsNeverTakenThroughAnotherProxyOrNone) {
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    ASSERT_EQ(Check(http.Url("/a/")), NR_PATCH_FOUND);
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    ASSERT_EQ(Check(http.Url("/b/")), NR_PATCH_FOUND);
    unsetenv("http_proxy");
    ASSERT_EQ(Check(http.Url("/c/")), NR_PATCH_FOUND);
    const auto a = RequestFor(http, "/a/catalogue.ini"), b = RequestFor(http, "/b/catalogue.ini"),
               c = RequestFor(http, "/c/catalogue.ini");
    ASSERT_TRUE(a && b && c);
    const auto viaProxy = [](const Request& r) {
        return r.headers.find("\r\nvia:") != std::string::npos || r.headers.rfind("via:", 0) == 0;
    };
    EXPECT_FALSE(viaProxy(*a));
    EXPECT_TRUE(viaProxy(*b)) << "the direct connection was taken for a proxied request";
    EXPECT_FALSE(viaProxy(*c)) << "a connection to the proxy was taken for a direct request";
}

} // namespace
