#include "norvpatch/Version.h"

#include <cctype>
#include <vector>

namespace norvpatch {

namespace {
// The digits of each segment without leading zeros: compared by length, then as text, so that
// numbers longer than any integer type still order correctly.
std::vector<std::string_view> Segments(std::string_view version) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= version.size()) {
        size_t end = version.find('.', start);
        if (end == std::string_view::npos)
            end = version.size();
        std::string_view seg = version.substr(start, end - start);
        size_t digits = 0;
        while (digits < seg.size() && std::isdigit(static_cast<unsigned char>(seg[digits])))
            ++digits;
        seg = seg.substr(0, digits);
        while (!seg.empty() && seg.front() == '0')
            seg.remove_prefix(1);
        out.push_back(seg);
        start = end + 1;
    }
    return out;
}
} // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    const auto sa = Segments(a);
    const auto sb = Segments(b);
    const size_t n = sa.size() > sb.size() ? sa.size() : sb.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string_view x = i < sa.size() ? sa[i] : std::string_view();
        const std::string_view y = i < sb.size() ? sb[i] : std::string_view();
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int c = x.compare(y); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace norvpatch
