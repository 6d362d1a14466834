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

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;

    std::optional<std::string> Get(std::string_view key) const;
};

// The sections in the order they appear; keys before the first section are dropped.
std::vector<IniSection> ParseIni(std::string_view text);

} // namespace norvpatch
