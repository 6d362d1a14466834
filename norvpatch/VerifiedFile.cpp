#include "norvpatch/VerifiedFile.h"

#include <memory>
#include <optional>

#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"
#include "norvpatch/OpenFile.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

namespace {
// The file's SHA-256, or "" when it cannot be read whole.
std::string HashOf(const std::string& path) {
    OpenedRegularFile opened = OpenRegularFile(path);
    if (!opened.file.IsOpen())
        return "";
    Sha256 hash;
    constexpr std::size_t kBlock = 1 << 20;
    // Uninitialised: a read fills what is used, so a small file touches few pages.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
    std::string error;
    std::uint64_t at = 0;
    std::int64_t n = 0;
    while ((n = opened.file.ReadAt(at, buffer.get(), kBlock, error)) > 0) {
        hash.Update(buffer.get(), std::size_t(n));
        at += std::uint64_t(n);
    }
    return n == 0 ? hash.Hex() : "";
}
} // namespace

void VerifiedFile::Set(const std::string& path, std::uint64_t size, const std::string& sha256) {
    m_path = path;
    m_size = size;
    m_sha256 = sha256;
    RememberStatus();
}

void VerifiedFile::Clear() {
    m_path.clear();
}

bool VerifiedFile::SameStatus() const {
    const std::optional<FileStatus> now = StatusOf(m_path);
    return now && now->regular && now->device == m_device && now->file == m_inode &&
           now->size == m_size && now->modifiedNs == m_mtimeNs && now->changedNs == m_ctimeNs;
}

void VerifiedFile::RememberStatus() {
    const std::optional<FileStatus> now = StatusOf(m_path);
    if (!now) {
        m_inode = 0;
        return;
    }
    m_device = now->device;
    m_inode = now->file;
    m_mtimeNs = now->modifiedNs;
    m_ctimeNs = now->changedNs;
}

std::string VerifiedFile::Current() {
    if (m_path.empty() || SameStatus())
        return m_path;
    const std::optional<FileStatus> now = StatusOf(m_path);
    if (now && now->size == m_size && HashOf(m_path) == m_sha256) {
        RememberStatus();
        return m_path;
    }
    Log("the verified patch " + Quoted(m_path) + " is gone or changed; forgotten");
    m_path.clear();
    return "";
}

} // namespace norvpatch
