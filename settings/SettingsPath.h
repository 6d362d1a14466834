// Where the settings file of an executable lies.
#pragma once

#include <string>
#include <string_view>

#include "platform/module.h"

// The settings file's path for the executable at executablePath: beside the executable and
// named after it, with ".ini" in place of the file name's extension (after its last dot; a dot
// in a folder's name is no extension). A build folder named "debug" or "release" (any ASCII
// case, the whole name only) is cut away together with everything after it, so that the
// builds of one project share one file beside their common folder; the first such folder
// counts, "debug" before "release", and no cut is made that would leave nothing but the root
// ("/", a drive such as "c:\", a share such as "\\server\share"). The path may be of any length.
// An empty path gives an empty path.
//
// The style says how the system writes paths. Posix: folders end at '/', and the path keeps its
// case, since there a lower-cased path could name another file. Windows: folders end at '\' or
// '/', a path may start with a drive or a share, and the whole path is lower-cased (ASCII letters
// only), as the file system does not tell the cases apart.
std::string SettingsPathFor(std::string_view executablePath, PathStyle style = kNativePathStyle);
