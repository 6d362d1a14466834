#include "norvpatch/PatchDownload.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "norvpatch/Log.h"
#include "norvpatch/PatchWriter.h"

namespace norvpatch {

// Writes the body to a temporary file beside the destination, hashing as it goes; only a file
// of the announced size and digest is renamed into place.
NR_RESULT FetchPatch(const Host& host, const CatalogueEntry& entry, const std::string& destination,
                     const NetworkSettings& net, DownloadDialog& dialog, std::string& patchFile,
                     Reason& why) {
    std::string tmpName = destination + ".part-XXXXXX";
    const int fd = mkstemp(tmpName.data());
    if (fd < 0) {
        const int error = errno;
        Log("cannot create a file in the patch folder: " + std::string(std::strerror(error)));
        const std::string folder = destination.substr(0, destination.rfind('/'));
        why = error == EACCES || error == EPERM || error == EROFS
                  ? Reason{folder, "patch folder is not writable"}
                  : Reason{folder, "cannot create a file there (" +
                                       std::string(std::strerror(error)) + ")"};
        return NR_DOWNLOAD_FAILED;
    }
    PatchWriter writer(fd);
    std::uint64_t received = 0;
    const std::string url = FileUrl(host.url, entry.file);
    Transfer t(url, net, [&](const char* data, std::size_t n) {
        received += n;
        return received <= entry.size && writer.Write(data, n);
    });

    const bool finished = RunResponsive(t, dialog);

    const bool stored = writer.Finish();
    bool verified = false;
    if (!finished) {
        // the dialog logged the cancel
    } else if (!stored) {
        Log("cannot write the patch file: " + std::string(std::strerror(writer.Error())));
        why = {destination,
               "cannot write the patch (" + std::string(std::strerror(writer.Error())) + ")"};
    } else if (received > entry.size) {
        // the sink refused the byte beyond the announced size
        Log("more than the catalogue's " + std::to_string(entry.size) + " bytes");
        why = {url, "size differs from the catalogue"};
    } else if (!t.Outcome().ok) {
        why = TransferReason(url, t.Outcome()); // the transfer logged its error
    } else if (writer.Written() != entry.size) {
        Log("size " + std::to_string(writer.Written()) + " differs from the catalogue's " +
            std::to_string(entry.size));
        why = {url, "size differs from the catalogue"};
    } else if (writer.HexDigest() != entry.sha256) {
        Log("sha256 " + writer.HexDigest() + " differs from the catalogue's " + entry.sha256);
        why = {url, "SHA-256 differs from the catalogue"};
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
    if (verified) {
        Log("cannot put the patch file in place: " + std::string(std::strerror(errno)));
        why = {destination,
               "cannot put the patch in place (" + std::string(std::strerror(errno)) + ")"};
    }
    unlink(tmpName.c_str());
    return finished ? NR_DOWNLOAD_FAILED : NR_USER_ABORTED;
}
} // namespace norvpatch
