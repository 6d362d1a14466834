#include "norvpatch/Feed.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cctype>

#include "norvpatch/IniText.h"

namespace norvpatch {

namespace {
// A patch's file name lands in the user's patch folder and is made executable, so it may name
// nothing but a plain, visible file there: no path, no dot file such as ".profile", and no
// control character that would hide what the name is (bytes of 0x80 and up are UTF-8's).
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name[0] == '.')
        return false;
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/')
            return false;
    return true;
}

std::optional<std::uint64_t> ParseSize(const std::string& text) {
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        v = v * 10 + std::uint64_t(c - '0');
    }
    return v;
}

std::optional<std::string> ParseSha256(std::string text) {
    if (text.size() != 64)
        return std::nullopt;
    for (char& c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string WithSlash(std::string url) {
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

// The first section named product (product names are typed by people; "norvdemo" means
// NorvDemo), found in one pass that copies nothing else: catalogues hold up to 64 MiB of other
// products.
std::optional<IniSection> FindSection(std::string_view text, std::string_view product) {
    IniReader reader(text);
    IniReader::Line line;
    if (!reader.SkipToSection(product, line))
        return std::nullopt;
    IniSection found{std::string(line.name), {}};
    while (reader.Next(line) && line.kind == IniReader::Kind::Value)
        found.values.emplace_back(std::string(line.name), std::string(line.value));
    return found;
}
} // namespace

CatalogueLookup FindProduct(std::string_view catalogueText, std::string_view product) {
    CatalogueLookup out;
    if (const std::optional<IniSection> found = FindSection(catalogueText, product)) {
        const IniSection& s = *found;
        out.productListed = true;
        CatalogueEntry e;
        e.version = s.Get("version").value_or("");
        e.file = s.Get("file").value_or("");
        const auto size = ParseSize(s.Get("size").value_or(""));
        const auto sha = ParseSha256(s.Get("sha256").value_or(""));
        if (e.version.empty())
            out.problem = "no version";
        else if (!IsPlainFileName(e.file))
            out.problem = "file is not a plain file name";
        else if (!size)
            out.problem = "size is not a number";
        else if (!sha)
            out.problem = "sha256 is not 64 hexadecimal digits";
        else {
            e.size = *size;
            e.sha256 = *sha;
            out.entry = e;
        }
    }
    return out;
}

std::vector<Host> ParseHosts(std::string_view hostsText, const std::string& serverBase) {
    std::vector<Host> hosts;
    const QUrl base(QString::fromStdString(serverBase));
    for (const IniSection& s : ParseIni(hostsText)) {
        const std::string url = s.Get("url").value_or("");
        if (url.empty())
            continue;
        const QUrl resolved = base.resolved(QUrl(QString::fromStdString(url)));
        if (!resolved.isValid())
            continue;
        hosts.push_back({s.Get("name").value_or(s.name),
                         WithSlash(resolved.toString(QUrl::FullyEncoded).toStdString())});
    }
    return hosts;
}

std::string SchemeOf(const std::string& url) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return "";
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

std::string ServerBaseUrl(const std::string& server) {
    if (server.find("://") == std::string::npos) {
        const QString folder = QFileInfo(QString::fromStdString(server)).absoluteFilePath();
        return WithSlash(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toStdString());
    }
    const std::string scheme = SchemeOf(server);
    if (scheme != "http" && scheme != "https" && scheme != "file")
        return "";
    return WithSlash(server);
}

std::string FileUrl(const std::string& base, const std::string& fileName) {
    return base + QUrl::toPercentEncoding(QString::fromStdString(fileName)).toStdString();
}

} // namespace norvpatch
