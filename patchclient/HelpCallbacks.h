// The help callbacks handed to the patch library: each answers a dialog's "Help" button with a
// message box that has no owner.
#pragma once

#include <cstdint>

// Each returns the result of its message box.
std::int32_t SelectHelpCallback();
std::int32_t ProxyHelpCallback();
std::int32_t DownloadHelpCallback();
