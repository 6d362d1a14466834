// Small files from a directory server (catalogue, its signature, host list), read whole into
// memory, and the rule that decides whether a fetched catalogue is trusted.
#pragma once

#include <string>

#include "norvpatch/Report.h"
#include "norvpatch/Transfer.h"

namespace norvpatch {

class CatalogueScan;
class WaitWindow;

// Catalogues and host lists are at most this big; a bigger answer is not one of them.
constexpr std::size_t kSmallFileLimit = std::size_t(64) << 20;

struct Fetched {
    bool ok = false;
    bool cancelled = false;
    ByteBuffer text;
    TransferOutcome outcome; // why it failed, and whether any hop was plain http
};

// Fetches url into memory (at most kSmallFileLimit bytes, within the small-file deadline of
// net.ForSmallFile()) while window keeps the UI thread's events flowing. With a scan, every
// byte also goes to it as it arrives, and a local file's bytes are not kept (text stays empty):
// only a network file's text is wanted whole, for its signature.
Fetched FetchSmall(const std::string& url, const NetworkSettings& net, WaitWindow& window,
                   CatalogueScan* scan = nullptr);

// A catalogue that came over plain http on any request of its way (the first or a redirect
// hop) counts only with a valid signature by a trusted key. The signature is asked for at
// base + "catalogue.ini.sig", base being the directory server's own URL the catalogue was
// asked for (never where a redirect led). Sets cancelled when the user cancelled while the
// signature was fetched, and why when the catalogue does not count.
bool Trusted(const Fetched& catalogue, const std::string& base, const NetworkSettings& net,
             WaitWindow& window, bool& cancelled, Reason& why);

} // namespace norvpatch
