#include "norvpatch/SerialStore.h"

#include <algorithm>

#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
// Thousands of servers' lines; anything bigger is not this file.
constexpr std::size_t kStoreLimit = 1 << 20;

bool Storable(const std::string& text) {
    if (text.empty())
        return false;
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}
} // namespace

std::string SerialStorePath() {
    return UserBaseFolder(UserFolder::State) + "/norvpatch/catalogue-serials";
}

std::string SerialStore::Read(Entries& entries) {
    const LocalRead file = ReadRegularFile(SerialStorePath(), kStoreLimit);
    if (file.missing)
        return "";
    if (!file.ok)
        return file.error;
    std::string_view text = file.text;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t a = line.find(' ');
        const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        const auto serial = ParseSerial(line.substr(0, a));
        if (b == std::string_view::npos || !serial) {
            Log("catalogue serials: skipped a line that is not \"serial key server\"");
            continue;
        }
        std::uint64_t& held =
            entries[{std::string(line.substr(b + 1)), std::string(line.substr(a + 1, b - a - 1))}];
        held = std::max(held, *serial);
    }
    return "";
}

SerialStore::SerialStore() {
    m_error = Read(m_entries);
    if (!m_error.empty())
        m_entries.clear();
}

std::optional<std::uint64_t> SerialStore::Seen(const std::string& server,
                                               const std::string& keyId) const {
    const auto it = m_entries.find({server, keyId});
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

bool SerialStore::Record(const std::string& server, const std::string& keyId, std::uint64_t serial,
                         std::string& error) {
    if (!Ok()) {
        error = m_error;
        return false;
    }
    if (!Storable(server) || !Storable(keyId) || keyId.find(' ') != std::string::npos) {
        error = "the server's URL cannot be written on one line";
        return false;
    }
    Entries now;
    if (const std::string why = Read(now); !why.empty()) {
        error = why;
        return false;
    }
    std::uint64_t& held = now[{server, keyId}];
    if (held >= serial) {
        // Nothing to raise: the file is left as it is (a check of an unchanged feed writes none).
        m_entries = std::move(now);
        return true;
    }
    held = serial;
    std::string text = "# The newest catalogue serial accepted per directory server and signing "
                       "key (written by the patch library)\n";
    for (const auto& [where, value] : now)
        text += std::to_string(value) + " " + where.second + " " + where.first + "\n";
    if (!WriteFileAtomically(SerialStorePath(), text, error))
        return false;
    m_entries = std::move(now);
    return true;
}

} // namespace norvpatch
