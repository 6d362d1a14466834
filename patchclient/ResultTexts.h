// The texts of the patch library's result codes.
#pragma once

#include "platform/wintypes.h"

// The message for a result code; "Unknown" for any code the library does not define.
LPCSTR ResultText(int nResult);
