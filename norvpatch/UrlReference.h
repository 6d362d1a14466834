// URLs as the host list and the feed's files spell them: references resolved against the
// directory server's URL as a browser resolves a link, and written with every byte a URL may not
// hold as is percent-encoded, so that one location has one spelling in the log and the report.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvpatch {

// reference (absolute, or relative to base, which is absolute) as an absolute URL: the scheme
// and host in lower case, dot segments removed, bytes outside a URL's characters (blanks,
// controls, bytes of 0x80 and up, a '%' that starts no escape) percent-encoded. Nothing when
// either is not a URL: a port that is not a number up to 65535, a host with a byte no host
// name holds, an unclosed "[", no scheme after resolution.
std::optional<std::string> ResolveReference(std::string_view base, std::string_view reference);

// The parts of an absolute URL that a connection and the proxy rule need: the scheme and the
// host in lower case (an IPv6 address without its brackets), the login percent-decoded, and the
// port, -1 when none is written ("http://h:/" writes none). Nothing without a scheme and an
// authority ("//host"), or with a port that is not a number up to 65535.
struct UrlParts {
    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    int port = -1;
};
std::optional<UrlParts> SplitUrl(std::string_view url);

// The host ("" for "file:///x") and the percent-decoded path of a file: URL, its query and
// fragment left out; nothing for another scheme.
struct FileUrlParts {
    std::string host;
    std::string path;
};
std::optional<FileUrlParts> SplitFileUrl(std::string_view url);

// The file: URL of an absolute path, encoded as above ("/a b/" is "file:///a%20b/").
std::string FileUrlOfPath(std::string_view absolutePath);

// text with every byte but letters, digits and "-._~" percent-encoded: a file name as one path
// segment.
std::string PercentEncoded(std::string_view text);

} // namespace norvpatch
