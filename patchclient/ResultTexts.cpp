#include "patchclient/ResultTexts.h"

#include "patchclient/PatchLibrary.h"

namespace {
struct ResultMessage {
    int nResult;
    LPCSTR pszText;
};
// The texts are the system's own, typing errors included: testers compare them by eye.
const ResultMessage kResultMessages[] = {
    {NR_UP_TO_DATE, "Version is up to date (no patch required)"},
    {NR_PATCH_FOUND, "Patch Found"},
    {NR_PATCH_DOWNLOADED, "Patch Downloaded"},
    {NR_USER_ABORTED, "User Aborted patching"},
    {NR_NO_CONNECTION, "Cound not connect to server(s)"},
    {NR_NO_HOST_LIST, "Patch found but unable to download host list"},
    {NR_DOWNLOAD_FAILED, "Patch found but unable to download it"},
};
} // namespace

LPCSTR ResultText(int nResult) {
    for (const ResultMessage& message : kResultMessages)
        if (message.nResult == nResult)
            return message.pszText;
    return "Unknown";
}
