// The library's system-neutral core (the catalogue and host list, versions, base64, the signed
// statement, the digests and signatures, the trust rule with its record of serials, the user's
// files), one source for the Linux and the Windows run: the same tables hold on both systems.
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <stdlib.h>

#include "norvpatch/win32/OwnerOnly.h"
#endif

#include "norvpatch/Base64.h"
#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/CatalogueTrust.h"
#include "norvpatch/Crypto.h"
#include "norvpatch/Feed.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/SerialStore.h"
#include "norvpatch/Trust.h"
#include "norvpatch/UrlReference.h"
#include "norvpatch/Version.h"

using namespace norvpatch;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// The variable the record of serials lives under on this system.
#ifdef _WIN32
constexpr const char* kStateVariable = "LOCALAPPDATA";
#else
constexpr const char* kStateVariable = "XDG_STATE_HOME";
#endif

// A folder of the test's own, gone afterwards.
class TempFolder {
public:
    TempFolder() {
        static int count = 0;
        m_path =
            fs::temp_directory_path() / ("norvpatch-core-" + std::to_string(std::time(nullptr)) +
                                         "-" + std::to_string(++count));
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    std::string Path(const std::string& name = "") const {
        return (name.empty() ? m_path : m_path / name).generic_string();
    }

private:
    fs::path m_path;
};

// ---- versions ----

struct VersionCase {
    const char* name;
    const char* a;
    const char* b;
    int sign; // of CompareVersions(a, b)
};
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}
class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, CompareSegmentBySegmentAsWholeNumbers) {
    const VersionCase& c = GetParam();
    const int got = CompareVersions(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " against " << c.b;
    const int back = CompareVersions(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << "not symmetric";
}

INSTANTIATE_TEST_SUITE_P(Table, Versions,
                         ::testing::Values(VersionCase{"Equal", "1.1", "1.1", 0},
                                           VersionCase{"TenIsAfterNine", "1.10", "1.9", 1},
                                           VersionCase{"MissingSegmentsAreZero", "1.0", "1.0.0", 0},
                                           VersionCase{"AMissingSegmentBelowOne", "1", "1.0.1", -1},
                                           VersionCase{"OnlyLeadingDigitsCount", "1.0b", "1.0", 0},
                                           VersionCase{"LongerThanAnyInteger",
                                                       "1.123456789012345678901234567890",
                                                       "1.123456789012345678901234567889", 1},
                                           VersionCase{"LeadingZerosDoNotCount", "1.007", "1.7", 0},
                                           VersionCase{"NoDigitsIsZero", "x", "0", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- catalogue.ini ----

constexpr const char* kSha = "44e99c81067ee18f96188cdd9f9f70642d356a6de9b8e73d66957804b87f2c19";

std::string Section(const std::string& name, const std::string& body) {
    return "[" + name + "]\n" + body;
}
std::string GoodBody() {
    return "version=1.1\nfile=NorvDemoPatch\nsize=605664\nsha256=" + std::string(kSha) + "\n";
}

struct CatalogueCase {
    const char* name;
    std::function<std::string()> text;
    const char* product;
    bool listed;
    const char* problem; // "" for an entry
};
void PrintTo(const CatalogueCase& c, std::ostream* os) {
    *os << c.name;
}
class Catalogues : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(Catalogues, TheProductsSectionIsFoundAndEveryFieldChecked) {
    const CatalogueCase& c = GetParam();
    const std::string text = c.text();
    const CatalogueLookup whole = FindProduct(text, c.product);
    EXPECT_EQ(whole.productListed, c.listed);
    EXPECT_EQ(whole.problem, c.problem);
    EXPECT_EQ(whole.entry.has_value(), c.listed && !*c.problem);
    if (whole.entry) {
        EXPECT_EQ(whole.entry->version, "1.1");
        EXPECT_EQ(whole.entry->file, "NorvDemoPatch");
        EXPECT_EQ(whole.entry->size, 605664u);
        EXPECT_EQ(whole.entry->sha256, kSha);
    }
    // Arriving in pieces, split anywhere, it reads the same.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        CatalogueScan scan(c.product);
        scan.Add(std::string_view(text).substr(0, cut));
        scan.Add(std::string_view(text).substr(cut));
        const CatalogueLookup pieces = scan.Finish();
        ASSERT_EQ(pieces.productListed, whole.productListed) << "cut at " << cut;
        ASSERT_EQ(pieces.problem, whole.problem) << "cut at " << cut;
        ASSERT_EQ(pieces.entry.has_value(), whole.entry.has_value()) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Catalogues,
    ::testing::Values(
        CatalogueCase{"Listed", [] { return Section("NorvDemo", GoodBody()); }, "NorvDemo", true,
                      ""},
        CatalogueCase{"NameInAnyCase", [] { return Section("NorvDemo", GoodBody()); }, "norvDEMO",
                      true, ""},
        CatalogueCase{"FirstSectionCounts",
                      [] {
                          return Section("NorvDemo", GoodBody()) +
                                 Section("norvdemo", "version=9\nfile=x\n");
                      },
                      "NorvDemo", true, ""},
        CatalogueCase{"AmongOthersWithByteOrderMarkCrLfAndComments",
                      [] {
                          std::string t = "\xEF\xBB\xBF; feed\r\n" +
                                          Section("Other", "version=3\r\n# note\r\n") +
                                          Section("NorvDemo", GoodBody());
                          std::string crlf;
                          for (const char ch : t)
                              crlf += ch == '\n' && (crlf.empty() || crlf.back() != '\r')
                                          ? std::string("\r\n")
                                          : std::string(1, ch);
                          return crlf;
                      },
                      "NorvDemo", true, ""},
        CatalogueCase{"NotListed", [] { return Section("Other", GoodBody()); }, "NorvDemo", false,
                      ""},
        CatalogueCase{
            "NoVersion",
            [] { return Section("NorvDemo", "file=a\nsize=1\nsha256=" + std::string(kSha)); },
            "NorvDemo", true, "no version"},
        CatalogueCase{"FileIsAPath",
                      [] {
                          return Section("NorvDemo", "version=1\nfile=../a\nsize=1\nsha256=" +
                                                         std::string(kSha));
                      },
                      "NorvDemo", true, "file is not a plain file name"},
        CatalogueCase{"FileIsADotFile",
                      [] {
                          return Section("NorvDemo", "version=1\nfile=.profile\nsize=1\nsha256=" +
                                                         std::string(kSha));
                      },
                      "NorvDemo", true, "file is not a plain file name"},
        CatalogueCase{"SizeNotANumber",
                      [] {
                          return Section("NorvDemo", "version=1\nfile=a\nsize=12k\nsha256=" +
                                                         std::string(kSha));
                      },
                      "NorvDemo", true, "size is not a number"},
        CatalogueCase{"DigestTooShort",
                      [] { return Section("NorvDemo", "version=1\nfile=a\nsize=1\nsha256=abc\n"); },
                      "NorvDemo", true, "sha256 is not 64 hexadecimal digits"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- hosts.ini and the URLs of a feed ----

struct HostsCase {
    const char* name;
    const char* base;
    const char* text;
    std::vector<Host> hosts;
};
void PrintTo(const HostsCase& c, std::ostream* os) {
    *os << c.name;
}
class HostLists : public ::testing::TestWithParam<HostsCase> {};

TEST_P(HostLists, EachUrlIsResolvedAgainstTheServerAsALinkIs) {
    const std::vector<Host> got = ParseHosts(GetParam().text, GetParam().base);
    ASSERT_EQ(got.size(), GetParam().hosts.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, GetParam().hosts[i].name) << i;
        EXPECT_EQ(got[i].url, GetParam().hosts[i].url) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostLists,
    ::testing::Values(
        HostsCase{"BesideTheCatalogueOverHttp",
                  "http://127.0.0.1:8080/feed/",
                  "[Demo folder]\nurl=patches/\n[Mirror]\nname=Mirror on this machine\n"
                  "url=http://127.0.0.1:8081/mirror\n",
                  {{"Demo folder", "http://127.0.0.1:8080/feed/patches/"},
                   {"Mirror on this machine", "http://127.0.0.1:8081/mirror/"}}},
        HostsCase{"DotSegmentsAndRootedPaths",
                  "http://h/a/b/",
                  "[Up]\nurl=../c/./d/\n[Root]\nurl=/top\n[Other host]\nurl=//other:81/x/\n",
                  {{"Up", "http://h/a/c/d/"},
                   {"Root", "http://h/top/"},
                   {"Other host", "http://other:81/x/"}}},
        HostsCase{"BesideTheCatalogueInAFolder",
                  "file:///srv/a%20b/feed/",
                  "[Local]\nurl=patches/\n",
                  {{"Local", "file:///srv/a%20b/feed/patches/"}}},
        HostsCase{"OneSpellingForEachUrl",
                  "http://h/",
                  "[Case]\nurl=HTTP://Mirror.EXAMPLE/p/\n[Blank]\nurl=with blank/\n"
                  "[Escaped]\nurl=%7euser/\n[Stray percent]\nurl=100%/\n"
                  "[Address]\nurl=http://[::1]:8080/m/\n",
                  {{"Case", "http://mirror.example/p/"},
                   {"Blank", "http://h/with%20blank/"},
                   {"Escaped", "http://h/~user/"},
                   {"Stray percent", "http://h/100%25/"},
                   {"Address", "http://[::1]:8080/m/"}}},
        HostsCase{"SectionsWithoutUrlOrWithABadOneAreLeftOut",
                  "http://h/",
                  "[No url]\nname=x\n[Bad port]\nurl=http://h:99999/\n"
                  "[Bad host]\nurl=http://a b/\n[Unclosed]\nurl=http://[::1/\n[Good]\nurl=ok/\n",
                  {{"Good", "http://h/ok/"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FeedUrls, ServersBecomeBaseUrlsAndFileNamesOneSegment) {
    EXPECT_EQ(ServerBaseUrl("http://h/feed"), "http://h/feed/");
    EXPECT_EQ(ServerBaseUrl("HTTPS://h/feed/"), "HTTPS://h/feed/");
    EXPECT_EQ(ServerBaseUrl("ftp://h/feed/"), "");
    EXPECT_EQ(FileUrl("http://h/", "a b#c?d/e%"), "http://h/a%20b%23c%3Fd%2Fe%25");
    EXPECT_EQ(SchemeOf("HTTP://h/"), "http");

    // A folder, relative to the working one, as a file: URL of its absolute path.
    const std::string absolute = AbsolutePath("feed dir");
    ASSERT_FALSE(absolute.empty());
    EXPECT_EQ(absolute.find('\\'), std::string::npos) << absolute;
    const std::string prefix = absolute[0] == '/' ? "file://" : "file:///";
    EXPECT_EQ(ServerBaseUrl("feed dir"),
              prefix + absolute.substr(0, absolute.size() - 8) + "feed%20dir/");
#ifdef _WIN32
    EXPECT_EQ(ServerBaseUrl("C:\\feeds\\demo"), "file:///C:/feeds/demo/");
#endif
}

// ---- base64 ----

TEST(Base64, PaddingIsOptionalButNeverOutOfPlace) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TWE", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"TQ", std::string("M")},
        {"+/+/", std::string("\xFB\xFF\xBF")},
        {"TQ=", std::nullopt},  // padding, but not to a whole quartet
        {"T===", std::nullopt}, // three '='
        {"TQ==TQ==", std::nullopt},
        {"TW=u", std::nullopt}, // '=' inside
        {"TW u", std::nullopt}, // a blank
        {"TW-_", std::nullopt}, // the URL alphabet
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(DecodeBase64(text), bytes) << '"' << text << '"';
    for (std::size_t n = 0; n < 70; ++n) {
        std::string bytes;
        for (std::size_t i = 0; i < n; ++i)
            bytes += char(i * 37 + n);
        const std::string text = EncodeBase64(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(DecodeBase64(text), bytes) << n;
    }
}

// ---- the signature statement ----

const std::string kDigest = std::string(64, 'a');
const std::string kSignatureLine = "signature=" + EncodeBase64(std::string(64, 'S')) + "\n";

std::string ValidStatement() {
    return StatementText("0123456789abcdef", 42, 1893456000, kDigest) + kSignatureLine;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

using Form = ParsedSignature::Form;
struct ParseCase {
    const char* name;
    std::function<std::string()> text;
    Form form;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class SignatureParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SignatureParsing, OnlyTheExactSixLinesOrOneBareSignatureAreRead) {
    const ParsedSignature p = ParseSignature(GetParam().text());
    EXPECT_EQ(int(p.form), int(GetParam().form)) << p.problem;
    if (p.form == Form::Unreadable) {
        EXPECT_FALSE(p.problem.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignatureParsing,
    ::testing::Values(
        ParseCase{"Statement", ValidStatement, Form::Statement},
        ParseCase{
            "HighestSerial",
            [] { return Replaced(ValidStatement(), "serial=42", "serial=18446744073709551615"); },
            Form::Statement},
        ParseCase{
            "SerialPastTheHighest",
            [] { return Replaced(ValidStatement(), "serial=42", "serial=18446744073709551616"); },
            Form::Unreadable},
        ParseCase{"SerialZero", [] { return Replaced(ValidStatement(), "serial=42", "serial=0"); },
                  Form::Unreadable},
        ParseCase{"SerialWithALeadingZero",
                  [] { return Replaced(ValidStatement(), "serial=42", "serial=042"); },
                  Form::Unreadable},
        ParseCase{"SerialWithASign",
                  [] { return Replaced(ValidStatement(), "serial=42", "serial=+42"); },
                  Form::Unreadable},
        ParseCase{"LeapDay", [] { return Replaced(ValidStatement(), "2030-01-01", "2028-02-29"); },
                  Form::Statement},
        ParseCase{"NoSuchDay",
                  [] { return Replaced(ValidStatement(), "2030-01-01", "2027-02-29"); },
                  Form::Unreadable},
        ParseCase{"TimeWithoutZone",
                  [] { return Replaced(ValidStatement(), "00:00:00Z", "00:00:00"); },
                  Form::Unreadable},
        ParseCase{"UpperCaseDigest",
                  [] { return Replaced(ValidStatement(), kDigest, std::string(64, 'A')); },
                  Form::Unreadable},
        ParseCase{"ShortKeyId",
                  [] { return Replaced(ValidStatement(), "key=0123456789abcdef", "key=0123"); },
                  Form::Unreadable},
        ParseCase{"LinesOutOfOrder",
                  [] {
                      return "norvpatch-catalogue-signature 1\nserial=42\nkey=0123456789abcdef\n"
                             "expires=2030-01-01T00:00:00Z\nsha256=" +
                             kDigest + "\n" + kSignatureLine;
                  },
                  Form::Unreadable},
        ParseCase{"ALineMissing", [] { return Replaced(ValidStatement(), "serial=42\n", ""); },
                  Form::Unreadable},
        ParseCase{"TextAfterTheSignature", [] { return ValidStatement() + "serial=99\n"; },
                  Form::Unreadable},
        ParseCase{"SignatureLineNotEnded",
                  [] { return ValidStatement().substr(0, ValidStatement().size() - 1); },
                  Form::Unreadable},
        ParseCase{"CrLfLines",
                  [] {
                      std::string t = ValidStatement();
                      for (std::size_t at = t.find('\n'); at != std::string::npos;
                           at = t.find('\n', at + 2))
                          t.insert(at, "\r");
                      return t;
                  },
                  Form::Unreadable},
        ParseCase{"SignatureOfTheWrongSize",
                  [] {
                      return Replaced(ValidStatement(), kSignatureLine,
                                      "signature=" + EncodeBase64(std::string(63, 'S')) + "\n");
                  },
                  Form::Unreadable},
        ParseCase{"Bare", [] { return EncodeBase64(std::string(64, 'S')) + "\n"; }, Form::Bare},
        ParseCase{"BareWithBlanksAround",
                  [] { return " \t" + EncodeBase64(std::string(64, 'S')) + " \r\n\n"; },
                  Form::Bare},
        ParseCase{"BareOfTheWrongSize", [] { return EncodeBase64(std::string(32, 'S')) + "\n"; },
                  Form::Unreadable},
        ParseCase{"Garbage", [] { return std::string("not a signature\n"); }, Form::Unreadable},
        ParseCase{"Empty", [] { return std::string(); }, Form::Unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureStatement, FieldsReadAreTheFieldsWrittenAndTheSignedTextIsTheFirstFiveLines) {
    const std::string text = ValidStatement();
    const ParsedSignature p = ParseSignature(text);
    ASSERT_EQ(int(p.form), int(Form::Statement)) << p.problem;
    EXPECT_EQ(p.statement.keyId, "0123456789abcdef");
    EXPECT_EQ(p.statement.serial, 42u);
    EXPECT_EQ(p.statement.expires, 1893456000); // 2030-01-01T00:00:00Z
    EXPECT_EQ(p.statement.sha256, kDigest);
    EXPECT_EQ(p.statement.signature, std::string(64, 'S'));
    EXPECT_EQ(p.statement.signedText, text.substr(0, text.find("signature=")));
}

TEST(SignatureStatement, TimesAreUtcAndTheDefaultSerialIsTheTimeSpelledOut) {
    const std::pair<std::int64_t, const char*> known[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1798761599, "2026-12-31T23:59:59Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const auto& [seconds, text] : known) {
        EXPECT_EQ(UtcText(seconds), text);
        EXPECT_EQ(ParseUtc(text), seconds) << text;
    }
    for (std::int64_t t = 0; t < 4102444800; t += 86399 * 37 + 17)
        ASSERT_EQ(ParseUtc(UtcText(t)), t) << UtcText(t);
    EXPECT_EQ(SerialOfTime(1798761599), 20261231235959u);
    EXPECT_LT(SerialOfTime(1798761599), SerialOfTime(1798761600));
}

// ---- digests and signatures ----

std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

TEST(Cryptography, Sha256OfKnownTextsInAnyPieces) {
    const std::pair<std::string, const char*> known[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [text, hex] : known) {
        Sha256 whole;
        whole.Update(text.data(), text.size());
        EXPECT_EQ(whole.Hex(), hex) << text.size() << " bytes";
        Sha256 pieces;
        for (std::size_t at = 0; at < text.size(); at += 4093)
            pieces.Update(text.data() + at, std::min<std::size_t>(4093, text.size() - at));
        EXPECT_EQ(pieces.Hex(), hex) << text.size() << " bytes in pieces";
        EXPECT_EQ(Sha256Bytes(text), FromHex(hex));
    }
    // SHA-256 of 32 zero bytes begins 66687aadf862bd77.
    EXPECT_EQ(KeyId(std::string(32, '\0')), "66687aadf862bd77");
}

TEST(Cryptography, Ed25519ChecksTheSignatureTheKeyAndTheMessage) {
    // The first test vector of the Ed25519 definition: an empty message.
    const std::string key =
        FromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const std::string signature =
        FromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33ba"
                "cc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    EXPECT_TRUE(VerifySignature("", signature, key));
    EXPECT_FALSE(VerifySignature("x", signature, key));
    std::string changed = signature;
    changed[10] ^= 1;
    EXPECT_FALSE(VerifySignature("", changed, key));
    std::string otherKey = key;
    otherKey[0] ^= 1;
    EXPECT_FALSE(VerifySignature("", signature, otherKey));
    EXPECT_FALSE(VerifySignature("", signature.substr(1), key));
    EXPECT_FALSE(VerifySignature("", signature, key.substr(1)));
}

// ---- a feed signed by norvpatch-sign on Linux, with a key made for it ----

class SignedFeed : public ::testing::Test {
protected:
    const fs::path feed = NORVPATCH_SIGNED_FEED;
    std::string catalogue = Slurp(feed / "catalogue.ini");
    std::string statementText = Slurp(feed / "catalogue.ini.sig");
    TrustedKeys trusted = LoadTrustedKeys((feed / "trusted-keys.txt").generic_string());

    void SetUp() override {
        ASSERT_FALSE(catalogue.empty());
        ASSERT_EQ(trusted.problem, "");
        ASSERT_EQ(trusted.keys.size(), 1u);
    }
    SignatureStatement Statement() const {
        const ParsedSignature p = ParseSignature(statementText);
        EXPECT_EQ(int(p.form), int(Form::Statement)) << p.problem;
        return p.statement;
    }
    static std::string Digest(const std::string& text) {
        Sha256 d;
        d.Update(text.data(), text.size());
        return d.Hex();
    }
};

TEST_F(SignedFeed, VerifiesAndSaysWhatItOffers) {
    const SignatureStatement s = Statement();
    EXPECT_EQ(s.keyId, KeyId(trusted.keys[0]));
    const TrustVerdict v = JudgeStatement(s, trusted, Digest(catalogue), s.expires - 1);
    EXPECT_TRUE(v.counts) << v.happened;
    EXPECT_EQ(v.keyId, s.keyId);
    EXPECT_EQ(v.serial, 20261219014500u);
    const CatalogueLookup found = FindProduct(catalogue, "NorvDemo");
    ASSERT_TRUE(found.entry) << found.problem;
    EXPECT_EQ(found.entry->version, "1.1");

    // Its older bare form too, made with the same key.
    const ParsedSignature bare = ParseSignature(Slurp(feed / "catalogue.ini.bare-sig"));
    ASSERT_EQ(int(bare.form), int(Form::Bare)) << bare.problem;
    const TrustVerdict b = JudgeBare(catalogue, bare.bare, trusted);
    EXPECT_TRUE(b.counts) << b.happened;
    EXPECT_EQ(b.keyId, s.keyId);
    EXPECT_EQ(b.serial, 0u);
}

TEST_F(SignedFeed, EveryChangedByteIsRefused) {
    const SignatureStatement s = Statement();
    for (std::size_t at = 0; at < catalogue.size(); at += 7) {
        std::string changed = catalogue;
        changed[at] ^= 0x20;
        const TrustVerdict v = JudgeStatement(s, trusted, Digest(changed), s.expires - 1);
        ASSERT_FALSE(v.counts) << "byte " << at;
        EXPECT_EQ(v.happened, "changed since it was signed");
        EXPECT_FALSE(v.aboutSignature);
        const ParsedSignature bare = ParseSignature(Slurp(feed / "catalogue.ini.bare-sig"));
        const TrustVerdict b = JudgeBare(changed, bare.bare, trusted);
        ASSERT_FALSE(b.counts) << "byte " << at;
        EXPECT_EQ(b.happened, "signed by a key that is not trusted");
    }
    // A serial raised in the statement, which its signature no longer covers.
    std::string forged = statementText;
    forged.replace(forged.find("serial=2026"), 11, "serial=2099");
    const ParsedSignature p = ParseSignature(forged);
    ASSERT_EQ(int(p.form), int(Form::Statement)) << p.problem;
    const TrustVerdict v = JudgeStatement(p.statement, trusted, Digest(catalogue), s.expires - 1);
    EXPECT_FALSE(v.counts);
    EXPECT_EQ(v.happened, "changed since it was signed");
    EXPECT_TRUE(v.aboutSignature);
}

TEST_F(SignedFeed, AnExpiredOrUntrustedStatementIsRefused) {
    const SignatureStatement s = Statement();
    const TrustVerdict late = JudgeStatement(s, trusted, Digest(catalogue), s.expires + 1);
    EXPECT_FALSE(late.counts);
    EXPECT_EQ(late.happened, "catalogue expired on " + UtcText(s.expires));
    EXPECT_TRUE(JudgeStatement(s, trusted, Digest(catalogue), s.expires).counts)
        << "the last second still counts";

    const TrustedKeys none{{}, ""};
    EXPECT_EQ(JudgeStatement(s, none, Digest(catalogue), s.expires - 1).happened,
              "signed by a key that is not trusted");
    const TrustedKeys unreadable{{}, "the trusted keys \"k\" cannot be read: no such file"};
    EXPECT_EQ(JudgeStatement(s, unreadable, Digest(catalogue), s.expires - 1).happened,
              "signed by a key that is not trusted (the trusted keys \"k\" cannot be read: no "
              "such file)");
}

// ---- the record of serials ----

class SerialRule : public ::testing::Test {
protected:
    TempFolder state;
    void SetUp() override { SetVariable(kStateVariable, state.Path()); }
};

TEST_F(SerialRule, ALowerSerialOrNoneIsAReplayOnceASerialWasSeen) {
    EXPECT_EQ(SerialStorePath(), state.Path() + "/norvpatch/catalogue-serials");
    std::string error;
    {
        SerialStore first;
        ASSERT_TRUE(first.Ok()) << first.Error();
        // Nothing seen yet: any serial, and none, counts.
        EXPECT_EQ(Replayed(first, "http://a/", "k1", 0), std::nullopt);
        ASSERT_TRUE(first.Record("http://a/", "k1", 20261219003945, error)) << error;
        ASSERT_TRUE(first.Record("http://a/", "k1", 5, error)) << error; // never lowered
    }
    const SerialStore later; // as the next run reads it, from the file just written
    ASSERT_TRUE(later.Ok()) << later.Error();
    EXPECT_EQ(Replayed(later, "http://a/", "k1", 20261219003945), std::nullopt) << "equal counts";
    EXPECT_EQ(Replayed(later, "http://a/", "k1", 20261219003946), std::nullopt);
    EXPECT_EQ(Replayed(later, "http://a/", "k1", 20261201120000),
              "catalogue is older than one already seen (serial 20261201120000, 20261219003945 "
              "seen before)");
    // Stripping the serial, or going back to a bare signature, does not help.
    EXPECT_EQ(Replayed(later, "http://a/", "k1", 0),
              "catalogue is older than one already seen (it has no serial, serial "
              "20261219003945 was seen before)");
    // Kept per server and per key.
    EXPECT_EQ(Replayed(later, "http://b/", "k1", 1), std::nullopt);
    EXPECT_EQ(Replayed(later, "http://a/", "k2", 0), std::nullopt);
}

// ---- the user's files, read and replaced ----

#ifdef _WIN32
// Wine derives a file's access list from its Unix mode, so the list is checked as it is given to
// the system, which keeps it as given.
TEST(UserFiles, AReplacedFileIsForItsUserOnly) {
    norvpatch::win32::OwnerOnly ownerOnly;
    const SECURITY_ATTRIBUTES* attributes = ownerOnly.Attributes();
    ASSERT_NE(attributes, nullptr);
    const PSECURITY_DESCRIPTOR descriptor = attributes->lpSecurityDescriptor;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "the folder's entries would be inherited";
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present);
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask & FILE_ALL_ACCESS, DWORD(FILE_ALL_ACCESS));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
    CloseHandle(token);
    EXPECT_TRUE(EqualSid(PSID(const_cast<DWORD*>(&allowed->SidStart)),
                         reinterpret_cast<TOKEN_USER*>(user)->User.Sid))
        << "the one entry is not for the user who writes the file";
}
#endif

TEST(UserFiles, OnlyARegularFileOfSensibleSizeIsRead) {
    const TempFolder dir;
    std::ofstream(dir.Path("small"), std::ios::binary) << "twelve bytes";
    const LocalRead small = ReadRegularFile(dir.Path("small"), 12);
    EXPECT_TRUE(small.ok) << small.error;
    EXPECT_EQ(small.text, "twelve bytes");

    const LocalRead big = ReadRegularFile(dir.Path("small"), 11);
    EXPECT_FALSE(big.ok);
    EXPECT_EQ(big.error, "larger than 11 bytes");

    fs::create_directories(dir.Path("folder"));
    const LocalRead folder = ReadRegularFile(dir.Path("folder"), 100);
    EXPECT_FALSE(folder.ok);
    EXPECT_FALSE(folder.missing);
    EXPECT_EQ(folder.error, "not a regular file");

    for (const std::string& missing : {dir.Path("none"), dir.Path("none/below"), std::string()}) {
        const LocalRead r = ReadRegularFile(missing, 100);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.missing) << missing << ": " << r.error;
        EXPECT_EQ(r.error, "");
    }
}

TEST(UserFiles, AReplacedFileIsWholeWithItsFoldersMadeAndNothingLeftBeside) {
    const TempFolder dir;
    const std::string path = dir.Path("a/b/settings.ini");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "first\n", error)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, "second\n", error)) << error;
    EXPECT_EQ(Slurp(path), "second\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path("a/b")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"}) << "a temporary file was left";

    // A folder in its place is not replaced, and says so.
    fs::create_directories(dir.Path("a/b/taken"));
    EXPECT_FALSE(WriteFileAtomically(dir.Path("a/b/taken"), "x", error));
    EXPECT_EQ(error.rfind("cannot replace " + dir.Path("a/b/taken") + ": ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(dir.Path("a/b/taken")));

    // Without making folders, a missing one is a failure that leaves nothing behind.
    EXPECT_FALSE(WriteFileAtomically(dir.Path("c/x.ini"), "x", error, false));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir.Path("c")));
}

TEST(UserFiles, PathsAreMadeAbsoluteAndClean) {
    EXPECT_EQ(CleanPath("a//b/./c/../d/"), "a/b/d");
    EXPECT_EQ(CleanPath("../a/.."), "..");
    EXPECT_EQ(CleanPath("a/.."), ".");
    const std::string here = AbsolutePath(".");
    EXPECT_EQ(AbsolutePath("x/../y"), here + (here.back() == '/' ? "" : "/") + "y");
#ifdef _WIN32
    EXPECT_EQ(CleanPath("C:\\a\\..\\..\\b"), "C:/b");
    EXPECT_EQ(AbsolutePath("C:\\x\\.\\y\\"), "C:/x/y");
#else
    EXPECT_EQ(CleanPath("/../a"), "/a");
    EXPECT_EQ(AbsolutePath("/x/./y/"), "/x/y");
#endif
}

} // namespace
