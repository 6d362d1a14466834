// The user's proxy choice kept between runs: mode, host, port and user in
// $XDG_CONFIG_HOME/norvpatch/proxy.ini (~/.config when the variable is unset or relative).
// The password is never written: it stays in memory for as long as the library is loaded.
#pragma once

#include <cstddef>
#include <string>

#include "norvpatch/Proxy.h"

namespace norvpatch {

std::string ProxyFilePath();

// The file is read only when it is a regular file (a link to one will do) of at most this size.
inline constexpr std::size_t kProxyFileLimit = 64 * 1024;

// The stored choice, or the defaults (system settings) when there is no file, or it is no
// regular file (a FIFO, a device or a folder is looked at before anything opens it, so nothing
// can block), is larger than kProxyFileLimit or cannot be read; the trace says which. Values
// that make no sense (an unknown mode, a port outside 1-65535) fall back to the defaults too.
ProxySettings LoadProxy();

// Replaces the file atomically (a reader sees the old file or the new one, never a mix) with a
// new one that only its owner may read or write (0600); when the name is a symbolic link, the
// link is replaced, never the file it points to. Missing folders are made for the owner only
// (0700). Returns "" when the choice was kept, otherwise why not, in words for the user (the
// choice then lasts for this process only).
std::string SaveProxy(const ProxySettings& proxy);

} // namespace norvpatch
