#include "norvpatch/Feed.h"

#include <cctype>

#include "norvpatch/IniText.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/UrlReference.h"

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

} // namespace

// The product's header first (product names are typed by people; "norvdemo" means NorvDemo),
// then its lines up to the next header; from there on nothing is looked at. Nothing but those
// lines is copied: catalogues hold up to 64 MiB of other products.
void CatalogueScan::AddLines(std::string_view lines) {
    if (m_sectionEnded)
        return;
    if (!m_started) {
        m_reader = IniReader(lines); // the text's start, byte order mark and all
        m_started = true;
    } else {
        m_reader.Continue(lines);
    }
    IniReader::Line line;
    if (!m_section) {
        if (!m_reader.SkipToSection(m_product, line))
            return;
        m_section = IniSection{std::string(line.name), {}};
    }
    while (m_reader.Next(line)) {
        if (line.kind == IniReader::Kind::Section) {
            m_sectionEnded = true;
            return;
        }
        m_section->values.emplace_back(std::string(line.name), std::string(line.value));
    }
}

void CatalogueScan::Add(std::string_view piece) {
    if (m_sectionEnded)
        return;
    if (!m_partial.empty()) {
        const std::size_t eol = piece.find('\n');
        m_partial.append(piece.substr(0, eol == std::string_view::npos ? piece.size() : eol + 1));
        if (eol == std::string_view::npos)
            return;
        AddLines(m_partial);
        m_partial.clear();
        piece.remove_prefix(eol + 1);
    }
    const std::size_t last = piece.rfind('\n');
    const std::size_t whole = last == std::string_view::npos ? 0 : last + 1;
    if (whole)
        AddLines(piece.substr(0, whole));
    m_partial.assign(piece.substr(whole));
}

CatalogueLookup CatalogueScan::Finish() {
    AddLines(m_partial);
    m_partial.clear();
    return Result();
}

CatalogueLookup CatalogueScan::Result() const {
    CatalogueLookup out;
    if (m_section) {
        const IniSection& s = *m_section;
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

CatalogueLookup FindProduct(std::string_view catalogueText, std::string_view product) {
    CatalogueScan scan(product);
    scan.AddLines(catalogueText);
    return scan.Result();
}

std::vector<Host> ParseHosts(std::string_view hostsText, const std::string& serverBase) {
    std::vector<Host> hosts;
    for (const IniSection& s : ParseIni(hostsText)) {
        const std::string url = s.Get("url").value_or("");
        if (url.empty())
            continue;
        const auto resolved = ResolveReference(serverBase, url);
        if (!resolved)
            continue;
        hosts.push_back({s.Get("name").value_or(s.name), WithSlash(*resolved)});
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
        const std::string folder = AbsolutePath(server);
        // A Windows path starts with its drive ("C:/feed"), a URL's path with '/'.
        return WithSlash(FileUrlOfPath(folder[0] == '/' ? folder : "/" + folder));
    }
    const std::string scheme = SchemeOf(server);
    if (scheme != "http" && scheme != "https" && scheme != "file")
        return "";
    return WithSlash(server);
}

std::string FileUrl(const std::string& base, const std::string& fileName) {
    return base + PercentEncoded(fileName);
}

} // namespace norvpatch
