#include "norvpatch/IniText.h"

#include <strings.h>

namespace norvpatch {

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}
} // namespace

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

bool IniReader::NextSection(Line& out) {
    for (;;) {
        const size_t bracket = m_rest.find('[');
        if (bracket == std::string_view::npos) {
            m_rest = {};
            return false;
        }
        const size_t before = m_rest.rfind('\n', bracket);
        const size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
        if (Trim(m_rest.substr(lineStart, bracket - lineStart)).empty()) {
            m_rest.remove_prefix(lineStart);
            while (Next(out))
                if (out.kind == Kind::Section)
                    return true;
            return false;
        }
        // A '[' inside a value or a comment: go on after its line.
        const size_t eol = m_rest.find('\n', bracket);
        m_rest.remove_prefix(eol == std::string_view::npos ? m_rest.size() : eol + 1);
    }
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
