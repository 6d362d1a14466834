// How the proxy rule and the transports split an absolute URL: the parts a connection needs; and
// the local path a file: URL names.
#include <gtest/gtest.h>

#include "norvpatch/LocalFile.h"
#include "norvpatch/UrlReference.h"

namespace {

struct PartsCase {
    const char* name;
    const char* url;
    bool splits;
    const char* scheme = "";
    const char* host = "";
    int port = -1;
    const char* user = "";
    const char* password = "";
};
void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.name << ": " << c.url;
}

class UrlParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(UrlParts, SplitAsAConnectionReadsThem) {
    const PartsCase& c = GetParam();
    const std::optional<norvpatch::UrlParts> p = norvpatch::SplitUrl(c.url);
    ASSERT_EQ(p.has_value(), c.splits);
    if (!p)
        return;
    EXPECT_EQ(p->scheme, c.scheme);
    EXPECT_EQ(p->host, c.host);
    EXPECT_EQ(p->port, c.port);
    EXPECT_EQ(p->user, c.user);
    EXPECT_EQ(p->password, c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlParts,
    ::testing::Values(
        PartsCase{"HostOnly", "http://example.com/feed/", true, "http", "example.com"},
        PartsCase{"CaseOfSchemeAndHost", "HTTPS://Example.COM/A", true, "https", "example.com"},
        PartsCase{"Port", "http://127.0.0.1:8080/x", true, "http", "127.0.0.1", 8080},
        PartsCase{"EmptyPortIsNone", "http://h:/x", true, "http", "h", -1},
        PartsCase{"PortBeforeQuery", "http://h:81?a=b", true, "http", "h", 81},
        PartsCase{"Ipv6WithoutBrackets", "http://[::1]:8080/", true, "http", "::1", 8080},
        PartsCase{"LoginDecoded", "http://me%40home:p%3Ass@proxy:3128", true, "http", "proxy", 3128,
                  "me@home", "p:ss"},
        PartsCase{"LastAtEndsTheLogin", "http://a@b@h/", true, "http", "h", -1, "a@b"},
        PartsCase{"NoScheme", "example.com:80", false},
        PartsCase{"NoAuthority", "file:/tmp/x", false},
        PartsCase{"PortNotANumber", "http://h:http/", false},
        PartsCase{"PortPastTheRange", "http://h:65536/", false},
        PartsCase{"UnclosedBracket", "http://[::1/", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileUrlCase {
    const char* name;
    const char* url;
    const char* path; // nullptr: not a file: URL
};
void PrintTo(const FileUrlCase& c, std::ostream* os) {
    *os << c.name << ": " << c.url;
}

class FileUrlPath : public ::testing::TestWithParam<FileUrlCase> {};

TEST_P(FileUrlPath, IsTheFileTheUrlNames) {
    const FileUrlCase& c = GetParam();
    EXPECT_EQ(norvpatch::LocalPathOfFileUrl(c.url).value_or("(none)"), c.path ? c.path : "(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileUrlPath,
    ::testing::Values(FileUrlCase{"Decoded", "file:///a%20b/x%25y", "/a b/x%y"},
                      FileUrlCase{"QueryAndFragmentLeftOut", "file:///feed/c.ini?x=1#top",
                                  "/feed/c.ini"},
                      FileUrlCase{"NoAuthority", "file:/feed/c.ini", "/feed/c.ini"},
                      FileUrlCase{"HostIsAShare", "file://Server/share/x", "//server/share/x"},
#ifdef _WIN32
                      FileUrlCase{"DriveLetter", "file:///C:/feed/c.ini", "C:/feed/c.ini"},
#else
                      FileUrlCase{"DriveLetterIsAFolderName", "file:///C:/feed/c.ini",
                                  "/C:/feed/c.ini"},
#endif
                      FileUrlCase{"SchemeInCapitals", "FILE:///x", "/x"},
                      FileUrlCase{"NotAFileUrl", "http://h/x", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
