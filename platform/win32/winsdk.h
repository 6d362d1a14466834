// The Windows API headers, as every file of the program sees them on Windows: the types,
// constants, messages and functions that platform/wintypes.h and its neighbours declare for the
// Qt and POSIX backend are the system's own here.
//
// Include it only through platform/wintypes.h (or first, in a file of this folder): the layer's
// resource tables are named DLGTEMPLATE and DLGITEMTEMPLATE, like the binary template structures
// of the API, so the API's are renamed WIN32_DLGTEMPLATE and WIN32_DLGITEMTEMPLATE while its
// headers are read. A file that included <windows.h> on its own first would get the API's names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#define DLGTEMPLATE WIN32_DLGTEMPLATE
#define DLGITEMTEMPLATE WIN32_DLGITEMTEMPLATE
#include <windows.h>
// After <windows.h>, which it needs.
#include <commdlg.h>
#undef DLGTEMPLATE
#undef DLGITEMTEMPLATE

// The framework's help command.
constexpr UINT ID_HELP = 0xE146;
