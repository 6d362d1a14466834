#include "norvpatch/VerifiedFile.h"

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "norvpatch/Log.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

namespace {
std::int64_t Nanoseconds(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The file's SHA-256, or "" when it cannot be read whole.
std::string HashOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return "";
    struct stat st {};
    std::string digest;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        Sha256 hash;
        constexpr std::size_t kBlock = 1 << 20;
        // Uninitialised: read fills what is used, so a small file touches few pages.
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
        ssize_t n = 0;
        while ((n = read(fd, buffer.get(), kBlock)) > 0)
            hash.Update(buffer.get(), std::size_t(n));
        if (n == 0)
            digest = hash.Hex();
    }
    close(fd);
    return digest;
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
    struct stat st {};
    return stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == m_device &&
           st.st_ino == m_inode && std::uint64_t(st.st_size) == m_size &&
           Nanoseconds(st.st_mtim) == m_mtimeNs && Nanoseconds(st.st_ctim) == m_ctimeNs;
}

void VerifiedFile::RememberStatus() {
    struct stat st {};
    if (stat(m_path.c_str(), &st) != 0) {
        m_inode = 0;
        return;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_mtimeNs = Nanoseconds(st.st_mtim);
    m_ctimeNs = Nanoseconds(st.st_ctim);
}

std::string VerifiedFile::Current() {
    if (m_path.empty() || SameStatus())
        return m_path;
    struct stat st {};
    if (stat(m_path.c_str(), &st) == 0 && std::uint64_t(st.st_size) == m_size &&
        HashOf(m_path) == m_sha256) {
        RememberStatus();
        return m_path;
    }
    Log("the verified patch " + Quoted(m_path) + " is gone or changed; forgotten");
    m_path.clear();
    return "";
}

} // namespace norvpatch
