// The user's record of the newest catalogue accepted from each directory server and signing
// key, so that an older signed catalogue replayed later (by a mirror, or anyone on a plain-http
// path) is refused, across runs.
//
// $XDG_STATE_HOME/norvpatch/catalogue-serials (else ~/.local/state/...), mode 0600, one line
// per server and key: "<serial> <key id> <directory server URL>"; '#' lines are comments.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace norvpatch {

std::string SerialStorePath();

class SerialStore {
public:
    // Reads the record; a missing file is an empty record. Ok() is false (and Error() says why)
    // when the file exists but cannot be read: then nothing is known, and nothing is written.
    SerialStore();
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // The highest serial accepted from this server with this key, if any.
    std::optional<std::uint64_t> Seen(const std::string& server, const std::string& keyId) const;

    // Raises the record for server and key to serial (never lowers it) and, when that changed
    // it, writes the file again, read afresh first so that another process's entries are kept.
    bool Record(const std::string& server, const std::string& keyId, std::uint64_t serial,
                std::string& error);

private:
    using Entries = std::map<std::pair<std::string, std::string>, std::uint64_t>;
    static std::string Read(Entries& entries); // "" or why it could not be read

    Entries m_entries;
    std::string m_error;
};

} // namespace norvpatch
