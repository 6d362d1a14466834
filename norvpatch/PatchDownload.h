// The patch itself: fetched from one host into a temporary file beside its destination, hashed
// as it arrives, and put in place only when its size and digest match the catalogue's.
#pragma once

#include <string>

#include "norvpatch/Feed.h"
#include "norvpatch/Session.h"
#include "norvpatch/Transfer.h"

namespace norvpatch {

// 2 with patchFile set to destination when verified and in place; -2 cancelled; -5 otherwise.
// No temporary file is left behind.
NR_RESULT FetchPatch(const Session& s, const Host& host, const CatalogueEntry& entry,
                     const std::string& destination, const NetworkSettings& net,
                     std::string& patchFile);

} // namespace norvpatch
