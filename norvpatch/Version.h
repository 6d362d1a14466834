// Version numbers as the feed and the driver write them: segments separated by dots, each read
// as a decimal number of any length (its leading digits; a segment without digits counts as 0).
// Missing trailing segments count as 0, so "1.0" equals "1.0.0" and "1.10" is newer than "1.9".
#pragma once

#include <string_view>

namespace norvpatch {

// Below 0 when a is older than b, 0 when they are equal, above 0 when a is newer.
int CompareVersions(std::string_view a, std::string_view b);

} // namespace norvpatch
