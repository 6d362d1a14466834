#include "norvpatch/Operations.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "norvpatch/DownloadDialog.h"
#include "norvpatch/Feed.h"
#include "norvpatch/Log.h"
#include "norvpatch/PatchWriter.h"
#include "norvpatch/ProgressWindow.h"
#include "norvpatch/SelectHostDialog.h"
#include "norvpatch/Transfer.h"
#include "norvpatch/Trust.h"
#include "norvpatch/Version.h"

namespace norvpatch {

namespace {
// Catalogues, host lists and signatures are small; anything bigger is not one of them.
constexpr std::size_t kSmallFileLimit = 1 << 20;

struct Fetched {
    bool ok = false;
    bool cancelled = false;
    std::string text;
    std::string effectiveUrl;
};

Fetched FetchSmall(const std::string& url, const NetworkSettings& net, WaitWindow& window) {
    Fetched f;
    Transfer t(url, net, [&f](const char* data, std::size_t n) {
        if (f.text.size() + n > kSmallFileLimit)
            return false;
        f.text.append(data, n);
        return true;
    });
    f.cancelled = !RunResponsive(t, window);
    f.ok = !f.cancelled && t.Outcome().ok;
    f.effectiveUrl = t.Outcome().effectiveUrl;
    return f;
}

struct Finding {
    NR_RESULT result = NR_NO_CONNECTION;
    CatalogueEntry entry;
    std::string serverBase;
};

// A catalogue that came over plain HTTP counts only with a valid signature beside it.
bool Trusted(const Fetched& catalogue, const std::string& base, const NetworkSettings& net,
             ProgressWindow& window, bool& cancelled) {
    if (SchemeOf(catalogue.effectiveUrl) != "http")
        return true;
    const Fetched sig = FetchSmall(FileUrl(base, "catalogue.ini.sig"), net, window);
    cancelled = sig.cancelled;
    if (!sig.ok) {
        Log("catalogue came over http without a signature; ignored");
        return false;
    }
    if (!VerifySignature(catalogue.text, sig.text, LoadTrustedKeys(TrustedKeysPath()))) {
        Log("catalogue signature does not verify with a trusted key; ignored");
        return false;
    }
    Log("catalogue signature verified");
    return true;
}

Finding FindPatch(Session& s, ProgressWindow& window, const NetworkSettings& net) {
    Finding out;
    const Configuration& c = s.config;
    for (const std::string& server : c.servers) {
        const std::string base = ServerBaseUrl(server);
        if (base.empty()) {
            Log("directory server " + Quoted(server) + ": unsupported scheme");
            continue;
        }
        window.SetStatus("Asking " + server + " for the newest version of " + c.displayName +
                         "...");
        const Fetched cat = FetchSmall(FileUrl(base, "catalogue.ini"), net, window);
        bool cancelled = cat.cancelled;
        if (cat.ok && !Trusted(cat, base, net, window, cancelled) && !cancelled)
            continue;
        if (cancelled) {
            out.result = NR_USER_ABORTED;
            return out;
        }
        if (!cat.ok)
            continue;
        const CatalogueLookup found = FindProduct(cat.text, c.product);
        if (!found.productListed) {
            Log("catalogue does not list " + Quoted(c.product) + ": nothing to patch");
            out.result = NR_UP_TO_DATE;
            return out;
        }
        if (!found.entry) {
            Log("catalogue entry for " + Quoted(c.product) + " unusable: " + found.problem);
            continue;
        }
        out.entry = *found.entry;
        out.serverBase = base;
        const int cmp = CompareVersions(out.entry.version, c.currentVersion);
        Log("newest version " + Quoted(out.entry.version) + ", current " +
            Quoted(c.currentVersion));
        out.result = cmp > 0 ? NR_PATCH_FOUND : NR_UP_TO_DATE;
        return out;
    }
    Log("no directory server answered");
    return out;
}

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
} // namespace

NR_RESULT CheckForPatch(Session& s, bool abortable) {
    const NetworkSettings net = NetworkSettings::FromEnvironment(s.proxy);
    ProgressWindow window(s.config.parent, "Checking for " + s.config.displayName, abortable);
    window.show();
    return FindPatch(s, window, net).result;
}

NR_RESULT DownloadPatch(Session& s) {
    s.patchFile.clear();
    const Configuration& c = s.config;
    Finding found;
    std::vector<Host> hosts;
    {
        const NetworkSettings net = NetworkSettings::FromEnvironment(s.proxy);
        ProgressWindow window(c.parent, "Looking for a patch for " + c.displayName, true);
        window.show();
        found = FindPatch(s, window, net);
        if (found.result != NR_PATCH_FOUND)
            return found.result;
        window.SetStatus("Getting the list of download hosts...");
        const Fetched list = FetchSmall(FileUrl(found.serverBase, "hosts.ini"), net, window);
        if (list.cancelled)
            return NR_USER_ABORTED;
        if (list.ok)
            hosts = ParseHosts(list.text, found.serverBase);
        if (hosts.empty()) {
            Log("no host list");
            return NR_NO_HOST_LIST;
        }
    }

    SelectHostDialog select(c.parent, c.select, c.proxy, c.displayName, found.entry.version, hosts,
                            s.proxy);
    if (select.exec() != QDialog::Accepted || select.Chosen() < 0) {
        Log("user cancelled the host selection");
        return NR_USER_ABORTED;
    }
    const Host& host = hosts[std::size_t(select.Chosen())];
    Log("host chosen: " + Quoted(host.name) + " " + host.url);

    const QString folder =
        c.patchFolder.empty() ? QDir::tempPath() : QString::fromStdString(c.patchFolder);
    if (!QDir().mkpath(folder)) {
        Log("cannot create the patch folder " + Quoted(folder.toStdString()));
        return NR_DOWNLOAD_FAILED;
    }
    const std::string destination =
        QDir(folder).absoluteFilePath(QString::fromStdString(found.entry.file)).toStdString();
    // The caller's buffer holds NR_PATCH_FILE_BUFFER-1 bytes; a cut path would name another file.
    if (destination.size() >= NR_PATCH_FILE_BUFFER) {
        Log("patch path longer than " + std::to_string(NR_PATCH_FILE_BUFFER - 1) + " bytes");
        return NR_DOWNLOAD_FAILED;
    }
    const NetworkSettings net = NetworkSettings::FromEnvironment(s.proxy);
    return FetchPatch(s, host, found.entry, destination, net, s.patchFile);
}

} // namespace norvpatch
