#include "norvpatch/OpenFile.h"

#include <algorithm>
#include <utility>

#include "norvpatch/win32/Text.h"
#include "norvpatch/win32/UniqueHandle.h"

namespace norvpatch {

using win32::ErrorText;
using win32::UniqueHandle;
using win32::Wide;

namespace {
HANDLE Handle(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}
std::intptr_t Native(HANDLE h) {
    return reinterpret_cast<std::intptr_t>(h);
}
// One call's worth: the system's calls count in DWORDs.
DWORD Piece(std::size_t size) {
    return DWORD(std::min<std::size_t>(size, 1u << 30));
}
} // namespace

OpenFile::~OpenFile() {
    UniqueHandle closed(Handle(m_native));
}

OpenFile::OpenFile(OpenFile&& other) noexcept : m_native(std::exchange(other.m_native, kNone)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        UniqueHandle closed(Handle(m_native));
        m_native = std::exchange(other.m_native, kNone);
    }
    return *this;
}

std::int64_t OpenFile::ReadAt(std::uint64_t offset, char* data, std::size_t size,
                              std::string& error) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD n = 0;
    if (ReadFile(Handle(m_native), data, Piece(size), &n, &at))
        return n;
    const DWORD e = GetLastError();
    if (e == ERROR_HANDLE_EOF)
        return 0;
    error = ErrorText(e);
    return -1;
}

bool OpenFile::Write(const char* data, std::size_t size, std::string& error) {
    for (std::size_t done = 0; done < size;) {
        DWORD n = 0;
        if (!WriteFile(Handle(m_native), data + done, Piece(size - done), &n, nullptr)) {
            error = ErrorText(GetLastError());
            return false;
        }
        if (n == 0) {
            error = ErrorText(ERROR_DISK_FULL);
            return false;
        }
        done += n;
    }
    return true;
}

bool OpenFile::Empty(std::string& error) {
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(Handle(m_native), start, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(Handle(m_native))) {
        error = ErrorText(GetLastError());
        return false;
    }
    return true;
}

bool OpenFile::Close(std::string& error) {
    UniqueHandle h(Handle(std::exchange(m_native, kNone)));
    if (h.Close())
        return true;
    error = ErrorText(GetLastError());
    return false;
}

OpenedRegularFile OpenRegularFile(const std::string& path) {
    OpenedRegularFile f;
    WIN32_FILE_ATTRIBUTE_DATA look{};
    const std::wstring wide = Wide(path);
    if (path.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &look)) {
        const DWORD error = path.empty() ? ERROR_FILE_NOT_FOUND : GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME)
            f.missing = true;
        else
            f.error = ErrorText(error);
        return f;
    }
    if (look.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        f.notRegular = true;
        f.error = "not a regular file";
        return f;
    }
    UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        f.error = ErrorText(GetLastError());
        return f;
    }
    // A pipe or a device in its place since the look is not a file to read.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        f.notRegular = true;
        f.error = "not a regular file";
        return f;
    }
    f.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    f.file = OpenFile(Native(file.Release()));
    return f;
}

} // namespace norvpatch
