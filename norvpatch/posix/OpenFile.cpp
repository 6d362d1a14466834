#include "norvpatch/OpenFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "norvpatch/posix/UniqueFd.h"

namespace norvpatch {

namespace {
int Fd(std::intptr_t native) {
    return int(native);
}
} // namespace

OpenFile::~OpenFile() {
    posix::UniqueFd closed(Fd(m_native));
}

OpenFile::OpenFile(OpenFile&& other) noexcept : m_native(std::exchange(other.m_native, kNone)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        posix::UniqueFd closed(Fd(m_native));
        m_native = std::exchange(other.m_native, kNone);
    }
    return *this;
}

std::int64_t OpenFile::ReadAt(std::uint64_t offset, char* data, std::size_t size,
                              std::string& error) {
    for (;;) {
        const ssize_t n = pread(Fd(m_native), data, size, off_t(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR && errno != EAGAIN) {
            error = std::strerror(errno);
            return -1;
        }
    }
}

bool OpenFile::Write(const char* data, std::size_t size, std::string& error) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t w = ::write(Fd(m_native), data + done, size - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            error = std::strerror(w < 0 ? errno : ENOSPC);
            return false;
        }
        done += std::size_t(w);
    }
    return true;
}

bool OpenFile::Empty(std::string& error) {
    if (ftruncate(Fd(m_native), 0) != 0 || lseek(Fd(m_native), 0, SEEK_SET) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool OpenFile::Close(std::string& error) {
    posix::UniqueFd fd(Fd(std::exchange(m_native, kNone)));
    if (fd.Close())
        return true;
    error = std::strerror(errno);
    return false;
}

OpenedRegularFile OpenRegularFile(const std::string& path) {
    OpenedRegularFile f;
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        if (path.empty() || errno == ENOENT || errno == ENOTDIR)
            f.missing = true;
        else
            f.error = std::strerror(errno);
        return f;
    }
    if (!S_ISREG(st.st_mode)) {
        f.notRegular = true;
        f.error = "not a regular file";
        return f;
    }
    posix::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) {
        f.error = std::strerror(errno);
        return f;
    }
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        f.notRegular = true;
        f.error = "not a regular file";
        return f;
    }
    f.size = std::uint64_t(st.st_size);
    f.file = OpenFile(fd.Release());
    return f;
}

} // namespace norvpatch
