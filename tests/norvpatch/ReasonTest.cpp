// Each failure in the same words on every transport: plain http through the library's own
// client, https through the network part, and both through a proxy, where the proxy stands
// between the library and what went wrong.
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/norvpatch/TestCertificates.h"
#include "tests/norvpatch/TinyProxy.h"

using namespace testing_support;

namespace {

enum class Transport { PlainHttp, Https, HttpThroughAProxy, HttpsThroughAProxy };

struct Scene {
    LoopbackServer& http;
    LoopbackServer& https;
    bool secure;
    LoopbackServer& Server() const { return secure ? https : http; }
    std::string Scheme() const { return secure ? "https" : "http"; }
};

struct ReasonRow {
    const char* name;
    // Sets the scene; gives the directory server to ask.
    std::function<std::string(const Scene&)> arrange;
    const char* words; // after "<catalogue URL>: "
    bool trustTheServer = true;
    bool httpsOnly = false;
    // Through a proxy, a host that refuses is the proxy's to report (in its answer's status).
    bool throughAProxy = true;
    // False: the words begin the reason, and the rest names what the machine has (the store).
    bool wholeLine = true;
};

const std::string kCatalogue = CatalogueSection("NorvDemo", "1.1", "p", "#!/bin/sh\n");

const ReasonRow kReasons[] = {
    {"Refused",
     [](const Scene& s) {
         return s.Scheme() + "://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
     },
     "connection refused", true, false, false},
    {"NotFound", [](const Scene& s) { return s.Server().Url("/none/"); }, "HTTP 404"},
    {"HttpError",
     [](const Scene& s) {
         s.Server().SetFault("/feed/catalogue.ini", Fault::ServerError);
         return s.Server().Url("/feed/");
     },
     "HTTP 500"},
    {"NoAnswer",
     [](const Scene& s) {
         s.Server().SetFault("/feed/catalogue.ini", Fault::Silent);
         return s.Server().Url("/feed/");
     },
     "no answer within 1 s"},
    {"CutShort",
     [](const Scene& s) {
         s.Server().SetFault("/feed/catalogue.ini", Fault::Truncate);
         return s.Server().Url("/feed/");
     },
     "the connection closed before the end of the file"},
    {"Certificate", [](const Scene& s) { return s.Server().Url("/feed/"); },
     "certificate not trusted by the system's store ", false, true, true, false},
};

const Transport kTransports[] = {Transport::PlainHttp, Transport::Https,
                                 Transport::HttpThroughAProxy, Transport::HttpsThroughAProxy};

const char* TransportName(Transport t) {
    switch (t) {
    case Transport::PlainHttp:
        return "PlainHttp";
    case Transport::Https:
        return "Https";
    case Transport::HttpThroughAProxy:
        return "HttpThroughAProxy";
    case Transport::HttpsThroughAProxy:
        return "HttpsThroughAProxy";
    }
    return "";
}

bool Secure(Transport t) {
    return t == Transport::Https || t == Transport::HttpsThroughAProxy;
}

bool Proxied(Transport t) {
    return t == Transport::HttpThroughAProxy || t == Transport::HttpsThroughAProxy;
}

using ReasonParam = std::tuple<ReasonRow, Transport>;

class ReasonOnEveryTransport : public ::testing::TestWithParam<ReasonParam> {};

TEST_P(ReasonOnEveryTransport, IsTheSameLine) {
    const auto& [row, transport] = GetParam();
    QTemporaryDir dir;
    const TestCertificates certs = MakeTestCertificates(dir.path().toStdString());
    ASSERT_TRUE(certs.ok);
    LoopbackServer http, https(certs.server);
    ASSERT_NE(http.Port(), 0);
    ASSERT_NE(https.Port(), 0);
    for (LoopbackServer* server : {&http, &https})
        server->Serve("/feed/catalogue.ini", kCatalogue);
    const ScopedEnv connect("NORVPATCH_CONNECT_TIMEOUT", "1");
    const ScopedEnv bundle("CURL_CA_BUNDLE", row.trustTheServer ? certs.caFile.c_str() : nullptr);
    const ScopedEnv certFile("SSL_CERT_FILE", nullptr);
    const ScopedEnv certDir("SSL_CERT_DIR", nullptr);
    std::optional<TinyProxy> proxy;
    std::optional<ScopedEnv> proxyVariable;
    if (Proxied(transport)) {
        proxy.emplace();
        ASSERT_TRUE(proxy->Running()) << proxy->Problem();
        proxyVariable.emplace(Secure(transport) ? "https_proxy" : "http_proxy",
                              ("http://127.0.0.1:" + std::to_string(proxy->Port())).c_str());
    }
    const std::string server = row.arrange({http, https, Secure(transport)});
    const std::string log = QDir(dir.path()).filePath("trace.log").toStdString();
    LibraryConfig s;
    s.parent = nullptr; // unattended: the reason goes to the trace, and nobody is asked
    s.servers = {server};
    {
        const ScopedEnv trace("NORVPATCH_LOG", log.c_str());
        Configure(s);
        EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    }
    const std::string text = ReadFile(log);
    const std::string line =
        "reason: " + server + "catalogue.ini: " + row.words + (row.wholeLine ? "\n" : "");
    EXPECT_NE(text.find(line), std::string::npos) << "no line \"" << line << "\" in\n" << text;
}

// Every reason on every transport where it can happen (plain http has no certificate).

std::vector<ReasonParam> Rows() {
    std::vector<ReasonParam> rows;
    for (const ReasonRow& row : kReasons)
        for (Transport t : kTransports)
            if ((!row.httpsOnly || Secure(t)) && (row.throughAProxy || !Proxied(t)))
                rows.emplace_back(row, t);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, ReasonOnEveryTransport, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<ReasonParam>& info) {
                             return std::string(std::get<0>(info.param).name) + "On" +
                                    TransportName(std::get<1>(info.param));
                         });

// A host that refuses, behind a proxy: the proxy says so with a status of its own (tinyproxy:
// 500), and the line names that answer on http and on https (CONNECT) alike, in the library's
// words rather than the network stack's.
class RefusedBehindAProxy : public ::testing::TestWithParam<bool> {};

TEST_P(RefusedBehindAProxy, NamesTheProxysAnswer) {
    const bool secure = GetParam();
    QTemporaryDir dir;
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Running()) << proxy.Problem();
    const ScopedEnv variable(secure ? "https_proxy" : "http_proxy",
                             ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str());
    const std::string server = std::string(secure ? "https" : "http") +
                               "://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
    const std::string log = QDir(dir.path()).filePath("trace.log").toStdString();
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {server};
    {
        const ScopedEnv trace("NORVPATCH_LOG", log.c_str());
        Configure(s);
        EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    }
    const std::string text = ReadFile(log);
    const std::string start = "reason: " + server + "catalogue.ini: ";
    const std::size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find("the proxy answered HTTP 500"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedBehindAProxy, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Https" : "PlainHttp");
                         });

} // namespace
