// Everything the library holds between calls: the caller's last configuration (copies of the
// strings it was handed), the user's proxy choice (its password in memory only, for the
// process's lifetime) and the last verified download.
#pragma once

#include <string>
#include <vector>

#include "norvpatch/DialogParts.h"
#include "norvpatch/Proxy.h"
#include "norvpatch/VerifiedFile.h"

class QWidget;

namespace norvpatch {

struct Configuration {
    QWidget* parent = nullptr;
    std::string product;
    std::string displayName;
    std::string patchFolder;
    std::string currentVersion;
    std::vector<std::string> servers;
    DialogLook select;
    DialogLook proxy;
    DialogLook download;
};

struct Session {
    Configuration config;
    ProxySettings proxy;
    bool proxyLoaded = false; // proxy read from the user's proxy.ini, at the first operation
    VerifiedFile patchFile;   // the last verified download, while it lies there unchanged
};

Session& TheSession();

} // namespace norvpatch
