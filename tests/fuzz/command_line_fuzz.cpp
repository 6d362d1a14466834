// WinExec's reading of its text. Input: NUL-separated words, the program first. Invariants:
// nothing crashes; a text that starts with '/' and holds no quote is one word, itself; and any
// words, quoted as a caller must quote them, split back into exactly those words.
#include <string>

#include "platform/qt/commandline.h"
#include "tests/fuzz/Fields.h"

namespace {

// One argument quoted so that the Windows rules give it back unchanged.
std::string Quoted(std::string_view word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(word);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char ch : word) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; elsewhere they are plain.
        out.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += ch;
    }
    out.append(2 * backslashes, '\\');
    return out + '"';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const std::string text(whole.substr(0, whole.find('\0')));
    const auto words = CommandWords(text);
    if (text.starts_with('/') && text.find('"') == std::string::npos)
        FUZZ_CHECK(words.size() == 1 && words.front() == text);

    // The program's word is a path: it cannot hold a quote and is always quoted here.
    std::vector<std::string> expected;
    for (std::string_view rest = whole;;) {
        const std::size_t nul = rest.find('\0');
        expected.emplace_back(rest.substr(0, nul));
        if (nul == std::string_view::npos)
            break;
        rest.remove_prefix(nul + 1);
    }
    if (expected.front().empty() || expected.front().find('"') != std::string::npos)
        return 0;
    std::string line = "\"" + expected.front() + "\"";
    for (std::size_t i = 1; i < expected.size(); ++i)
        line += (i % 2 ? " " : " \t ") + Quoted(expected[i]);
    FUZZ_CHECK(CommandWords(line) == expected);
    return 0;
}
