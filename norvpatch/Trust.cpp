#include "norvpatch/Trust.h"

#include <string_view>

#include "norvpatch/Base64.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
constexpr const char* kKeysFileName = "norvpatch-trusted-keys.txt";

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
} // namespace

std::string LibraryFolder() {
    return FolderOfLoadedFile(reinterpret_cast<const void*>(&LibraryFolder));
}

std::string TrustedKeysPath() {
    const std::string folder = LibraryFolder();
    // Never the working folder's keys instead: whoever chose it would choose what is trusted.
    return folder.empty() ? "" : folder + "/" + kKeysFileName;
}

TrustedKeys LoadTrustedKeys(const std::string& path) {
    TrustedKeys out;
    if (path.empty()) {
        out.problem = "the library's own folder cannot be found, so no key is trusted";
        Log("trusted keys: " + out.problem);
        return out;
    }
    const LocalRead file = ReadRegularFile(path, kTrustedKeysLimit);
    if (!file.ok) {
        out.problem = "the trusted keys " + Quoted(path) + " cannot be read: " +
                      (file.missing ? std::string("no such file") : file.error);
        Log("trusted keys: " + out.problem);
        return out;
    }
    std::string_view text = file.text;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line[0] == '#')
            continue;
        auto key = DecodeBase64(line);
        if (key && key->size() == kEd25519KeySize)
            out.keys.push_back(std::move(*key));
        else
            Log("trusted keys: skipped a line that is not an Ed25519 public key");
    }
    return out;
}

} // namespace norvpatch
