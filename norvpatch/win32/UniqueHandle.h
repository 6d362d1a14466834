// The one owner of a system handle on Windows: closed with its owner, moved but never copied.
#pragma once

#include <utility>
#include <windows.h>

namespace norvpatch::win32 {

class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h ? h : INVALID_HANDLE_VALUE) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_h(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    HANDLE Get() const { return m_h; }
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }
    // Closes the one held (if any) and holds h instead (a null handle counts as none).
    void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = h ? h : INVALID_HANDLE_VALUE;
    }
    HANDLE Release() { return std::exchange(m_h, INVALID_HANDLE_VALUE); }
    bool Close() {
        const HANDLE h = Release();
        return h == INVALID_HANDLE_VALUE || CloseHandle(h);
    }

private:
    HANDLE m_h;
};

} // namespace norvpatch::win32
