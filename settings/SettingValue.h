// How a 0/1 setting is read.
#pragma once

#include "platform/wintypes.h"

// True when the value, read as a decimal number (leading blanks, an optional sign, digits up to
// the first other character; no digits meaning 0), is greater than 0: "2", "+1", "007" and "1x"
// are, "0", "-1", "x1", "yes" and "" are not.
bool IsPositiveSetting(LPCSTR pszValue);
