// Icons from the program's resources.
#pragma once

#include "platform/wintypes.h"

#ifndef _WIN32 // on Windows: the system's own
// The icon resource lpIconName (MAKEINTRESOURCEA(id)); the instance is ignored, as the program
// has only its own resources. A shared icon: loading it twice gives the same handle, and it is
// never released. Null when there is no such icon.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
#endif
