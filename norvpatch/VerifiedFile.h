// The patch the last successful download verified. It keeps counting for NR_GetPatchFile after
// later downloads fail or are cancelled, but only while the file is still there with the size
// and digest it was verified with.
#pragma once

#include <cstdint>
#include <string>

namespace norvpatch {

class VerifiedFile {
public:
    // Records path (just renamed into place) as verified with this size and digest.
    void Set(const std::string& path, std::uint64_t size, const std::string& sha256);
    void Clear();

    // The path while the file is unchanged, else "". An unchanged status (device, inode, size,
    // modification and change times) counts as unchanged; otherwise the file is hashed again.
    std::string Current();

private:
    bool SameStatus() const;
    void RememberStatus();

    std::string m_path;
    std::uint64_t m_size = 0;
    std::string m_sha256;
    std::uint64_t m_device = 0, m_inode = 0;
    std::int64_t m_mtimeNs = 0, m_ctimeNs = 0;
};

} // namespace norvpatch
