// NR_CheckForPatch against folder, file:// and loopback HTTP directory servers.
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

const std::string kPatch = "#!/bin/sh\necho patched\n";

class CheckFixture {
public:
    QTemporaryDir dir;
    LoopbackServer server;

    std::string Folder(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    // A folder feed announcing version for NorvDemo.
    std::string FolderFeed(const std::string& name, const std::string& version) {
        WriteFile(Folder(name) + "/catalogue.ini",
                  CatalogueSection("NorvDemo", version, "patch.sh", kPatch));
        return Folder(name);
    }
    // A catalogue of exactly bytes announcing 1.1, comment lines before it.
    static std::string BigCatalogue(std::size_t bytes) {
        const std::string section = CatalogueSection("NorvDemo", "1.1", "patch.sh", kPatch);
        std::string text;
        text.reserve(bytes);
        const std::string line = ";" + std::string(98, 'x') + "\n";
        while (text.size() + line.size() + section.size() < bytes)
            text += line;
        text += ";" + std::string(bytes - text.size() - section.size() - 2, 'x') + "\n";
        return text + section;
    }
    std::string BigFolderFeed(const std::string& name, std::size_t bytes) {
        WriteFile(Folder(name) + "/catalogue.ini", BigCatalogue(bytes));
        return Folder(name);
    }
    // An http feed under /prefix/ announcing version, signed as asked: a statement (serial 1
    // unless given), or the older bare signature of the catalogue's bytes.
    enum class Sig { Trusted, Untrusted, TrustedBare, UntrustedBare, Missing, Garbage };
    std::string HttpFeed(const std::string& prefix, const std::string& version, Sig sig,
                         Fault fault = Fault::None, Statement statement = {}) {
        const std::string catalogue = CatalogueSection("NorvDemo", version, "patch.sh", kPatch);
        server.Serve(prefix + "catalogue.ini", catalogue, fault);
        statement.trusted = sig != Sig::Untrusted;
        if (sig == Sig::Trusted || sig == Sig::Untrusted)
            server.Serve(prefix + "catalogue.ini.sig", SignCatalogue(catalogue, statement));
        else if (sig == Sig::TrustedBare)
            server.Serve(prefix + "catalogue.ini.sig", SignWithTrustedKey(catalogue));
        else if (sig == Sig::UntrustedBare)
            server.Serve(prefix + "catalogue.ini.sig", SignWithUntrustedKey(catalogue));
        else if (sig == Sig::Garbage)
            server.Serve(prefix + "catalogue.ini.sig", "not a signature\n");
        return server.Url(prefix);
    }
};

// ---- the version comparison, as the check sees it ----

struct VersionCase {
    const char* name;
    const char* current;
    const char* newest;
    NR_RESULT expected;
};
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionComparison : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionComparison, NewerOnlyWhenANumericSegmentIsGreater) {
    const VersionCase& c = GetParam();
    CheckFixture f;
    LibraryConfig s;
    s.currentVersion = c.current;
    s.servers = {f.FolderFeed("feed", c.newest)};
    Configure(s);
    EXPECT_EQ(NR_CheckForPatch(false), c.expected) << c.current << " vs " << c.newest;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionComparison,
    ::testing::Values(VersionCase{"TenIsNewerThanNine", "1.9", "1.10", NR_PATCH_FOUND},
                      VersionCase{"NineIsOlderThanTen", "1.10", "1.9", NR_UP_TO_DATE},
                      VersionCase{"MissingSegmentIsZero", "1.0", "1.0.0", NR_UP_TO_DATE},
                      VersionCase{"ExtraZeroSegmentIsEqual", "1.0.0", "1.0", NR_UP_TO_DATE},
                      VersionCase{"ExtraNonZeroSegmentIsNewer", "1.2.3", "1.2.3.1", NR_PATCH_FOUND},
                      VersionCase{"Equal", "1.1", "1.1", NR_UP_TO_DATE},
                      VersionCase{"OlderMajor", "2", "1.99", NR_UP_TO_DATE},
                      VersionCase{"NewerMajor", "1.99", "2", NR_PATCH_FOUND},
                      VersionCase{"LeadingZerosIgnored", "01.02", "1.2", NR_UP_TO_DATE},
                      VersionCase{"EmptyCurrentIsOldest", "", "0.1", NR_PATCH_FOUND},
                      VersionCase{"LongerThanAnyIntegerType", "99999999999999999999",
                                  "100000000000000000000", NR_PATCH_FOUND},
                      VersionCase{"SuffixAfterDigitsIgnored", "1.0b", "1.0", NR_UP_TO_DATE}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- which server answers, and what it takes for an answer to count ----

struct ServerCase {
    const char* name;
    std::function<std::vector<std::string>(CheckFixture&)> servers;
    NR_RESULT expected;
    // The failure report's lines; {http} stands for the loopback server's "http://host:port/",
    // {dir} for the test's folder. None when no report is due.
    std::vector<std::string> reasons = {};
};
void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckServers : public ::testing::TestWithParam<ServerCase> {};

std::string Expand(std::string line, const CheckFixture& f) {
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"{http}", f.server.Url("/")},
          std::pair<std::string, std::string>{"{dir}", f.dir.path().toStdString()}})
        for (auto at = line.find(mark); at != std::string::npos; at = line.find(mark))
            line.replace(at, mark.size(), value);
    return line;
}

TEST_P(CheckServers, FirstServerThatAnswersWithATrustedCatalogueDecidesAndFailuresSayWhy) {
    CheckFixture f;
    ASSERT_NE(f.server.Port(), 0);
    LibraryConfig s;
    s.servers = GetParam().servers(f);
    Configure(s);
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(false), GetParam().expected);
    std::vector<std::string> expected;
    for (const std::string& line : GetParam().reasons)
        expected.push_back(Expand(line, f));
    EXPECT_EQ(reader.Lines(), expected);
}

using Sig = CheckFixture::Sig;

INSTANTIATE_TEST_SUITE_P(
    Table, CheckServers,
    ::testing::Values(
        ServerCase{"FolderNewer",
                   [](CheckFixture& f) { return std::vector{f.FolderFeed("a", "1.1")}; },
                   NR_PATCH_FOUND},
        ServerCase{"FolderSameVersion",
                   [](CheckFixture& f) { return std::vector{f.FolderFeed("a", "1.0")}; },
                   NR_UP_TO_DATE},
        ServerCase{"FolderCatalogueOf64MiB",
                   [](CheckFixture& f) { return std::vector{f.BigFolderFeed("a", 64 << 20)}; },
                   NR_PATCH_FOUND},
        ServerCase{
            "FolderCatalogueOverTheLimit",
            [](CheckFixture& f) { return std::vector{f.BigFolderFeed("a", (64 << 20) + 1)}; },
            NR_NO_CONNECTION,
            {"file://{dir}/a/catalogue.ini: more data than expected, or it could not be stored"}},
        ServerCase{"FileUrlNewer",
                   [](CheckFixture& f) {
                       return std::vector{
                           QUrl::fromLocalFile(QString::fromStdString(f.FolderFeed("a", "1.1")))
                               .toString()
                               .toStdString()};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"NoServer",
                   [](CheckFixture&) { return std::vector<std::string>{}; },
                   NR_NO_CONNECTION,
                   {"no directory server is set"}},
        ServerCase{"OnlyBlanks",
                   [](CheckFixture&) { return std::vector<std::string>{"  "}; },
                   NR_NO_CONNECTION,
                   {"\"  \": blanks only, not a directory server"}},
        ServerCase{"BlanksAroundTheUrlAreTrimmed",
                   [](CheckFixture& f) {
                       return std::vector{" " + f.HttpFeed("/", "1.1", Sig::Trusted) + " \t"};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"NoSuchFolderAndNoScheme",
                   [](CheckFixture& f) { return std::vector{f.Folder("missing")}; },
                   NR_NO_CONNECTION,
                   {"{dir}/missing: not a URL (http://, https:// or file://) and no such folder"}},
        ServerCase{"FolderWithoutCatalogue",
                   [](CheckFixture& f) {
                       QDir().mkpath(QString::fromStdString(f.Folder("empty")));
                       return std::vector{f.Folder("empty")};
                   },
                   NR_NO_CONNECTION,
                   {"file://{dir}/empty/catalogue.ini: no such file"}},
        ServerCase{"UnsupportedScheme",
                   [](CheckFixture&) { return std::vector<std::string>{"ftp://127.0.0.1/"}; },
                   NR_NO_CONNECTION,
                   {"ftp://127.0.0.1/: unsupported scheme; directory servers are http, https, file "
                    "or a folder"}},
        ServerCase{
            "HttpSignedNewer",
            [](CheckFixture& f) { return std::vector{f.HttpFeed("/", "1.1", Sig::Trusted)}; },
            NR_PATCH_FOUND},
        ServerCase{
            "HttpUnsigned",
            [](CheckFixture& f) { return std::vector{f.HttpFeed("/", "1.1", Sig::Missing)}; },
            NR_NO_CONNECTION,
            {"{http}catalogue.ini: catalogue is not signed, and http catalogues must be"}},
        ServerCase{
            "HttpSignedByUntrustedKey",
            [](CheckFixture& f) { return std::vector{f.HttpFeed("/", "1.1", Sig::Untrusted)}; },
            NR_NO_CONNECTION,
            {"{http}catalogue.ini: signed by a key that is not trusted"}},
        ServerCase{
            "HttpSignatureGarbage",
            [](CheckFixture& f) { return std::vector{f.HttpFeed("/", "1.1", Sig::Garbage)}; },
            NR_NO_CONNECTION,
            {"{http}catalogue.ini.sig: is not a catalogue signature"}},
        // The statement names its key, so a catalogue changed after signing is told apart from
        // one signed by a stranger.
        ServerCase{"HttpCatalogueChangedSinceSigned",
                   [](CheckFixture& f) {
                       const std::string url = f.HttpFeed("/", "1.1", Sig::Missing);
                       f.server.Serve("/catalogue.ini.sig", SignCatalogue("[NorvDemo]\n"));
                       return std::vector{url};
                   },
                   NR_NO_CONNECTION,
                   {"{http}catalogue.ini: changed since it was signed"}},
        ServerCase{"HttpStatementChangedSinceSigned",
                   [](CheckFixture& f) {
                       const std::string url = f.HttpFeed("/", "1.1", Sig::Missing);
                       std::string sig = SignCatalogue(
                           CatalogueSection("NorvDemo", "1.1", "patch.sh", kPatch), {7});
                       sig.replace(sig.find("serial=7"), 8, "serial=8");
                       f.server.Serve("/catalogue.ini.sig", sig);
                       return std::vector{url};
                   },
                   NR_NO_CONNECTION,
                   {"{http}catalogue.ini.sig: changed since it was signed"}},
        ServerCase{"HttpStrangerClaimingTheTrustedKeysId",
                   [](CheckFixture& f) {
                       const std::string url = f.HttpFeed("/", "1.1", Sig::Missing);
                       f.server.Serve(
                           "/catalogue.ini.sig",
                           SignCatalogue(CatalogueSection("NorvDemo", "1.1", "patch.sh", kPatch),
                                         {1, 86400, false, true}));
                       return std::vector{url};
                   },
                   NR_NO_CONNECTION,
                   {"{http}catalogue.ini.sig: changed since it was signed"}},
        ServerCase{
            "HttpBareSignatureStillRead",
            [](CheckFixture& f) { return std::vector{f.HttpFeed("/", "1.1", Sig::TrustedBare)}; },
            NR_PATCH_FOUND},
        ServerCase{
            "HttpBareSignatureByUntrustedKey",
            [](CheckFixture& f) { return std::vector{f.HttpFeed("/", "1.1", Sig::UntrustedBare)}; },
            NR_NO_CONNECTION,
            {"{http}catalogue.ini: signed by a key that is not trusted"}},
        // The bare form names no key: a changed catalogue cannot be told from a stranger's.
        ServerCase{"HttpBareSignatureOfOtherText",
                   [](CheckFixture& f) {
                       const std::string url = f.HttpFeed("/", "1.1", Sig::Missing);
                       f.server.Serve("/catalogue.ini.sig", SignWithTrustedKey("[NorvDemo]\n"));
                       return std::vector{url};
                   },
                   NR_NO_CONNECTION,
                   {"{http}catalogue.ini: signed by a key that is not trusted"}},
        ServerCase{"Http404",
                   [](CheckFixture& f) {
                       return std::vector{f.HttpFeed("/", "1.1", Sig::Trusted, Fault::NotFound)};
                   },
                   NR_NO_CONNECTION,
                   {"{http}catalogue.ini: HTTP 404"}},
        ServerCase{"Http500",
                   [](CheckFixture& f) {
                       return std::vector{f.HttpFeed("/", "1.1", Sig::Trusted, Fault::ServerError)};
                   },
                   NR_NO_CONNECTION,
                   {"{http}catalogue.ini: HTTP 500"}},
        ServerCase{"HttpStalled",
                   [](CheckFixture& f) {
                       return std::vector{f.HttpFeed("/", "1.1", Sig::Trusted, Fault::Stall)};
                   },
                   NR_NO_CONNECTION,
                   {"{http}catalogue.ini: no data within 2 s"}},
        ServerCase{"HttpTruncated",
                   [](CheckFixture& f) {
                       return std::vector{f.HttpFeed("/", "1.1", Sig::Trusted, Fault::Truncate)};
                   },
                   NR_NO_CONNECTION,
                   {"{http}catalogue.ini: the connection closed before the end of the file"}},
        ServerCase{
            "NothingListening",
            [](CheckFixture&) { return std::vector<std::string>{"http://127.0.0.1:1/feed"}; },
            NR_NO_CONNECTION,
            {"http://127.0.0.1:1/feed/catalogue.ini: connection refused"}},
        ServerCase{"DeadFirstThenFolder",
                   [](CheckFixture& f) {
                       return std::vector<std::string>{"http://127.0.0.1:1/", f.Folder("none"),
                                                       f.FolderFeed("b", "1.1")};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"UpToDateFirstDecidesOverNewerSecond",
                   [](CheckFixture& f) {
                       return std::vector{f.FolderFeed("a", "1.0"), f.FolderFeed("b", "9.0")};
                   },
                   NR_UP_TO_DATE},
        ServerCase{"UnsignedHttpSkippedForNextServer",
                   [](CheckFixture& f) {
                       return std::vector{f.HttpFeed("/x/", "1.0", Sig::Missing),
                                          f.HttpFeed("/y/", "1.1", Sig::Trusted)};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"ProductNotListedByTheFirstIsAskedOfTheNext",
                   [](CheckFixture& f) {
                       WriteFile(f.Folder("a") + "/catalogue.ini",
                                 CatalogueSection("Other", "9.0", "p", kPatch));
                       return std::vector{f.Folder("a"), f.FolderFeed("b", "9.0")};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"ProductListedNowhereIsSaid",
                   [](CheckFixture& f) {
                       WriteFile(f.Folder("a") + "/catalogue.ini",
                                 CatalogueSection("Other", "9.0", "p", kPatch));
                       return std::vector<std::string>{f.Folder("a"), "http://127.0.0.1:1/"};
                   },
                   NR_UP_TO_DATE,
                   {"file://{dir}/a/catalogue.ini: does not list the product NorvDemo",
                    "http://127.0.0.1:1/catalogue.ini: connection refused",
                    "no server lists the product NorvDemo"}},
        ServerCase{"ProductNameInAnotherCase",
                   [](CheckFixture& f) {
                       WriteFile(f.Folder("a") + "/catalogue.ini",
                                 CatalogueSection("norvDEMO", "1.1", "p", kPatch));
                       return std::vector{f.Folder("a")};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"OnlyTheFirstRealHeaderOfTheProductCounts",
                   [](CheckFixture& f) {
                       // A newer entry after every line that only looks like the product's
                       // header, and after a second real one.
                       const std::string newer =
                           CatalogueSection("X", "9.0", "p", kPatch).substr(4);
                       WriteFile(f.Folder("a") + "/catalogue.ini",
                                 "[Other]\nnote=[NorvDemo]\n" + newer + ";[NorvDemo]\n" + newer +
                                     "\t[NorvDemo] ; comment\n" + newer + "[NorvDemo]]\n" + newer +
                                     "x[NorvDemo]\n" + newer + "  [ norvDEMO ]\t\r\n" +
                                     CatalogueSection("X", "1.0", "p", kPatch).substr(4) +
                                     "[NorvDemo]\n" + newer);
                       return std::vector{f.Folder("a")};
                   },
                   NR_UP_TO_DATE},
        ServerCase{"ProductAfterALineLongerThanAReadAndAcrossTheNext",
                   [](CheckFixture& f) {
                       // A local catalogue is read 256 KiB at a time: a comment over two reads,
                       // then the product's header cut by the third one's end.
                       const std::size_t cut = 3 * (std::size_t(256) << 10) - 4;
                       WriteFile(f.Folder("a") + "/catalogue.ini",
                                 ";" + std::string(cut - 2, 'x') + "\n" +
                                     CatalogueSection("NorvDemo", "1.1", "p", kPatch));
                       return std::vector{f.Folder("a")};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"UnusableEntrySkippedForNextServer",
                   [](CheckFixture& f) {
                       WriteFile(f.Folder("a") + "/catalogue.ini",
                                 "[NorvDemo]\nversion=9.0\nfile=../escape\nsize=1\nsha256=" +
                                     std::string(64, 'a') + "\n");
                       return std::vector{f.Folder("a"), f.FolderFeed("b", "1.1")};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"HiddenFileNameSkippedForNextServer",
                   [](CheckFixture& f) {
                       WriteFile(f.Folder("a") + "/catalogue.ini",
                                 "[NorvDemo]\nversion=9.0\nfile=.profile\nsize=1\nsha256=" +
                                     std::string(64, 'a') + "\n");
                       return std::vector{f.Folder("a"), f.FolderFeed("b", "1.1")};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"ControlCharacterInFileNameSkippedForNextServer",
                   [](CheckFixture& f) {
                       WriteFile(f.Folder("a") + "/catalogue.ini",
                                 "[NorvDemo]\nversion=9.0\nfile=a\rb\nsize=1\nsha256=" +
                                     std::string(64, 'a') + "\n");
                       return std::vector{f.Folder("a"), f.FolderFeed("b", "1.0")};
                   },
                   NR_UP_TO_DATE},
        ServerCase{"CatalogueThatIsAFifoSkippedForNextServer",
                   [](CheckFixture& f) {
                       QDir().mkpath(QString::fromStdString(f.Folder("a")));
                       mkfifo((f.Folder("a") + "/catalogue.ini").c_str(), 0600);
                       return std::vector{f.Folder("a"), f.FolderFeed("b", "1.1")};
                   },
                   NR_PATCH_FOUND},
        ServerCase{"CatalogueThatIsAFolderSkippedForNextServer",
                   [](CheckFixture& f) {
                       QDir().mkpath(QString::fromStdString(f.Folder("a") + "/catalogue.ini"));
                       return std::vector{f.Folder("a"), f.FolderFeed("b", "1.1")};
                   },
                   NR_PATCH_FOUND}),
    [](const auto& info) { return std::string(info.param.name); });

// A catalogue is looked at and hashed as it arrives and not kept; only the older bare signature
// needs its bytes, and for a big catalogue they are fetched again.
TEST(CatalogueSignature, ABigHttpCatalogueIsFetchedOnceUnlessItsSignatureIsBare) {
    for (const bool bare : {false, true}) {
        CheckFixture f;
        const std::string catalogue = CheckFixture::BigCatalogue(3 << 20);
        f.server.Serve("/catalogue.ini", catalogue);
        f.server.Serve("/catalogue.ini.sig",
                       bare ? SignWithTrustedKey(catalogue) : SignCatalogue(catalogue));
        LibraryConfig s;
        s.servers = {f.server.Url("/")};
        Configure(s);
        ReportReader reader;
        EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND) << (bare ? "bare" : "statement");
        EXPECT_EQ(reader.Lines(), std::vector<std::string>{});
        EXPECT_EQ(f.server.CountRequests("/catalogue.ini"), bare ? 2 : 1)
            << (bare ? "bare" : "statement");
    }
}

// ---- old catalogues refused: serials and expiry ----

// The value of a "name=" line of a signature statement.
std::string StatementField(const std::string& statement, const std::string& name) {
    const std::size_t at = statement.find("\n" + name + "=");
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + name.size() + 2;
    return statement.substr(from, statement.find('\n', from) - from);
}

// A signature served over http as one step of a sequence, and what the check then says: ""
// for a patch found (the catalogue counted), else the one reason of its report.
struct SerialStep {
    CheckFixture::Sig sig;
    std::uint64_t serial;
    std::string reason;
};
struct SerialCase {
    const char* name;
    std::vector<SerialStep> steps;
};
void PrintTo(const SerialCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogueSerials : public ::testing::TestWithParam<SerialCase> {};

TEST_P(CatalogueSerials, NoSerialLowerThanTheHighestAcceptedCounts) {
    CheckFixture f;
    ASSERT_NE(f.server.Port(), 0);
    int step = 0;
    for (const SerialStep& st : GetParam().steps) {
        LibraryConfig s;
        s.servers = {f.HttpFeed("/", "1.1", st.sig, Fault::None, {st.serial})};
        Configure(s);
        ReportReader reader;
        const NR_RESULT r = NR_CheckForPatch(false);
        EXPECT_EQ(r, st.reason.empty() ? NR_PATCH_FOUND : NR_NO_CONNECTION) << "step " << step;
        EXPECT_EQ(reader.Lines(), st.reason.empty() ? std::vector<std::string>{}
                                                    : std::vector{Expand(st.reason, f)})
            << "step " << step;
        ++step;
    }
}

const std::string kOlder = "{http}catalogue.ini: catalogue is older than one already seen ";

INSTANTIATE_TEST_SUITE_P(
    Table, CatalogueSerials,
    ::testing::Values(
        SerialCase{
            "LowerSerialRefused",
            {{Sig::Trusted, 5, ""}, {Sig::Trusted, 4, kOlder + "(serial 4, 5 seen before)"}}},
        SerialCase{"SameSerialAgainCounts", {{Sig::Trusted, 5, ""}, {Sig::Trusted, 5, ""}}},
        SerialCase{"HigherSerialRaisesTheRecord",
                   {{Sig::Trusted, 5, ""},
                    {Sig::Trusted, 6, ""},
                    {Sig::Trusted, 5, kOlder + "(serial 5, 6 seen before)"}}},
        SerialCase{
            "StrippingTheSerialDoesNotHelp",
            {{Sig::Trusted, 5, ""},
             {Sig::TrustedBare, 0, kOlder + "(it has no serial, serial 5 was seen before)"}}},
        SerialCase{"BareSignaturesCountUntilASerialIsSeen",
                   {{Sig::TrustedBare, 0, ""}, {Sig::TrustedBare, 0, ""}, {Sig::Trusted, 1, ""}}},
        SerialCase{
            "AStrangersHighSerialIsNotRecorded",
            {{Sig::Untrusted, 99, "{http}catalogue.ini: signed by a key that is not trusted"},
             {Sig::Trusted, 2, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueSerial, EachDirectoryServerHasARecordOfItsOwn) {
    CheckFixture f;
    LibraryConfig s;
    s.servers = {f.HttpFeed("/a/", "1.1", Sig::Trusted, Fault::None, {5})};
    Configure(s);
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    s.servers = {f.HttpFeed("/b/", "1.1", Sig::Trusted, Fault::None, {3})};
    Configure(s);
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    EXPECT_EQ(reader.Lines(), std::vector<std::string>{});
}

// What one run recorded decides in the next: the record is a file of the user's, not memory.
TEST(CatalogueSerial, TheRecordIsAFileOfTheUsersThatLaterRunsRead) {
    CheckFixture f;
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "patch.sh", kPatch);
    const std::string keyId = StatementField(SignCatalogue(catalogue), "key");
    ASSERT_EQ(keyId.size(), 16u);
    LibraryConfig s;
    s.servers = {f.HttpFeed("/", "1.1", Sig::Trusted, Fault::None, {5})};
    Configure(s);
    {
        ReportReader reader;
        ASSERT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND)
            << ::testing::PrintToString(reader.Lines());
    }

    const std::string record =
        std::string(std::getenv("XDG_STATE_HOME")) + "/norvpatch/catalogue-serials";
    struct stat st {};
    ASSERT_EQ(lstat(record.c_str(), &st), 0) << record;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(record).find("\n5 " + keyId + " " + s.servers[0] + "\n"), std::string::npos)
        << ReadFile(record);

    // As an earlier run that saw serial 9 from this server would have left it.
    WriteFile(record, "9 " + keyId + " " + s.servers[0] + "\n");
    f.HttpFeed("/", "1.1", Sig::Trusted, Fault::None, {8});
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    EXPECT_EQ(reader.Lines(), std::vector{Expand(kOlder + "(serial 8, 9 seen before)", f)});
}

TEST(CatalogueSerial, ARecordThatCannotBeReadRefusesSignedCataloguesAtOnce) {
    CheckFixture f;
    const std::string folder = std::string(std::getenv("XDG_STATE_HOME")) + "/norvpatch";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // A FIFO nobody writes to: opening it to read would wait for good.
    ASSERT_EQ(mkfifo((folder + "/catalogue-serials").c_str(), 0600), 0);
    LibraryConfig s;
    s.servers = {f.HttpFeed("/", "1.1", Sig::Trusted)};
    Configure(s);
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    EXPECT_EQ(reader.Lines(),
              std::vector<std::string>{folder + "/catalogue-serials: the record of catalogues "
                                                "already seen cannot be read: not a regular file"});
}

TEST(CatalogueExpiry, AnExpiredCatalogueIsRefusedWithItsDate) {
    CheckFixture f;
    LibraryConfig s;
    s.servers = {f.HttpFeed("/", "1.1", Sig::Missing)};
    Configure(s);
    const std::string sig =
        SignCatalogue(CatalogueSection("NorvDemo", "1.1", "patch.sh", kPatch), {1, -60});
    f.server.Serve("/catalogue.ini.sig", sig);
    const std::string expires = StatementField(sig, "expires");
    ASSERT_EQ(expires.size(), 20u) << expires; // YYYY-MM-DDTHH:MM:SSZ
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    EXPECT_EQ(reader.Lines(),
              std::vector{Expand("{http}catalogue.ini: catalogue expired on " + expires, f)});

    // Signed again with a later expiry, the same catalogue counts.
    f.HttpFeed("/", "1.1", Sig::Trusted, Fault::None, {2, 60});
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    EXPECT_EQ(reader.Lines().size(), 1u);
}

// ---- the progress window ----

TEST(CheckWindow, AbortableCheckCancelsAtOnceWithUserAborted) {
    CheckFixture f;
    LibraryConfig s;
    s.servers = {f.HttpFeed("/", "1.1", Sig::Trusted, Fault::Stall)};
    Configure(s);
    bool hadCancel = false;
    UserScript user;
    user.Then("NorvPatchProgressDialog", [&](QWidget* w) { hadCancel = Click(w, "cancelButton"); });
    EXPECT_EQ(NR_CheckForPatch(true), NR_USER_ABORTED);
    EXPECT_TRUE(hadCancel);
    EXPECT_EQ(FindWindow("NorvPatchProgressDialog"), nullptr);
}

TEST(CheckWindow, RetryInTheReportAsksAgainAndItsAnswerStands) {
    CheckFixture f;
    const std::string url = f.HttpFeed("/", "1.1", Sig::Trusted, Fault::NotFound);
    LibraryConfig s;
    s.servers = {url};
    Configure(s);
    ReportReader::Seen report;
    UserScript user;
    user.ThenReport("NorvPatchProgressDialog", [&](QWidget* w) {
        report = ReadReport(w);
        f.server.SetFault("/catalogue.ini", Fault::None); // the server is mended meanwhile
        Click(w, "retryButton");
    });
    EXPECT_EQ(NR_CheckForPatch(false), NR_PATCH_FOUND);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(report.lines, std::vector<std::string>{url + "catalogue.ini: HTTP 404"});
    EXPECT_EQ(f.server.CountRequests("/catalogue.ini"), 2);
    EXPECT_EQ(FindWindow("NorvPatchProgressDialog"), nullptr);
}

TEST(CheckWindow, CheckThatMayNotBeAbortedHasNoCancelAndIgnoresEscape) {
    CheckFixture f;
    LibraryConfig s;
    s.servers = {f.HttpFeed("/", "1.1", Sig::Trusted, Fault::Stall)};
    Configure(s);
    bool hadCancel = true;
    std::string status;
    UserScript user;
    user.Then("NorvPatchProgressDialog", [&](QWidget* w) {
        hadCancel = w->findChild<QWidget*>("cancelButton") != nullptr;
        status = w->findChild<QWidget*>("statusLabel")->property("text").toString().toStdString();
        if (auto* dlg = qobject_cast<QDialog*>(w))
            dlg->reject(); // what Escape and the close box do
    });
    // The stalled server ends as "no connection" after the stall timeout, not as a cancel.
    ReportReader reader;
    EXPECT_EQ(NR_CheckForPatch(false), NR_NO_CONNECTION);
    EXPECT_TRUE(user.Done());
    EXPECT_FALSE(hadCancel);
    EXPECT_NE(status.find(f.server.Url("/")), std::string::npos) << status;
}

} // namespace
