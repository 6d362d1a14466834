// Everything the library holds between calls: the caller's last configuration (copies of the
// strings it was handed), the user's proxy choice (its password in memory only, for the
// process's lifetime), what the last check found and the last verified download.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "norvpatch/Feed.h"
#include "norvpatch/NorvPatch.h"
#include "norvpatch/Proxy.h"
#include "norvpatch/UserInterface.h"
#include "norvpatch/VerifiedFile.h"

namespace norvpatch {

struct Configuration {
    HWND parent = nullptr; // the caller's window, for the windows of the library to belong to
    std::string product;
    std::string displayName;
    std::string patchFolder;
    std::string currentVersion;
    std::vector<std::string> servers;
    DialogLook select;
    DialogLook proxy;
    DialogLook download;
};

// A patch a check found: the catalogue's entry and the directory server that lists it.
struct CheckedPatch {
    CatalogueEntry entry;
    std::string serverBase;
};

struct Session {
    Configuration config;
    // Set by a check that found a patch, until the next configuration call: the download that
    // follows it in the same configuration (the driver's automatic run) fetches the patch the
    // user was told of, without asking the servers again. Taken by that download.
    std::optional<CheckedPatch> checked;
    ProxySettings proxy;
    bool proxyLoaded = false; // proxy read from the user's proxy.ini, at the first operation
    VerifiedFile patchFile;   // the last verified download, while it lies there unchanged
};

Session& TheSession();

} // namespace norvpatch
