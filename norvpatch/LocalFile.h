// Small files of the user's and of the installation that the library reads and writes itself
// (the trusted keys, the record of catalogue serials, proxy.ini; norvpatch-sign's private key),
// as opposed to files fetched by URL; and the paths and folders of the library's files: folder
// feeds, the patch folder and the patch in it. Paths are UTF-8 and spelt with '/' on every
// system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvpatch {

// The user's folder for settings (proxy.ini) or for state the library keeps (the record of
// serials): on Linux $XDG_CONFIG_HOME and $XDG_STATE_HOME, or ~/.config and ~/.local/state when
// unset or relative; on Windows %APPDATA% and %LOCALAPPDATA%. Folders are spelt with '/'.
enum class UserFolder { Config, State };
std::string UserBaseFolder(UserFolder which);

// path without "." segments, doubled separators and "name/.." pairs ("." when nothing is left).
std::string CleanPath(std::string_view path);

// path made absolute against the working folder, and cleaned.
std::string AbsolutePath(const std::string& path);

// path as the system's own programs spell it, for what the library hands its caller: on Windows
// with backslashes (inside, the library joins paths with '/', which the system takes too), as it
// is elsewhere.
std::string SystemSpelling(std::string path);

struct LocalRead {
    bool ok = false;
    bool missing = false; // no such file (nor folder on the way): ok is false, error empty
    std::string text;
    std::string error; // why it was not read, when it exists
};

// Reads path whole when it is a regular file of at most limit bytes. It is looked at before it
// is opened and opened non-blocking, so that a FIFO or a device in its place is refused rather
// than waited on.
LocalRead ReadRegularFile(const std::string& path, std::size_t limit);

// Replaces path with text, readable and writable by the owner only (0600): written to a new
// file in the same folder and renamed over path, so that a reader sees the old file or the new
// one, and a symbolic link at path is replaced, never written through. Makes missing folders
// for the owner only (0700) unless told not to. On failure path is untouched and error says
// why, in words for the user ("cannot replace PATH: Is a directory").
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error,
                         bool makeFolders = true);

// What is at path (a link counts as what it leads to).
struct PathLook {
    bool exists = false;
    bool folder = false;
    bool writable = false; // by this process, as far as the system says without trying
};
PathLook LookAt(const std::string& path);

// The system's folder for temporary files: $TMPDIR, or /tmp; on Windows %TEMP%. Absolute and
// without a final '/'.
std::string TempFolder();

// Makes folder and every folder above it that is missing, as the user's programs make folders
// (the system's default permissions). True when folder is a folder afterwards.
bool MakeFolderPath(const std::string& folder);

// The local path a file: URL names, percent-decoded: "file:///a%20b/x" is "/a b/x", a host
// makes it a share's path ("file://server/x" is "//server/x"), and on Windows "file:///C:/x"
// is "C:/x". Nothing for another scheme.
std::optional<std::string> LocalPathOfFileUrl(std::string_view url);

// What tells one file from another, and a file from itself once changed: the device or volume
// and the file's number on it, its size, and the times of its last change of content and of
// status (on Windows, of its last write and its last change).
struct FileStatus {
    bool regular = false;
    std::uint64_t device = 0, file = 0, size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
};
std::optional<FileStatus> StatusOf(const std::string& path);

// The names in folder, "." and ".." left out; none when it cannot be read.
std::vector<std::string> NamesInFolder(const std::string& folder);

// Removes the file path names; false when it could not be removed.
bool RemoveFile(const std::string& path);

} // namespace norvpatch
