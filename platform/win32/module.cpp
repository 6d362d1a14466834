#include "platform/win32/winsdk.h"

#include "platform/module.h"

#include <vector>

std::string ExecutablePath() {
    // GetModuleFileNameA fills the whole buffer when the path does not fit, so the buffer grows
    // until the result leaves room to spare.
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::string(buffer.data(), n);
        if (buffer.size() >= 32768) // the longest path the system knows
            return {};
        buffer.resize(buffer.size() * 2);
    }
}
