#include "norvpatch/Operations.h"

#include <QDir>

#include "norvpatch/Feed.h"
#include "norvpatch/Fetch.h"
#include "norvpatch/Log.h"
#include "norvpatch/PatchDownload.h"
#include "norvpatch/ProgressWindow.h"
#include "norvpatch/SelectHostDialog.h"
#include "norvpatch/Transfer.h"
#include "norvpatch/Version.h"

namespace norvpatch {

namespace {
struct Finding {
    NR_RESULT result = NR_NO_CONNECTION;
    CatalogueEntry entry;
    std::string serverBase;
};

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

} // namespace

NR_RESULT CheckForPatch(Session& s, bool abortable) {
    const NetworkSettings net = NetworkSettings::FromEnvironment(s.proxy);
    ProgressWindow window(s.config.parent, "Checking for " + s.config.displayName, abortable);
    window.show();
    return FindPatch(s, window, net).result;
}

NR_RESULT DownloadPatch(Session& s) {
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
    const std::size_t chosen = std::size_t(select.Chosen());
    Log("host chosen: " + Quoted(hosts[chosen].name) + " " + hosts[chosen].url);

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
    return FetchPatch(s, hosts, chosen, found.entry, destination, net, s.patchFile);
}

} // namespace norvpatch
