// The text of a profile (INI) file, parsed once so that many look-ups and edits can follow.
//
// The format as read here: lines end with LF, CRLF, a lone CR (old Mac files) or a mix; a UTF-8
// byte-order mark at the start is not part of the first line. A line whose first non-blank
// character is '[' and that holds a ']' starts a section named by what lies between the '[' and the
// last ']'. A line that starts with ';' is a comment; a line without '=' is no key; a key before
// the first section belongs to none. A key is what comes before the line's first '=', its value
// what comes after. Names and values lose the spaces and tabs around them; a value that then starts
// and ends with the same quote character (" or ') loses those two quotes. Names match without
// regard to ASCII case, and the first matching section and the first matching key in it win.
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

    // The file's bytes, with every edit made so far. After any edit the object is exactly what
    // a fresh ProfileText of these bytes would be.
    const std::string& Bytes() const { return bytes_; }

    // The value of key in the first section named section; nullopt when there is no such
    // section or no such key in it. The view lives until the next edit.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key);

    bool HasSection(std::string_view section) { return SectionIndex(section) >= 0; }

    // Whether a name can be written so that a fresh read finds exactly that name: a section
    // name holds no CR or LF; a key name holds no CR, LF or '=' and does not start, after its
    // blanks, with ';' (a comment) or '[' (a header). Set takes only such names.
    static bool IsWritableSection(std::string_view section);
    static bool IsWritableKey(std::string_view key);

    // What a read gives for a value written as value: CR and LF as spaces, the blanks around it
    // gone, one pair of enclosing quotes gone.
    static std::string AsRead(std::string_view value);

    // Gives key the value in the first section named section and leaves every other byte alone:
    // an existing key's line keeps everything up to its value and its line ending; a missing
    // key becomes a line "key=value" after the last non-blank line of its section; a missing
    // section is added at the end. New lines end as the file's first line does (LF if none).
    // A CR or LF in value is written as a space, so that a value never makes or changes a line.
    // Returns false, changing nothing, when a read already gives AsRead(value) or a name is not
    // writable.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Whether a read already gives what Set would make of value.
    bool Holds(std::string_view section, std::string_view key, std::string_view value);

    // Removes the line of key in the first section named section; false when there is none.
    bool RemoveKey(std::string_view section, std::string_view key);

    // Removes the first section named section, its header and every line up to the next one;
    // false when there is none.
    bool RemoveSection(std::string_view section);

private:
    struct Section {
        std::size_t header;    // where the header line starts
        std::size_t body;      // where the line after the header starts
        std::size_t nameBegin; // the trimmed name between the brackets
        std::size_t nameEnd;
    };
    struct Entry {
        std::size_t lineBegin; // the whole line with its ending
        std::size_t lineNext;
        std::size_t rawBegin; // the value as it stands in the line, blanks after '=' excluded
        std::size_t rawEnd;   // ...up to the line ending
        std::size_t begin;    // the value as read
        std::size_t end;
    };
    struct Keys {
        std::unordered_map<std::string, Entry> first; // folded key name -> its first line
        std::size_t insertAt;                         // just after the last non-blank line
    };

    void Parse();
    // Brings the parse up to date after bytes_[at, at + removed) became added other bytes.
    void Edited(std::size_t at, std::size_t removed, std::size_t added);
    std::size_t FirstLine() const;
    void NoteFirstLine(std::size_t end, std::size_t next);
    int SectionIndex(std::string_view section);
    Keys& KeysOf(int index);
    const Entry* EntryOf(std::string_view section, std::string_view key);
    std::size_t SectionEnd(int index) const;
    std::string_view EndingBefore(std::size_t at) const;

    std::string bytes_;
    std::string lineEnd_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, int> sectionMemo_; // folded name -> index or -1
    std::unordered_map<int, Keys> keysMemo_;           // section index -> its keys
};
