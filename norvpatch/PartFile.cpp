#include "norvpatch/PartFile.h"

#include <limits>
#include <string_view>

#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"

namespace norvpatch {

std::uint64_t ProcessIdOfPartName(std::string_view rest) {
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || rest.size() - dash - 1 != 6 ||
        rest[0] == '0')
        return 0;
    std::uint64_t pid = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + std::uint64_t(c - '0');
        if (pid > std::numeric_limits<std::uint32_t>::max())
            return 0;
    }
    return pid;
}

void RemoveStaleParts(const std::string& destination) {
    const std::size_t slash = destination.rfind('/');
    const std::string folder = slash == 0 ? "/" : destination.substr(0, slash);
    const std::string prefix = destination.substr(slash + 1) + ".part-";
    for (const std::string& name : NamesInFolder(folder)) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::uint64_t pid = ProcessIdOfPartName(std::string_view(name).substr(prefix.size()));
        if (pid == 0 || !ProcessGone(pid))
            continue;
        if (RemoveFile((folder == "/" ? "" : folder) + "/" + name))
            Log("removed " + Quoted(name) + ", left by process " + std::to_string(pid));
    }
}

} // namespace norvpatch
