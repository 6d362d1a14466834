#include "settings/SettingsPath.h"

#include "platform/asciicase.h"

namespace {

// Cuts path before the '/' of its first component named word, unless that would leave
// nothing but slashes.
std::string_view CutAtComponent(std::string_view path, std::string_view word) {
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        if (AfxEqualsNoCaseAscii(path.substr(begin, end - begin), word)) {
            const std::string_view kept = path.substr(0, begin > 0 ? begin - 1 : 0);
            return kept.find_first_not_of('/') == std::string_view::npos ? path : kept;
        }
        begin = end + 1;
    }
    return path;
}

} // namespace

std::string SettingsPathFor(std::string_view executablePath) {
    if (executablePath.empty())
        return {};
    std::string_view path = executablePath;
    const std::size_t nameStart = path.rfind('/') + 1; // npos + 1 == 0: a bare name
    if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot >= nameStart)
        path = path.substr(0, dot);
    path = CutAtComponent(path, "debug");
    path = CutAtComponent(path, "release");
    return std::string(path) + ".ini";
}
