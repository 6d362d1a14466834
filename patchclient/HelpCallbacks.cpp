#include "patchclient/HelpCallbacks.h"

#include "platform/messagebox.h"

namespace {
constexpr LPCSTR kCaption = "Demo Alert";

std::int32_t ShowHelp(LPCSTR pszText) {
    return MessageBoxA(nullptr, pszText, kCaption, MB_OK);
}
} // namespace

std::int32_t NR_CALL SelectHelpCallback() {
    return ShowHelp("User requested help on the Select Host Dialog");
}

std::int32_t NR_CALL ProxyHelpCallback() {
    return ShowHelp("User requested help on the Proxy Configuration Dialog");
}

std::int32_t NR_CALL DownloadHelpCallback() {
    return ShowHelp("User requested help on the Download Dialog");
}
