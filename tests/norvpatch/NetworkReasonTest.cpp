// Reasons that name the real cause on the network: a certificate that does not verify names the
// certificates it was checked against and what chose them, and an answer the proxy gave itself
// says it came from the proxy, apart from a server's answer the proxy passed on.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/x509.h>
#include <vector>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TestCertificates.h"
#include "tests/norvpatch/TinyProxy.h"

using namespace testing_support;

namespace {

const std::string kCatalogue = CatalogueSection("NorvDemo", "1.1", "p", "patch\n");

// Unattended check of one directory server with the trace on; the reason as the trace has it.
std::string CheckReason(const QTemporaryDir& dir, const std::string& server, NR_RESULT& result) {
    const std::string log = QDir(dir.path()).filePath("trace.log").toStdString();
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {server};
    {
        ScopedEnv trace("NORVPATCH_LOG", log.c_str());
        Configure(s);
        result = NR_CheckForPatch(false);
    }
    const std::string text = ReadFile(log);
    const std::size_t at = text.find("error=\"");
    return at == std::string::npos ? "(no error in the trace)\n" + text
                                   : text.substr(at + 7, text.find('"', at + 7) - at - 7);
}

// ---- the certificates a refused certificate was checked against ----

struct TrustCase {
    const char* name;
    // The variables set for the run: the other CA (which did not sign the server's certificate),
    // the right one, or an empty folder.
    enum Value { Unset, OtherCa, RightCa, EmptyFolder };
    Value curlCaBundle, sslCertFile, sslCertDir;
    // What follows "certificate not trusted by ": {other} and {folder} stand for the files.
    std::string expected;
};
void PrintTo(const TrustCase& c, std::ostream* os) {
    *os << c.name;
}

class UntrustedCertificate : public ::testing::TestWithParam<TrustCase> {};

TEST_P(UntrustedCertificate, NamesTheCertificatesAndWhatChoseThem) {
    const TrustCase& c = GetParam();
    QTemporaryDir dir, otherDir, emptyFolder;
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    const TestCertificates other = MakeTestCertificates(otherDir.path().toStdString());
    ASSERT_TRUE(certs.ok && other.ok);
    LoopbackServer https(certs.server);
    ASSERT_NE(https.Port(), 0);
    https.Serve("/catalogue.ini", kCatalogue);
    const std::string folder = emptyFolder.path().toStdString();
    const auto value = [&](TrustCase::Value v) -> const char* {
        switch (v) {
        case TrustCase::OtherCa:
            return other.caFile.c_str();
        case TrustCase::RightCa:
            return certs.caFile.c_str();
        case TrustCase::EmptyFolder:
            return folder.c_str();
        case TrustCase::Unset:
            break;
        }
        return nullptr;
    };
    ScopedEnv curl("CURL_CA_BUNDLE", value(c.curlCaBundle));
    ScopedEnv file("SSL_CERT_FILE", value(c.sslCertFile));
    ScopedEnv certDir("SSL_CERT_DIR", value(c.sslCertDir));

    std::string expected = c.expected;
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"{other}", other.caFile},
                                     {"{folder}", folder},
                                     {"{default}", X509_get_default_cert_dir()}})
        if (const std::size_t at = expected.find(name); at != std::string::npos)
            expected.replace(at, name.size(), text);
    NR_RESULT result = NR_PATCH_FOUND;
    EXPECT_EQ(CheckReason(dir, https.Url("/"), result), "certificate not trusted by " + expected);
    EXPECT_EQ(result, NR_NO_CONNECTION);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UntrustedCertificate,
    ::testing::Values(
        TrustCase{"CurlCaBundle", TrustCase::OtherCa, TrustCase::Unset, TrustCase::Unset,
                  "the CA bundle {other} (from CURL_CA_BUNDLE)"},
        TrustCase{"SslCertFile", TrustCase::Unset, TrustCase::OtherCa, TrustCase::Unset,
                  "the CA bundle {other} (from SSL_CERT_FILE)"},
        // The right CA in SSL_CERT_FILE does nothing while CURL_CA_BUNDLE is set: say so.
        TrustCase{"CurlCaBundleOutweighsSslCertFile", TrustCase::OtherCa, TrustCase::RightCa,
                  TrustCase::Unset,
                  "the CA bundle {other} (from CURL_CA_BUNDLE; SSL_CERT_FILE is not used while "
                  "it is set)"},
        TrustCase{"SystemStore", TrustCase::Unset, TrustCase::Unset, TrustCase::Unset,
                  "the system's store {default}"},
        TrustCase{"SystemStoreFromSslCertDir", TrustCase::Unset, TrustCase::Unset,
                  TrustCase::EmptyFolder, "the system's store {folder} (from SSL_CERT_DIR)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- an answer from the proxy itself ----

struct ProxyAnswerCase {
    const char* name;
    // Sets the scene (http_proxy, https_proxy); gives the directory server.
    std::function<std::string(LoopbackServer& server, LoopbackServer& https,
                              LoopbackServer& fakeProxy, int tinyproxyPort)>
        arrange;
    const char* reason;
};
void PrintTo(const ProxyAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxyAnswer : public ::testing::TestWithParam<ProxyAnswerCase> {};

TEST_P(ProxyAnswer, SaysWhoAnswered) {
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        environment.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    QTemporaryDir dir;
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    ASSERT_TRUE(certs.ok);
    ScopedEnv ca("CURL_CA_BUNDLE", certs.caFile.c_str());
    TinyProxy tinyproxy;
    ASSERT_TRUE(tinyproxy.Running()) << tinyproxy.Problem();
    LoopbackServer server, https(certs.server), fakeProxy;
    server.Serve("/catalogue.ini.sig", SignWithTrustedKey(kCatalogue));
    const std::string directoryServer =
        GetParam().arrange(server, https, fakeProxy, tinyproxy.Port());
    NR_RESULT result = NR_PATCH_FOUND;
    EXPECT_EQ(CheckReason(dir, directoryServer, result), GetParam().reason);
    EXPECT_EQ(result, NR_NO_CONNECTION);
}

std::string ProxyUrl(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyAnswer,
    ::testing::Values(
        ProxyAnswerCase{"ProxyCannotReachTheServer",
                        [](LoopbackServer&, LoopbackServer&, LoopbackServer&, int tinyproxy) {
                            setenv("http_proxy", ProxyUrl(tinyproxy).c_str(), 1);
                            return "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
                        },
                        "the proxy answered HTTP 500"},
        ProxyAnswerCase{"ProxyCannotOpenTheTunnel",
                        [](LoopbackServer&, LoopbackServer&, LoopbackServer&, int tinyproxy) {
                            setenv("https_proxy", ProxyUrl(tinyproxy).c_str(), 1);
                            return "https://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
                        },
                        "the proxy answered HTTP 500"},
        ProxyAnswerCase{"ProxyUnavailable",
                        [](LoopbackServer& server, LoopbackServer&, LoopbackServer& fake, int) {
                            fake.ServeRaw("/catalogue.ini", "HTTP/1.1 503 Service Unavailable\r\n"
                                                            "Content-Length: 0\r\n\r\n");
                            setenv("http_proxy", ProxyUrl(fake.Port()).c_str(), 1);
                            return server.Url("/");
                        },
                        "the proxy answered HTTP 503"},
        ProxyAnswerCase{"ProxyRefusesTheTunnel",
                        [](LoopbackServer&, LoopbackServer& https, LoopbackServer& fake, int) {
                            fake.ServeRaw("127.0.0.1:" + std::to_string(https.Port()),
                                          "HTTP/1.1 503 Service Unavailable\r\n"
                                          "Content-Length: 0\r\n\r\n");
                            setenv("https_proxy", ProxyUrl(fake.Port()).c_str(), 1);
                            return https.Url("/");
                        },
                        "the proxy answered HTTP 503"},
        // The server's own answer, passed on by the proxy (which says so in Via).
        ProxyAnswerCase{
            "ServerAnswerPassedOn",
            [](LoopbackServer& server, LoopbackServer&, LoopbackServer&, int tinyproxy) {
                setenv("http_proxy", ProxyUrl(tinyproxy).c_str(), 1);
                return server.Url("/none/");
            },
            "HTTP 404"},
        ProxyAnswerCase{"ServerAnswerThroughTheTunnel",
                        [](LoopbackServer&, LoopbackServer& https, LoopbackServer&, int tinyproxy) {
                            setenv("https_proxy", ProxyUrl(tinyproxy).c_str(), 1);
                            return https.Url("/none/");
                        },
                        "HTTP 404"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- https and the tunnel wait within the same limits, and Cancel ends them ----

struct SilentCase {
    const char* name;
    // Gives the directory server: one that never gets as far as an answer.
    std::function<std::string(LoopbackServer& plain, LoopbackServer& https, LoopbackServer& fake)>
        arrange;
};
void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class SilentHttps : public ::testing::TestWithParam<SilentCase> {
protected:
    QTemporaryDir dir;
    TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    ScopedEnv ca{"CURL_CA_BUNDLE", certs.caFile.c_str()};
    ScopedEnv noProxy{"https_proxy", nullptr};
    ScopedEnv noUpperProxy{"HTTPS_PROXY", nullptr};
    ScopedEnv noAllProxy{"all_proxy", nullptr};
    LoopbackServer plain, fake;
    std::unique_ptr<LoopbackServer> https;

    std::string Arrange() {
        https = std::make_unique<LoopbackServer>(certs.server);
        https->Serve("/catalogue.ini", kCatalogue, Fault::Silent);
        return GetParam().arrange(plain, *https, fake);
    }
};

TEST_P(SilentHttps, IsGivenUpAfterTheConnectTimeout) {
    ASSERT_TRUE(certs.ok);
    ScopedEnv timeout("NORVPATCH_CONNECT_TIMEOUT", "1");
    const std::string directoryServer = Arrange();
    QElapsedTimer clock;
    clock.start();
    NR_RESULT result = NR_PATCH_FOUND;
    EXPECT_EQ(CheckReason(dir, directoryServer, result), "no answer within 1 s");
    EXPECT_EQ(result, NR_NO_CONNECTION);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_P(SilentHttps, EndsAtOnceOnCancel) {
    ASSERT_TRUE(certs.ok);
    ScopedEnv timeout("NORVPATCH_CONNECT_TIMEOUT", "60");
    LibraryConfig s;
    s.servers = {Arrange()};
    Configure(s);
    QElapsedTimer sinceCancel;
    UserScript user;
    user.Then("NorvPatchProgressDialog", [&](QWidget* w) {
        QThread::msleep(300); // the connection is made and waiting by then
        sinceCancel.start();
        Click(w, "cancelButton");
    });
    EXPECT_EQ(NR_CheckForPatch(true), NR_USER_ABORTED);
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentHttps,
    ::testing::Values(
        SilentCase{"AnswerNeverComes", [](LoopbackServer&, LoopbackServer& https,
                                          LoopbackServer&) { return https.Url("/"); }},
        // A plain server reads the client's first TLS message and waits for more.
        SilentCase{"HandshakeNeverAnswered",
                   [](LoopbackServer& plain, LoopbackServer&, LoopbackServer&) {
                       return "https://127.0.0.1:" + std::to_string(plain.Port()) + "/";
                   }},
        SilentCase{"TunnelNeverOpened",
                   [](LoopbackServer&, LoopbackServer& https, LoopbackServer& fake) {
                       fake.Serve("127.0.0.1:" + std::to_string(https.Port()), "", Fault::Silent);
                       setenv("https_proxy", ProxyUrl(fake.Port()).c_str(), 1);
                       return https.Url("/");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
