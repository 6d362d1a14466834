// The patch library's 16 functions as the driver calls them: pointers bound by name from
// the patch library when the program starts, before any window exists (platform/loader.h).
// Code that calls the library says `using namespace NorvPatch;` and then calls NR_... by name.
#pragma once

#define NORVPATCH_NO_PROTOTYPES
#include "norvpatch/NorvPatch.h"

namespace NorvPatch {
extern NR_SetParentWindow_t* NR_SetParentWindow;
extern NR_SetProductName_t* NR_SetProductName;
extern NR_SetDisplayName_t* NR_SetDisplayName;
extern NR_SetPatchFolder_t* NR_SetPatchFolder;
extern NR_SetCurrentVersion_t* NR_SetCurrentVersion;
extern NR_ClearDirectoryServers_t* NR_ClearDirectoryServers;
extern NR_AddDirectoryServer_t* NR_AddDirectoryServer;
extern NR_SetSelectDlgImageFile_t* NR_SetSelectDlgImageFile;
extern NR_SetSelectDlgHelpCallback_t* NR_SetSelectDlgHelpCallback;
extern NR_SetProxyDlgImageFile_t* NR_SetProxyDlgImageFile;
extern NR_SetProxyDlgHelpCallback_t* NR_SetProxyDlgHelpCallback;
extern NR_SetDownloadDlgImageFile_t* NR_SetDownloadDlgImageFile;
extern NR_SetDownloadDlgHelpCallback_t* NR_SetDownloadDlgHelpCallback;
extern NR_CheckForPatch_t* NR_CheckForPatch;
extern NR_DownloadPatch_t* NR_DownloadPatch;
extern NR_GetPatchFile_t* NR_GetPatchFile;

// The file the functions are bound from.
inline constexpr const char* kLibraryFile = NORVPATCH_LIBRARY_FILE;
} // namespace NorvPatch
