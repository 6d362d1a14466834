// For a test build made before the library has its Windows http client: every http and https
// transfer fails at once, saying why, so that a test which reaches the network by mistake fails
// in plain words instead of linking to nothing. Only tests link this; the library never does.
#include "norvpatch/NetworkJob.h"
#include "norvpatch/win32/WinHttp.h"

namespace norvpatch {

void RunWinHttp(NetworkJob& job) {
    job.Fail(TransferFailure::Other, "no network in this test");
}

} // namespace norvpatch
