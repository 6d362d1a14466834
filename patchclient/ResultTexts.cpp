#include "patchclient/ResultTexts.h"

namespace {
struct ResultMessage {
    int nResult;
    LPCSTR pszText;
};
// The texts are the system's own, typing errors included: testers compare them by eye.
const ResultMessage kResultMessages[] = {
    {0, "Version is up to date (no patch required)"},
    {1, "Patch Found"},
    {2, "Patch Downloaded"},
    {-2, "User Aborted patching"},
    {-3, "Cound not connect to server(s)"},
    {-4, "Patch found but unable to download host list"},
    {-5, "Patch found but unable to download it"},
};
} // namespace

LPCSTR ResultText(int nResult) {
    for (const ResultMessage& message : kResultMessages)
        if (message.nResult == nResult)
            return message.pszText;
    return "Unknown";
}
