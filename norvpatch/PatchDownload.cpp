#include "norvpatch/PatchDownload.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "norvpatch/DownloadDialog.h"
#include "norvpatch/Log.h"
#include "norvpatch/PatchWriter.h"

namespace norvpatch {

// Writes the body to a temporary file beside the destination, hashing as it goes; only a file
// of the announced size and digest is renamed into place.
NR_RESULT FetchPatch(const Session& s, const Host& host, const CatalogueEntry& entry,
                     const std::string& destination, const NetworkSettings& net,
                     std::string& patchFile) {
    std::string tmpName = destination + ".part-XXXXXX";
    const int fd = mkstemp(tmpName.data());
    if (fd < 0) {
        Log("cannot create a file in the patch folder: " + std::string(std::strerror(errno)));
        return NR_DOWNLOAD_FAILED;
    }
    PatchWriter writer(fd);
    std::uint64_t received = 0;
    const std::string url = FileUrl(host.url, entry.file);
    Transfer t(url, net, [&](const char* data, std::size_t n) {
        received += n;
        return received <= entry.size && writer.Write(data, n);
    });

    DownloadDialog dialog(s.config.parent, s.config.download, s.config.displayName, entry.file,
                          host.name, entry.size);
    dialog.show();
    const bool finished = RunResponsive(t, dialog);
    dialog.hide();

    const bool stored = writer.Finish();
    bool verified = false;
    if (!finished) {
        // the dialog logged the cancel
    } else if (!stored) {
        Log("cannot write the patch file: " + std::string(std::strerror(writer.Error())));
    } else if (!t.Outcome().ok) {
        // the transfer logged its error
    } else if (writer.Written() != entry.size) {
        Log("size " + std::to_string(writer.Written()) + " differs from the catalogue's " +
            std::to_string(entry.size));
    } else if (writer.HexDigest() != entry.sha256) {
        Log("sha256 " + writer.HexDigest() + " differs from the catalogue's " + entry.sha256);
    } else {
        verified = true;
    }
    // The driver starts the patch itself, so its owner must be able to execute it.
    const bool finishedFile = verified && fchmod(fd, S_IRWXU) == 0;
    const bool closed = close(fd) == 0;
    if (finishedFile && closed && rename(tmpName.c_str(), destination.c_str()) == 0) {
        Log("patch verified: " + Quoted(destination));
        patchFile = destination;
        return NR_PATCH_DOWNLOADED;
    }
    if (verified)
        Log("cannot put the patch file in place: " + std::string(std::strerror(errno)));
    unlink(tmpName.c_str());
    return finished ? NR_DOWNLOAD_FAILED : NR_USER_ABORTED;
}
} // namespace norvpatch
