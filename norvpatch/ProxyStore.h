// The user's proxy choice kept between runs: mode, host, port and user in
// $XDG_CONFIG_HOME/norvpatch/proxy.ini (~/.config when the variable is unset or relative).
// The password is never written: it stays in memory for as long as the library is loaded.
#pragma once

#include <string>

#include "norvpatch/Proxy.h"

namespace norvpatch {

std::string ProxyFilePath();

// The stored choice, or the defaults (system settings) when there is no readable file. Values
// that make no sense (an unknown mode, a port outside 1-65535) fall back to the defaults too.
ProxySettings LoadProxy();

// Replaces the file atomically (a reader sees the old file or the new one, never a mix).
// False when it could not be written; the choice then lasts for this process only.
bool SaveProxy(const ProxySettings& proxy);

} // namespace norvpatch
