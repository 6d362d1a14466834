// The two operations behind NR_CheckForPatch and NR_DownloadPatch. Both run on the caller's
// (UI) thread, keep its events flowing while transfers run on worker threads (BesideUi.h), and
// ask and show a person everything through ui (UserInterface.h), which also says whether
// anybody is there.
#pragma once

#include "norvpatch/NorvPatch.h"

namespace norvpatch {

struct Session;
class UserInterface;

// 1 when the first directory server that answers with a catalogue lists a newer version of the
// product, 0 when it does not; -3 when no server answers; -2 when the user cancelled (only
// possible when abortable).
NR_RESULT CheckForPatch(Session& session, bool abortable, UserInterface& ui);

// 2 when the patch was fetched from the host the user chose, verified, and now lies in the
// patch folder (session.patchFile names it); 0 when up to date; -2 cancelled; -3 no server;
// -4 no host list; -5 the transfer, the folder or the verification failed (no new file is
// left; an earlier verified one stays, and session.patchFile keeps naming it).
NR_RESULT DownloadPatch(Session& session, UserInterface& ui);

} // namespace norvpatch
