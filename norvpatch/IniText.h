// A small reader for INI text: "[section]" lines, "key=value" lines, ';' or '#' comments.
// Keys are matched without regard to case; names and values are trimmed of blanks. A UTF-8 byte
// order mark and CR-LF line ends are accepted. Lines that are neither are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvpatch {

// Without the blanks (spaces, tabs) around it and a CR at its end: an INI line's parts, and an
// HTTP header line's alike.
std::string_view Trim(std::string_view s);

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;

    std::optional<std::string> Get(std::string_view key) const;
};

// One pass over INI text, line by line, without copying: each Next() gives the next section
// header or key=value line (views into the text, trimmed), skipping comments, blank lines and
// keys before the first section. For big texts that only one section of is wanted.
class IniReader {
public:
    enum class Kind { Section, Value };
    struct Line {
        Kind kind;
        std::string_view name;  // the section's name, or the key
        std::string_view value; // for Value lines
    };

    explicit IniReader(std::string_view text = {});
    // Goes on with the text that follows what was given so far, as if it had been part of it;
    // both end at the end of a line.
    void Continue(std::string_view text) { m_rest = text; }
    bool Next(Line& line);
    // Skips to the first header of the section called name (ASCII letters compared without
    // case, so that "norvdemo" is NorvDemo) and gives it; false when there is none. Only the
    // '[' of each line is looked at, so a big text costs about one search for that byte.
    bool SkipToSection(std::string_view name, Line& line);

private:
    std::string_view m_rest;
    bool m_inSection = false;
};

// The sections in the order they appear; keys before the first section are dropped.
std::vector<IniSection> ParseIni(std::string_view text);

} // namespace norvpatch
