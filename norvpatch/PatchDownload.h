// The patch itself: fetched from one host into a temporary file beside its destination, hashed
// as it arrives, and put in place only when its size and digest match the catalogue's.
#pragma once

#include <string>

#include "norvpatch/DownloadDialog.h"
#include "norvpatch/Feed.h"
#include "norvpatch/Report.h"
#include "norvpatch/Session.h"
#include "norvpatch/Transfer.h"

namespace norvpatch {

// 2 with patchFile set to destination when verified and in place; -2 cancelled; -5 otherwise,
// with why saying what went wrong. dialog shows the progress (the caller shows and hides it).
// No temporary file is left behind.
NR_RESULT FetchPatch(const Host& host, const CatalogueEntry& entry, const std::string& destination,
                     const NetworkSettings& net, DownloadDialog& dialog, std::string& patchFile,
                     Reason& why);

} // namespace norvpatch
