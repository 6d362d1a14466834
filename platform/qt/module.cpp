#include "platform/module.h"

#include <unistd.h>

#include <vector>

#include "platform/utf8cut.h"

std::string ExecutablePath() {
    // readlink does not say whether it cut the link's text; a result that fills the buffer may
    // have been cut, so the buffer grows until the result leaves room to spare.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

DWORD GetModuleFileNameA(HINSTANCE module, LPSTR filename, DWORD size) {
    if (filename == nullptr || size == 0)
        return 0;
    filename[0] = '\0';
    if (module != nullptr)
        return 0;
    const std::string path = ExecutablePath();
    if (path.empty())
        return 0;
    const std::size_t copied = CopyCut(path.data(), path.size(), filename, size);
    return copied == path.size() ? static_cast<DWORD>(copied) : size;
}
