// The help callbacks handed to the patch library: each answers a dialog's "Help" button with a
// message box that has no owner.
#pragma once

#include <cstdint>

#include "patchclient/PatchLibrary.h" // NR_CALL, without the library's prototypes

// Each returns the result of its message box.
std::int32_t NR_CALL SelectHelpCallback();
std::int32_t NR_CALL ProxyHelpCallback();
std::int32_t NR_CALL DownloadHelpCallback();
