#include "norvpatch/Operations.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "norvpatch/Feed.h"
#include "norvpatch/Fetch.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"
#include "norvpatch/PatchDownload.h"
#include "norvpatch/ProxyRule.h"
#include "norvpatch/ProxyStore.h"
#include "norvpatch/Report.h"
#include "norvpatch/Session.h"
#include "norvpatch/TransferTypes.h"
#include "norvpatch/UserInterface.h"
#include "norvpatch/Version.h"

namespace norvpatch {

namespace {

NetworkSettings Net(const Session& s) {
    return NetworkSettings::FromEnvironment(s.proxy);
}

void LoadProxyOnce(Session& s) {
    if (s.proxyLoaded)
        return;
    s.proxy = LoadProxy();
    s.proxyLoaded = true;
}

// The proxy that asked for a login when url was fetched under settings, as a manual proxy the
// user can give that login to; none when no http proxy took the request.
std::optional<ProxySettings> ProxyThatAsked(const ProxySettings& settings, const std::string& url) {
    if (settings.mode == ProxySettings::Mode::Manual)
        return settings;
    const ProxyChoice choice = ProxyFor(settings, url);
    if (choice.kind != ProxyChoice::Kind::Http)
        return std::nullopt;
    ProxySettings asked;
    asked.mode = ProxySettings::Mode::Manual;
    asked.host = choice.host;
    asked.port = choice.port;
    asked.user = choice.user;
    return asked;
}

// Proxy Configuration; accepted settings serve every later transfer and are kept for the next
// run (without the password). A choice that cannot be kept is still used. loginFor: the URL
// whose proxy wants a login, when that is why it opens.
bool ChooseProxy(Session& s, UserInterface& ui, const std::string& why,
                 const std::string& loginFor = "") {
    std::optional<ProxySettings> asking;
    if (!loginFor.empty())
        asking = ProxyThatAsked(s.proxy, loginFor);
    std::optional<ProxySettings> chosen = ui.ChooseProxy(s.proxy, why, asking ? &*asking : nullptr);
    if (!chosen)
        return false;
    s.proxy = *chosen;
    Log("proxy settings changed: " + s.proxy.Describe());
    if (const std::string failure = SaveProxy(s.proxy); !failure.empty())
        ui.ProxyNotKept(failure);
    return true;
}

void OfferProxy(Session& s, UserInterface& ui, WaitView& view) {
    view.SetProxyChooser([&s, &ui](const std::string& why) { return ChooseProxy(s, ui, why); });
}

std::string ProxyLoginLine(TransferFailure failure) {
    return failure == TransferFailure::ProxyLoginRefused
               ? "The proxy refused the login. Enter the user name and password it expects."
               : "The proxy asks for a login. Enter the user name and password it expects.";
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One attempt at an operation: its result, and when it failed, the report's first line.
struct Attempt {
    NR_RESULT result;
    std::string failure; // "" when the result is no failure to report
};

// Runs attempt until its result stands. A new proxy chosen while it ran starts it over. When it
// failed and somebody is there, a proxy that wants a login opens Proxy Configuration by itself
// (OK tries again at once); otherwise the window shows the failure report, whose Retry tries
// again and whose Close ends with the failed result.
NR_RESULT Recovering(Session& s, UserInterface& ui, WaitView& window,
                     const std::function<Attempt(Report& report)>& attempt) {
    for (;;) {
        TraceCapture trace;
        Report report(!ui.Attended());
        const Attempt a = attempt(report);
        if (window.TakeRestart())
            continue;
        if (a.result == NR_USER_ABORTED || a.failure.empty() || !ui.Attended())
            return a.result;
        const TransferFailure login = report.ProxyLogin();
        if (login != TransferFailure::None &&
            ChooseProxy(s, ui, ProxyLoginLine(login), report.ProxyLoginAsked()))
            continue;
        if (window.ShowReport(a.failure, report.Lines(), trace.Lines()) == WaitView::Choice::Close)
            return a.result;
        window.ShowWorking();
    }
}

struct Finding {
    NR_RESULT result = NR_NO_CONNECTION;
    CatalogueEntry entry;
    std::string serverBase;
    bool unlisted = false; // catalogues answered, and none lists the product
};

// The base URL of a directory server as the user typed it, or "" with the reason added.
std::string ServerBase(const std::string& typed, Report& report) {
    const std::string server = Trimmed(typed);
    if (server.empty()) {
        report.Add(Quoted(typed), "blanks only, not a directory server");
        return "";
    }
    if (server != typed)
        Log("directory server " + Quoted(typed) + " read as " + Quoted(server));
    // Read as a folder, a mistyped URL would otherwise fail as some missing relative path.
    if (server.find("://") == std::string::npos && !LookAt(server).folder) {
        report.Add(server, "not a URL (http://, https:// or file://) and no such folder");
        return "";
    }
    const std::string base = ServerBaseUrl(server);
    if (base.empty())
        report.Add(server,
                   "unsupported scheme; directory servers are http, https, file or a folder");
    return base;
}

Finding FindPatch(Session& s, LookupView& window, Report& report) {
    Finding out;
    const Configuration& c = s.config;
    const NetworkSettings net = Net(s);
    if (c.servers.empty())
        report.Add("", "no directory server is set");
    bool answered = false;
    bool listed = false;
    for (const std::string& server : c.servers) {
        const std::string base = ServerBase(server, report);
        if (base.empty())
            continue;
        window.SetStatus("Asking ", Trimmed(server),
                         " for the newest version of " + c.displayName + "...");
        const std::string url = FileUrl(base, "catalogue.ini");
        const CatalogueFetch cat = FetchCatalogue(base, c.product, net, window);
        if (cat.cancelled) {
            out.result = NR_USER_ABORTED;
            return out;
        }
        if (!cat.ok) {
            report.Add(cat.why);
            continue;
        }
        answered = true;
        // Looked at as it arrived; what it found counts only now that the catalogue does.
        const CatalogueLookup& found = cat.found;
        if (!found.productListed) {
            report.Add(url, "does not list the product " + c.product);
            continue;
        }
        listed = true;
        if (!found.entry) {
            report.Add(url, "the entry for " + c.product + " is unusable: " + found.problem);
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
    if (answered && !listed) {
        // Nothing to patch as far as anyone knows; the report says why, so that a misspelt
        // product is not taken for a current one.
        report.Add("", "no server lists the product " + c.product);
        out.result = NR_UP_TO_DATE;
        out.unlisted = true;
        return out;
    }
    Log("no directory server answered");
    return out;
}

Attempt Outcome(const Finding& f, const std::string& product) {
    if (f.unlisted)
        return {f.result,
                "There is no patch to look for: no server lists the product " + product + "."};
    if (f.result == NR_NO_CONNECTION)
        return {f.result, "No directory server gave an answer that counts:"};
    return {f.result, ""};
}

// The folder path is in ("/" and a drive's root are in none).
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return path;
    if (slash == 0)
        return "/";
    if (slash == 2 && path[1] == ':')
        return path.substr(0, 3); // "C:/"
    return path.substr(0, slash);
}

// Why folder could not be made, as the first part of its path that exists tells it.
Reason FolderProblem(const std::string& folder) {
    const std::string whole = AbsolutePath(folder);
    std::string existing = whole;
    PathLook there = LookAt(existing);
    while (!there.exists && ParentOf(existing) != existing) {
        existing = ParentOf(existing);
        there = LookAt(existing);
    }
    if (there.exists && !there.folder)
        return {folder, existing == whole
                            ? "a file, not a folder"
                            : "cannot be made: " + existing + " is a file, not a folder"};
    if (there.exists && !there.writable)
        return {folder, "patch folder is not writable (" + existing + " does not let it be made)"};
    return {folder, "patch folder cannot be made"};
}

// The patch's place in the patch folder (made when missing), or false with the reason. The path
// is measured first, so that a path the caller could not hold leaves no folder behind.
bool PatchDestination(const Configuration& c, const CatalogueEntry& entry, std::string& destination,
                      Reason& why) {
    const std::string folder = c.patchFolder.empty() ? TempFolder() : c.patchFolder;
    const std::string whole = AbsolutePath(folder);
    destination = (whole == "/" || whole.back() == '/' ? whole : whole + "/") + entry.file;
    // The caller's buffer holds NR_PATCH_FILE_BUFFER-1 bytes; a cut path would name another file.
    if (destination.size() >= NR_PATCH_FILE_BUFFER) {
        why = {destination,
               "the path is longer than " + std::to_string(NR_PATCH_FILE_BUFFER - 1) + " bytes"};
        return false;
    }
    if (!MakeFolderPath(folder)) {
        why = FolderProblem(folder);
        return false;
    }
    return true;
}

} // namespace

NR_RESULT CheckForPatch(Session& s, bool abortable, UserInterface& ui) {
    LoadProxyOnce(s);
    const std::unique_ptr<LookupView> window =
        ui.LookupWindow("Checking for " + s.config.displayName, abortable);
    OfferProxy(s, ui, *window);
    window->Appear();
    s.checked.reset();
    Finding found;
    const NR_RESULT result = Recovering(s, ui, *window, [&](Report& report) {
        found = FindPatch(s, *window, report);
        return Outcome(found, s.config.product);
    });
    if (result == NR_PATCH_FOUND)
        s.checked = CheckedPatch{found.entry, found.serverBase};
    return result;
}

NR_RESULT DownloadPatch(Session& s, UserInterface& ui) {
    LoadProxyOnce(s);
    const Configuration& c = s.config;
    const bool attended = ui.Attended();
    Finding found;
    std::vector<Host> hosts;
    {
        const std::unique_ptr<LookupView> window =
            ui.LookupWindow("Looking for a patch for " + c.displayName, true);
        OfferProxy(s, ui, *window);
        window->Appear();
        const NR_RESULT looked = Recovering(s, ui, *window, [&](Report& report) -> Attempt {
            if (s.checked) {
                // Once: a Retry asks the servers again.
                found = {NR_PATCH_FOUND, s.checked->entry, s.checked->serverBase};
                s.checked.reset();
                Log("the patch the check found: " + Quoted(found.entry.file) + " " +
                    found.entry.version + " from " + found.serverBase);
            } else {
                found = FindPatch(s, *window, report);
            }
            if (found.result != NR_PATCH_FOUND)
                return Outcome(found, c.product);
            window->SetStatus("Getting the list of download hosts...");
            const std::string url = FileUrl(found.serverBase, "hosts.ini");
            const Fetched list = FetchSmall(url, Net(s), *window);
            if (list.cancelled)
                return {NR_USER_ABORTED, ""};
            hosts = list.ok ? ParseHosts(list.text.View(), found.serverBase) : std::vector<Host>{};
            if (!hosts.empty())
                return {NR_PATCH_FOUND, ""};
            report.Add(list.ok ? Reason{url, "lists no host with a url"}
                               : TransferReason(url, list.outcome));
            return {NR_NO_HOST_LIST, "The patch was found, but not the hosts to fetch it from:"};
        });
        if (looked != NR_PATCH_FOUND)
            return looked;
    }

    std::size_t chosen = 0;
    if (attended) {
        const std::optional<std::size_t> pick =
            ui.ChooseHost(found.entry.version, hosts, [&s, &ui] { ChooseProxy(s, ui, ""); });
        if (!pick || *pick >= hosts.size()) {
            Log("user cancelled the host selection");
            return NR_USER_ABORTED;
        }
        chosen = *pick;
    }
    Log(std::string(attended ? "host chosen: " : "unattended, first host taken: ") +
        Quoted(hosts[chosen].name) + " " + hosts[chosen].url);

    const std::unique_ptr<DownloadView> view =
        ui.DownloadWindow(found.entry.file, hosts[chosen].name, found.entry.size);
    OfferProxy(s, ui, *view);
    view->Appear();
    return Recovering(s, ui, *view, [&](Report& report) -> Attempt {
        const std::string failure = "The patch could not be downloaded:";
        Reason why;
        std::string destination;
        if (!PatchDestination(c, found.entry, destination, why)) {
            report.Add(why);
            return {NR_DOWNLOAD_FAILED, failure};
        }
        const NR_RESULT r =
            FetchPatch(hosts, chosen, found.entry, destination, Net(s), *view, s.patchFile, report);
        return {r, r == NR_DOWNLOAD_FAILED ? failure : ""};
    });
}

} // namespace norvpatch
