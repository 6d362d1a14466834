// Loading the network part from a folder of the caller's choosing: NetworkPart() (NetworkJob.h)
// loads it once, from the folder of the library itself.
#pragma once

#include <string>

#include "norvpatch/NetworkJob.h"

namespace norvpatch {

struct LoadedNetworkPart {
    RunNetworkJob run = nullptr;
    std::string error; // why run is null, in words for the report
};

// libNorvPatchNetwork.so from folder, by full path; with no folder ("": the library's own could
// not be found), nothing at all, never a file of that name in the working folder or on the
// library search path. A part that loads is never unloaded: the network stack's threads and
// caches live until the process ends.
LoadedNetworkPart LoadNetworkPart(const std::string& folder);

} // namespace norvpatch
