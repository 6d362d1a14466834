// The profile text's reader and minimal-edit writer. Input: section, key, value, an operation
// ('k' removes the key, 'd' the section, anything else sets the value), each ending at a NUL,
// then the file's text.
// Invariants: nothing crashes; after a write a fresh read gives what the value reads as; no
// line ending outside the edited line changes; every other key reads as before; and the parse
// kept after an edit is the parse of the bytes it holds.
#include <string>

#include "platform/asciicase.h"
#include "platform/qt/profiletext.h"
#include "tests/fuzz/Fields.h"

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return AfxEqualsNoCaseAscii(Trimmed(a), Trimmed(b));
}

std::optional<std::string> Read(ProfileText& text, std::string_view section, std::string_view key) {
    if (auto v = text.Find(section, key))
        return std::string(*v);
    return std::nullopt;
}

// The lookups whose answers are compared: the edited one, and some that the text itself names.
std::vector<std::pair<std::string, std::string>>
Probes(const std::string& text, std::string_view section, std::string_view key) {
    std::vector<std::pair<std::string, std::string>> probes{
        {std::string(section), std::string(key)}};
    std::string current;
    std::size_t begin = 0;
    for (int lines = 0; begin < text.size() && lines < 64; ++lines) {
        const std::size_t end = text.find_first_of("\r\n", begin);
        const std::string_view line = std::string_view(text).substr(begin, end - begin);
        if (const auto t = Trimmed(line);
            t.starts_with('[') && t.rfind(']') != 0 && t.rfind(']') != std::string_view::npos)
            current = std::string(Trimmed(t.substr(1, t.rfind(']') - 1)));
        else if (const std::size_t eq = line.find('='); eq != std::string_view::npos)
            probes.emplace_back(current, std::string(line.substr(0, eq)));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return probes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = Fields(data, size, 5);
    const std::string_view section = f[0], key = f[1], value = f[2];
    const char op = f[3].empty() ? 's' : f[3].front();
    const std::string before(f[4]);

    ProfileText original(before);
    ProfileText text(before);
    // Sections and keys looked up before the edit, so that what the edit leaves of those
    // look-ups is checked below along with the rest of the parse.
    for (const auto& [s, k] : Probes(before, section, key))
        Read(text, s, k);
    bool changed = false;
    if (op == 'k')
        changed = text.RemoveKey(section, key);
    else if (op == 'd')
        changed = text.RemoveSection(section);
    else
        changed = text.Set(section, key, value);

    const std::string after = text.Bytes(); // a copy: the second edit below changes text
    FUZZ_CHECK(changed || after == before);
    ProfileText fresh(after);
    const auto probes = Probes(before + "\n" + after, section, key);
    for (const auto& [s, k] : probes)
        FUZZ_CHECK(Read(text, s, k) == Read(fresh, s, k));
    {
        // A second edit lands where it would in a fresh parse: where a key goes and what a line
        // holds are read from the parse the first edit left.
        ProfileText again(after);
        const std::string other = std::string(key) + "_";
        FUZZ_CHECK(text.Set(section, other, value) == again.Set(section, other, value));
        FUZZ_CHECK(text.RemoveKey(section, key) == again.RemoveKey(section, key));
        FUZZ_CHECK(text.Bytes() == again.Bytes());
    }
    if (!changed)
        return 0;

    if (op != 'k' && op != 'd') {
        FUZZ_CHECK(ProfileText::IsWritableSection(section) && ProfileText::IsWritableKey(key));
        FUZZ_CHECK(Read(fresh, section, key) == ProfileText::AsRead(value));
        FUZZ_CHECK(fresh.Holds(section, key, value));
        FUZZ_CHECK(!fresh.Set(section, key, value));
        for (const auto& [s, k] : probes)
            if (!(SameName(s, section) && SameName(k, key)))
                FUZZ_CHECK(Read(original, s, k) == Read(fresh, s, k));
        // The bytes that differ lie in one line: no line ending before it or after it moved.
        std::size_t prefix = 0;
        while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
            ++prefix;
        std::size_t suffix = 0;
        while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
               before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        const std::string_view removed =
            std::string_view(before).substr(prefix, before.size() - suffix - prefix);
        FUZZ_CHECK(removed.find_first_of("\r\n") == std::string_view::npos);
    }
    return 0;
}
