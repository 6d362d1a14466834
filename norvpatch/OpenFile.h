// A file the library has open (a folder feed's file, the patch being written, a patch read
// again to check it), owned by one object and closed with it. The system's handle lies behind
// it: a descriptor on POSIX systems (posix/OpenFile.cpp), a handle on Windows
// (win32/OpenFile.cpp). Errors are the system's words, for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvpatch {

class OpenFile {
public:
    OpenFile() = default;
    // Takes over a descriptor or handle of the system's (-1 for none): for the per-system
    // files only.
    explicit OpenFile(std::intptr_t native) : m_native(native) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;

    bool IsOpen() const { return m_native != kNone; }
    std::intptr_t Native() const { return m_native; }

    // Up to size bytes from offset on: the count read, 0 at the end, -1 on failure (then error
    // says why). Never blocks on anything but the disk: only regular files are opened for it.
    std::int64_t ReadAt(std::uint64_t offset, char* data, std::size_t size, std::string& error);
    // All of the bytes, at the current position; false (error set) when the file takes fewer.
    bool Write(const char* data, std::size_t size, std::string& error);
    // Drops the file's bytes: it is empty, and the next write is at its start.
    bool Empty(std::string& error);
    // Closes it now, for a caller that must know whether written data made it.
    bool Close(std::string& error);

private:
    static constexpr std::intptr_t kNone = -1; // an invalid descriptor, and the invalid handle
    std::intptr_t m_native = kNone;
};

struct OpenedRegularFile {
    OpenFile file;           // open for reading when it is a regular file
    bool missing = false;    // no such file, nor folder on the way (error empty)
    bool notRegular = false; // a folder, FIFO, device... (error says so)
    std::string error;       // why it is not open otherwise
    std::uint64_t size = 0;  // the open file's size
};

// Opens path for reading when it is a regular file, for the library's own files and for folder
// and file:// feeds. The name is looked at before it is opened, since opening a FIFO or a
// device can block or have effects of its own, it is opened so that it cannot block, and it is
// checked again once open, in case it was swapped for something else since the look.
OpenedRegularFile OpenRegularFile(const std::string& path);

} // namespace norvpatch
