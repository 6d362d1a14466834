// Where the settings file of an executable lies.
#pragma once

#include <string>
#include <string_view>

// The settings file's path for the executable at executablePath: beside the executable and
// named after it, with ".ini" in place of the file name's extension (after its last dot; a dot
// in a folder's name is no extension). A build folder named "debug" or "release" (any ASCII
// case, the whole name only) is cut away together with everything after it, so that the
// builds of one project share one file beside their common folder; the first such folder
// counts, "debug" before "release", and no cut is made that would leave no folder at all. The
// path keeps its own case and may be of any length. An empty path gives an empty path.
std::string SettingsPathFor(std::string_view executablePath);
