// Small files from a directory server (catalogue, its signature, host list), read whole into
// memory, and the rule that decides whether a fetched catalogue is trusted.
#pragma once

#include <string>

#include "norvpatch/Report.h"
#include "norvpatch/Transfer.h"

namespace norvpatch {

class WaitWindow;

struct Fetched {
    bool ok = false;
    bool cancelled = false;
    std::string text;
    std::string effectiveUrl;
    TransferOutcome outcome; // why, when not ok
};

// Fetches url into memory while window keeps the UI thread's events flowing.
Fetched FetchSmall(const std::string& url, const NetworkSettings& net, WaitWindow& window);

// A catalogue that came over plain HTTP counts only with a valid signature beside it (fetched
// from base). Sets cancelled when the user cancelled while the signature was fetched, and why
// when the catalogue does not count.
bool Trusted(const Fetched& catalogue, const std::string& base, const NetworkSettings& net,
             WaitWindow& window, bool& cancelled, Reason& why);

} // namespace norvpatch
