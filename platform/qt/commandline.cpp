#include "platform/qt/commandline.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The words of a command line as the Microsoft C runtime splits it into argv. The program name
// is read by its own, simpler rule: quotes only group, backslashes are plain, since it is a path.
std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    if (i == n)
        return words;

    std::string program;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(text[i]))) {
        if (text[i] == '"')
            quoted = !quoted;
        else
            program += text[i];
        ++i;
    }
    words.push_back(std::move(program));

    for (;;) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i == n)
            break;
        std::string word;
        quoted = false;
        for (;;) {
            std::size_t backslashes = 0;
            while (i < n && text[i] == '\\') {
                ++i;
                ++backslashes;
            }
            bool keep = true;
            if (i < n && text[i] == '"') {
                // An even run of backslashes leaves the quote a quote; an odd run escapes it.
                if (backslashes % 2 == 0) {
                    if (quoted && i + 1 < n && text[i + 1] == '"')
                        ++i; // "" inside quotes stands for one quote, and the quotes go on
                    else {
                        keep = false;
                        quoted = !quoted;
                    }
                }
                backslashes /= 2;
            }
            word.append(backslashes, '\\');
            if (i == n || (!quoted && IsBlank(text[i])))
                break;
            if (keep)
                word += text[i];
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace

std::vector<std::string> CommandWords(std::string_view text) {
    if (text.starts_with('/') && text.find('"') == std::string_view::npos)
        return {std::string(text)};
    return SplitWords(text);
}
