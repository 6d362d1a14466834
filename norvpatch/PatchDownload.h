// The patch itself: fetched into a temporary file beside its destination, hashed as it
// arrives, and put in place only when its size and digest match the catalogue's.
//
// The chosen host is tried first; when it fails (a transfer error, or bytes that do not verify)
// the next hosts in the list follow, wrapping round, each once. A transfer that ended early is
// continued on the next host with a range request; a host that answers with the whole file
// instead starts it again. The temporary file is "<file>.part-<pid>-XXXXXX"; such files whose
// process is gone are removed when a download of the same patch starts. Waiting for the
// writer, the rename and the release of an older copy happen beside the UI thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "norvpatch/NorvPatch.h"

namespace norvpatch {

struct CatalogueEntry;
class DownloadView;
struct Host;
struct NetworkSettings;
class Report;
class VerifiedFile;

// 2 with patchFile set to destination when verified and in place; -2 cancelled; -5 otherwise.
// Each host that failed, and a folder or file that could not be written, adds its reason to
// report. view shows the progress; the caller shows it and closes it. No temporary file is
// left behind, and an earlier file at destination stays untouched unless the new one verified.
NR_RESULT FetchPatch(const std::vector<Host>& hosts, std::size_t chosen,
                     const CatalogueEntry& entry, const std::string& destination,
                     const NetworkSettings& net, DownloadView& view, VerifiedFile& patchFile,
                     Report& report);

} // namespace norvpatch
