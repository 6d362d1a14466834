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

std::vector<IniSection> ParseIni(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<IniSection> sections;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = Trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            sections.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || sections.empty())
            continue;
        sections.back().values.emplace_back(std::string(Trim(line.substr(0, eq))),
                                            std::string(Trim(line.substr(eq + 1))));
    }
    return sections;
}

} // namespace norvpatch
