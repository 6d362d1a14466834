// The text of a profile (INI) file, parsed once so that many look-ups and edits can follow.
//
// The format as read here: lines end with LF, CRLF or a mix of both; a UTF-8 byte-order mark at
// the start is not part of the first line. A line whose first non-blank character is '[' and that
// holds a ']' starts a section named by what lies between the '[' and the last ']'. A line that
// starts with ';' is a comment; a line without '=' is no key; a key before the first section
// belongs to none. A key is what comes before the line's first '=', its value what comes after.
// Names and values lose the spaces and tabs around them; a value that then starts and ends with
// the same quote character (" or ') loses those two quotes. Names match without regard to ASCII
// case, and the first matching section and the first matching key in it win.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ProfileText {
public:
    explicit ProfileText(std::string bytes);

    // The file's bytes, with every edit made so far.
    const std::string& Bytes() const { return bytes_; }

    // The value of key in the first section named section; nullopt when there is no such
    // section or no such key in it. The view lives until the next call of Set.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key);

    // Gives key the value in the first section named section and leaves every other byte alone:
    // an existing key's line keeps everything up to its value and its line ending; a missing
    // key becomes a line "key=value" after the last non-blank line of its section; a missing
    // section is added at the end. New lines end as the file's first line does (LF if none).
    // A CR or LF in value is written as a space, so that a value never makes or changes a line.
    // Returns false, changing nothing, when the key already has that value.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Whether key already has the value Set would give it.
    bool Holds(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Section {
        std::size_t header;    // where the header line starts
        std::size_t body;      // where the line after the header starts
        std::size_t nameBegin; // the trimmed name between the brackets
        std::size_t nameEnd;
    };
    struct Entry {
        std::size_t rawBegin; // the value as it stands in the line, blanks after '=' excluded
        std::size_t rawEnd;   // ...up to the line ending
        std::size_t begin;    // the value as read
        std::size_t end;
    };
    struct Keys {
        std::unordered_map<std::string, Entry> first; // folded key name -> its first line
        std::size_t insertAt;                         // just after the last non-blank line
        bool insertNeedsLineEnd;                      // that line is the last and has no LF
    };

    int SectionIndex(std::string_view section);
    Keys& KeysOf(int index);
    std::size_t SectionEnd(int index) const;
    void Shift(std::size_t at, std::ptrdiff_t delta);
    std::string_view LineEndFor(std::size_t lineNext) const;

    std::string bytes_;
    std::string lineEnd_ = "\n";
    std::vector<Section> sections_;
    std::unordered_map<std::string, int> sectionMemo_; // folded name -> index or -1
    std::unordered_map<int, Keys> keysMemo_;           // section index -> its keys
};
