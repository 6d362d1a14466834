#include "norvpatch/IniText.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace norvpatch {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only ASCII letters fold, so that the rule does not depend on the locale.
bool SameAsciiFolded(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}
} // namespace

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::string> IniSection::Get(std::string_view key) const {
    for (const auto& [k, v] : values)
        if (k.size() == key.size() && strncasecmp(k.data(), key.data(), key.size()) == 0)
            return v;
    return std::nullopt;
}

IniReader::IniReader(std::string_view text) : m_rest(text) {
    if (m_rest.substr(0, 3) == "\xEF\xBB\xBF")
        m_rest.remove_prefix(3);
}

bool IniReader::Next(Line& out) {
    while (!m_rest.empty()) {
        const size_t eol = m_rest.find('\n');
        std::string_view line = Trim(m_rest.substr(0, eol));
        m_rest.remove_prefix(eol == std::string_view::npos ? m_rest.size() : eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            m_inSection = true;
            out = {Kind::Section, Trim(line.substr(1, line.size() - 2)), {}};
            return true;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || !m_inSection)
            continue;
        out = {Kind::Value, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
        return true;
    }
    return false;
}

bool IniReader::SkipToSection(std::string_view name, Line& out) {
    // A name that a header's trimmed text cannot hold is never found, and must not be matched
    // across the blanks or the line end around it below.
    if (!name.empty() && (IsBlank(name.front()) || IsBlank(name.back()) || name.back() == '\r' ||
                          name.find('\n') != std::string_view::npos)) {
        m_rest = {};
        return false;
    }
    if (m_rest.empty())
        return false;
    const char* const begin = m_rest.data();
    const char* const end = begin + m_rest.size();
    const auto skip = [end](const char* p, bool cr) {
        while (p < end && (IsBlank(*p) || (cr && *p == '\r')))
            ++p;
        return p;
    };
    for (const char* p = begin;
         (p = static_cast<const char*>(std::memchr(p, '[', std::size_t(end - p)))); ++p) {
        // What Next() would read as "[ name ]" on a line of its own, blanks around allowed.
        const char* start = p;
        while (start > begin && IsBlank(start[-1]))
            --start;
        if (start > begin && start[-1] != '\n')
            continue;
        const char* q = skip(p + 1, false);
        if (std::size_t(end - q) < name.size() || !SameAsciiFolded({q, name.size()}, name))
            continue;
        q = skip(q + name.size(), true);
        if (q == end || *q != ']')
            continue;
        q = skip(q + 1, true);
        if (q != end && *q != '\n')
            continue;
        m_rest.remove_prefix(std::size_t(start - begin));
        return Next(out);
    }
    m_rest = {};
    return false;
}

std::vector<IniSection> ParseIni(std::string_view text) {
    std::vector<IniSection> sections;
    IniReader reader(text);
    IniReader::Line line;
    while (reader.Next(line)) {
        if (line.kind == IniReader::Kind::Section)
            sections.push_back({std::string(line.name), {}});
        else
            sections.back().values.emplace_back(std::string(line.name), std::string(line.value));
    }
    return sections;
}

} // namespace norvpatch
