// The one owner of a file descriptor on POSIX systems: closed with its owner, moved but never
// copied, so that no way out of a function can leak one or close one twice.
#pragma once

#include <unistd.h>
#include <utility>

namespace norvpatch::posix {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes the one held (if any) and holds fd instead.
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands the descriptor over; the caller closes it.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes it now, for a caller that must know whether the close worked (written data may
    // fail to reach the disk only then).
    bool Close() {
        const int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace norvpatch::posix
