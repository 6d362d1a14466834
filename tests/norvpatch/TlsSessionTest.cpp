// TLS sessions resumed across the connections of one process: the checks after the first skip
// the certificate exchange, on either TLS part, and a session is never resumed once the trust it
// was verified under is gone.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TestCertificates.h"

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

// Which TLS part the trust goes to, and how it is turned from the right CA to another one.
struct Part {
    const char* name;
    enum Trust { Bundle, BundleRewrittenInPlace, SystemStore } trust;
};
void PrintTo(const Part& p, std::ostream* os) {
    *os << p.name;
}

class TlsSession : public ::testing::TestWithParam<Part> {
protected:
    void SetUp() override {
        ASSERT_TRUE(certs.ok && other.ok);
        ASSERT_NE(https.Port(), 0);
        https.Serve("/catalogue.ini", kCatalogue);
        Trust(certs.caFile);
    }

    // Trusts the CA in caFile alone, through the part under test.
    void Trust(const std::string& caFile) {
        const std::string root = dir.path().toStdString();
        switch (GetParam().trust) {
        case Part::Bundle:
            curl.emplace("CURL_CA_BUNDLE", caFile.c_str());
            break;
        case Part::BundleRewrittenInPlace: {
            // The same path with other contents: the file's size or time tells them apart.
            const std::string bundle = root + "/bundle.pem";
            if (QFile::exists(QString::fromStdString(bundle)))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            WriteFile(bundle, ReadFile(caFile));
            curl.emplace("CURL_CA_BUNDLE", bundle.c_str());
            break;
        }
        case Part::SystemStore: {
            const std::string folder = root + "/store" + std::to_string(++folders);
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
            ASSERT_TRUE(MakeHashedFolder(caFile, folder));
            certDir.emplace("SSL_CERT_DIR", folder.c_str());
            break;
        }
        }
    }

    QTemporaryDir dir, otherDir;
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    const TestCertificates other = MakeTestCertificates(otherDir.path().toStdString());
    LoopbackServer https{certs.server};
    // Whatever the machine sets, the trust under test is the only one.
    ScopedEnv noFile{"SSL_CERT_FILE", nullptr};
    std::optional<ScopedEnv> curl{std::in_place, "CURL_CA_BUNDLE", nullptr};
    std::optional<ScopedEnv> certDir{std::in_place, "SSL_CERT_DIR", nullptr};
    int folders = 0;
};

TEST_P(TlsSession, IsResumedByTheNextConnections) {
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Check(https.Url("/")), NR_PATCH_FOUND) << "check " << i + 1;
    const std::vector<Request> requests = https.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].tlsResumed) << "the process's first connection has nothing to resume";
    EXPECT_TRUE(requests[1].tlsResumed);
    EXPECT_TRUE(requests[2].tlsResumed) << "the resumed connection's newer ticket is kept";
}

TEST_P(TlsSession, IsNotResumedOnceItsTrustIsGone) {
    ASSERT_EQ(Check(https.Url("/")), NR_PATCH_FOUND);
    // Another CA, which did not sign the server's certificate: the server is no longer trusted,
    // and a session verified under the old trust must not stand in for a verification.
    Trust(other.caFile);
    EXPECT_EQ(Check(https.Url("/")), NR_NO_CONNECTION);
    for (const Request& r : https.Requests())
        EXPECT_FALSE(r.tlsResumed) << r.path;
    EXPECT_EQ(https.CountRequests("/catalogue.ini"), 1);
}

INSTANTIATE_TEST_SUITE_P(Parts, TlsSession,
                         ::testing::Values(Part{"Bundle", Part::Bundle},
                                           Part{"BundleRewrittenInPlace",
                                                Part::BundleRewrittenInPlace},
                                           Part{"SystemStore", Part::SystemStore}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
