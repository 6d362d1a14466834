// The run-time library's case rules for 8-bit text: only the ASCII letters A to Z have another
// case; every other byte, UTF-8 included, stays as it is.
#pragma once

#include <string_view>

inline char AfxLowerAscii(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
}

// True when a and b are the same text without regard to the case of ASCII letters.
inline bool AfxEqualsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AfxLowerAscii(a[i]) != AfxLowerAscii(b[i]))
            return false;
    return true;
}
