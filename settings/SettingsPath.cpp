#include "settings/SettingsPath.h"

#include "platform/asciicase.h"

namespace {

bool IsSeparator(char ch, PathStyle style) {
    return ch == '/' || (style == PathStyle::Windows && ch == '\\');
}

// The part of the path that names no folder of its own: leading separators, and on Windows a
// drive ("c:") or a share ("\\server\share") before them.
std::size_t RootLength(std::string_view path, PathStyle style) {
    std::size_t n = 0;
    if (style == PathStyle::Windows) {
        const auto isLetter = [](char ch) {
            return AfxLowerAscii(ch) >= 'a' && AfxLowerAscii(ch) <= 'z';
        };
        if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) {
            n = 2;
        } else if (path.size() >= 2 && IsSeparator(path[0], style) && IsSeparator(path[1], style)) {
            n = 2;
            for (int part = 0; part < 2; ++part) { // the server, then the share
                while (n < path.size() && IsSeparator(path[n], style))
                    ++n;
                while (n < path.size() && !IsSeparator(path[n], style))
                    ++n;
            }
        }
    }
    while (n < path.size() && IsSeparator(path[n], style))
        ++n;
    return n;
}

// Cuts path before the separator of its first component named word, unless that would leave
// nothing but the root.
std::string_view CutAtComponent(std::string_view path, std::string_view word, PathStyle style) {
    const std::size_t root = RootLength(path, style);
    std::size_t begin = root;
    while (begin <= path.size()) {
        std::size_t end = begin;
        while (end < path.size() && !IsSeparator(path[end], style))
            ++end;
        if (AfxEqualsNoCaseAscii(path.substr(begin, end - begin), word)) {
            const std::size_t kept = begin > 0 ? begin - 1 : 0;
            return kept <= root ? path : path.substr(0, kept);
        }
        begin = end + 1;
    }
    return path;
}

} // namespace

std::string SettingsPathFor(std::string_view executablePath, PathStyle style) {
    if (executablePath.empty())
        return {};
    std::string folded(executablePath);
    if (style == PathStyle::Windows)
        for (char& ch : folded)
            ch = AfxLowerAscii(ch);
    std::string_view path = folded;
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i], style) || (style == PathStyle::Windows && path[i] == ':'))
            nameStart = i + 1;
    if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot >= nameStart)
        path = path.substr(0, dot);
    path = CutAtComponent(path, "debug", style);
    path = CutAtComponent(path, "release", style);
    return std::string(path) + ".ini";
}
