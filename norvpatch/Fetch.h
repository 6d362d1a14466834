// Small files from a directory server (catalogue, its signature, host list), and the rules that
// decide whether a fetched catalogue counts.
#pragma once

#include <cstddef>
#include <string>

#include "norvpatch/ByteBuffer.h"
#include "norvpatch/Feed.h"
#include "norvpatch/Report.h"
#include "norvpatch/TransferTypes.h"

namespace norvpatch {

class Sha256;
class WaitView;

// Catalogues and host lists are at most this big; a bigger answer is not one of them.
constexpr std::size_t kSmallFileLimit = std::size_t(64) << 20;

struct Fetched {
    bool ok = false;
    bool cancelled = false;
    ByteBuffer text;
    bool whole = false;      // text holds every byte
    TransferOutcome outcome; // why it failed, and whether any hop was plain http
};

// Fetches url (at most kSmallFileLimit bytes, within the small-file deadline of
// net.ForSmallFile()) under window, which shows its progress and takes its Cancel. Without a scan
// the text is kept whole; with one, every byte goes to the scan (and the digest, if given) as it
// arrives, and the text is kept only while it is no longer than keepUpTo bytes.
Fetched FetchSmall(const std::string& url, const NetworkSettings& net, WaitView& window,
                   CatalogueScan* scan = nullptr, Sha256* digest = nullptr,
                   std::size_t keepUpTo = 0);

struct CatalogueFetch {
    bool ok = false; // the catalogue counts; found is what it says of the product
    bool cancelled = false;
    Reason why; // when it does not count
    CatalogueLookup found;
};

// Fetches base + "catalogue.ini" and looks the product up while it arrives. A catalogue that
// came over plain http on any request of its way (the first or a redirect hop) counts only with
// base + "catalogue.ini.sig" (base being the directory server's own URL, never where a redirect
// led) signed by a trusted key: a signature statement that names the key, matches the
// catalogue's SHA-256, has not expired, and carries a serial no lower than the highest one
// accepted before from this server and key (which it then becomes). The older bare signature
// is still taken, as a catalogue with no serial, until a serial was seen; since that signature
// needs every byte, a catalogue too big to have been kept on the way is then fetched again.
CatalogueFetch FetchCatalogue(const std::string& base, const std::string& product,
                              const NetworkSettings& net, WaitView& window);

} // namespace norvpatch
