// Small files of the user's and of the installation that the library reads and writes itself
// (the trusted keys, the record of catalogue serials, proxy.ini; norvpatch-sign's private key),
// as opposed to files fetched by URL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

} // namespace norvpatch
