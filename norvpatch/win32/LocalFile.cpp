#include "norvpatch/LocalFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "norvpatch/OpenFile.h"
#include "norvpatch/UrlReference.h"
#include "norvpatch/win32/OwnerOnly.h"
#include "norvpatch/win32/Text.h"
#include "norvpatch/win32/UniqueHandle.h"

namespace norvpatch {

using win32::EnvironmentVariable;
using win32::ErrorText;
using win32::ForwardSlashes;
using win32::Narrow;
using win32::UniqueHandle;
using win32::Wide;

namespace {
// A variable that names a folder, spelt as the library spells paths.
std::string Variable(const wchar_t* name) {
    return ForwardSlashes(EnvironmentVariable(name));
}

std::string Reason(const std::string& path, DWORD error) {
    return path + ": " + ErrorText(error);
}
} // namespace

std::string CleanPath(std::string_view text) {
    const std::string path = ForwardSlashes(std::string(text));
    const bool rooted = !path.empty() && path[0] == '/';
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (part.empty() || part == ".")
            continue;
        // Never above a drive ("C:/..").
        const bool drive = parts.size() == 1 && parts[0].size() == 2 && parts[0][1] == ':';
        if (part == ".." && !parts.empty() && parts.back() != ".." && !drive)
            parts.pop_back();
        else if (part != ".." || (!rooted && !drive))
            parts.push_back(part);
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out.append(i ? "/" : "").append(parts[i]);
    if (parts.size() == 1 && parts[0].size() == 2 && parts[0][1] == ':')
        out += '/';
    return out.empty() ? "." : out;
}

std::string SystemSpelling(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = Wide(path.empty() ? "." : path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (n == 0)
            return CleanPath(path);
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    return CleanPath(Narrow(full));
}

std::string UserBaseFolder(UserFolder which) {
    const std::string folder = Variable(which == UserFolder::Config ? L"APPDATA" : L"LOCALAPPDATA");
    if (!folder.empty())
        return folder;
    // The system's own places under the user's profile, when the variables are gone.
    const std::string profile = Variable(L"USERPROFILE");
    return profile + (which == UserFolder::Config ? "/AppData/Roaming" : "/AppData/Local");
}

LocalRead ReadRegularFile(const std::string& path, std::size_t limit) {
    LocalRead r;
    OpenedRegularFile opened = OpenRegularFile(path);
    if (!opened.file.IsOpen()) {
        r.missing = opened.missing;
        r.error = opened.error;
        return r;
    }
    if (opened.size > limit) {
        r.error = "larger than " + std::to_string(limit) + " bytes";
        return r;
    }
    r.text.resize(std::size_t(opened.size));
    std::size_t have = 0;
    char extra = 0;
    for (;;) {
        // One byte past the size seen: a file that grew since is caught, not cut.
        const bool full = have == r.text.size();
        const std::int64_t n =
            full ? opened.file.ReadAt(have, &extra, 1, r.error)
                 : opened.file.ReadAt(have, r.text.data() + have, r.text.size() - have, r.error);
        if (n < 0)
            break;
        if (n == 0) {
            r.text.resize(have);
            r.ok = true;
            break;
        }
        if (full) {
            r.error = "changed while it was read";
            break;
        }
        have += std::size_t(n);
    }
    if (!r.ok)
        r.text.clear();
    return r;
}

namespace {
// Makes folder and the folders above it that are missing (a drive or a share's root is there).
std::string MakeFolders(const std::string& folder) {
    std::size_t from = 1;
    if (folder.size() >= 2 && folder[1] == ':')
        from = 3; // past "C:/"
    else if (folder.substr(0, 2) == "//")
        from = folder.find('/', folder.find('/', 2) + 1); // past "//server/share"
    if (from == std::string::npos || from > folder.size())
        return "";
    for (std::size_t end = folder.find('/', from);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        const std::wstring wide = Wide(part);
        if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return "cannot make the folder " + Reason(part, GetLastError());
        if (end == std::string::npos)
            return "";
    }
}

// A name in folder nobody holds yet, hidden as the Linux one is by its dot.
std::string TempName(const std::string& folder, const std::string& name) {
    static std::atomic<unsigned> counter{0};
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%08lx%08lx%04x", GetCurrentProcessId(), GetTickCount(),
                  counter++ & 0xFFFF);
    return folder + "/." + name + tail;
}
} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error,
                         bool makeFolders) {
    const std::string whole = AbsolutePath(path);
    const std::size_t slash = whole.rfind('/');
    const std::string folder = whole.substr(0, slash);
    const std::string name = whole.substr(slash + 1);
    if (makeFolders) {
        error = MakeFolders(folder);
        if (!error.empty())
            return false;
    }
    // For its user only, whatever the folder passes on: a protected list of one entry. Should the
    // list not be made, the file takes the folder's, which under the user's profile is the
    // user's (and the system's) alone.
    win32::OwnerOnly ownerOnly;
    std::string temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TempName(folder, name);
        h = CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, ownerOnly.Attributes(), CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    UniqueHandle file(h);
    if (!file.Valid()) {
        error = "cannot make a file in " + Reason(folder, GetLastError());
        return false;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        DWORD n = 0;
        const DWORD want = DWORD(std::min<std::size_t>(text.size() - done, 1 << 30));
        written = WriteFile(file.Get(), text.data() + done, want, &n, nullptr) != 0;
        done += n;
    }
    written = written && FlushFileBuffers(file.Get());
    const DWORD writeError = GetLastError();
    if (!file.Close() || !written) {
        error = "cannot write " + Reason(temp, written ? GetLastError() : writeError);
        DeleteFileW(Wide(temp).c_str());
        return false;
    }
    // Replaces the name itself: a link there is replaced, never written through.
    if (!MoveFileExW(Wide(temp).c_str(), Wide(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot replace " + Reason(path, GetLastError());
        DeleteFileW(Wide(temp).c_str());
        return false;
    }
    return true;
}

PathLook LookAt(const std::string& path) {
    PathLook look;
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return look;
    look.exists = true;
    look.folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    look.writable = !(attributes & FILE_ATTRIBUTE_READONLY);
    return look;
}

std::string TempFolder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    std::string folder = n > 0 && n <= MAX_PATH + 1 ? ForwardSlashes(Narrow({buffer, n})) : "";
    if (folder.empty())
        folder = UserBaseFolder(UserFolder::State) + "/Temp";
    folder = CleanPath(folder);
    return folder.size() > 3 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

bool MakeFolderPath(const std::string& folder) {
    const std::string whole = AbsolutePath(folder);
    return MakeFolders(whole).empty() && LookAt(whole).folder;
}

std::optional<std::string> LocalPathOfFileUrl(std::string_view url) {
    const std::optional<FileUrlParts> parts = SplitFileUrl(url);
    if (!parts)
        return std::nullopt;
    if (!parts->host.empty())
        return "//" + parts->host + parts->path;
    // "/C:/x" names the drive's file.
    const std::string& p = parts->path;
    if (p.size() >= 3 && p[0] == '/' && p[2] == ':' &&
        ((p[1] >= 'a' && p[1] <= 'z') || (p[1] >= 'A' && p[1] <= 'Z')))
        return p.substr(1);
    return p;
}

namespace {
std::int64_t Nanoseconds(LARGE_INTEGER t) {
    return std::int64_t(t.QuadPart) * 100;
}
} // namespace

std::optional<FileStatus> StatusOf(const std::string& path) {
    // Opened for its attributes only (no read or write access), so that nothing can block and
    // a folder can be looked at too.
    UniqueHandle h(CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!h.Valid() || !GetFileInformationByHandle(h.Get(), &info) ||
        !GetFileInformationByHandleEx(h.Get(), FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    FileStatus s;
    s.regular = GetFileType(h.Get()) == FILE_TYPE_DISK &&
                !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    s.device = info.dwVolumeSerialNumber;
    s.file = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    s.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    s.modifiedNs = Nanoseconds(basic.LastWriteTime);
    s.changedNs = Nanoseconds(basic.ChangeTime);
    return s;
}

std::vector<std::string> NamesInFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Wide(folder + "/*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool RemoveFile(const std::string& path) {
    return DeleteFileW(Wide(path).c_str()) != 0;
}

} // namespace norvpatch
