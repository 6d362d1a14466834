#include "patchclient/PatchLibrary.h"

#include "platform/loader.h"

namespace NorvPatch {
NR_SetParentWindow_t* NR_SetParentWindow = nullptr;
NR_SetProductName_t* NR_SetProductName = nullptr;
NR_SetDisplayName_t* NR_SetDisplayName = nullptr;
NR_SetPatchFolder_t* NR_SetPatchFolder = nullptr;
NR_SetCurrentVersion_t* NR_SetCurrentVersion = nullptr;
NR_ClearDirectoryServers_t* NR_ClearDirectoryServers = nullptr;
NR_AddDirectoryServer_t* NR_AddDirectoryServer = nullptr;
NR_SetSelectDlgImageFile_t* NR_SetSelectDlgImageFile = nullptr;
NR_SetSelectDlgHelpCallback_t* NR_SetSelectDlgHelpCallback = nullptr;
NR_SetProxyDlgImageFile_t* NR_SetProxyDlgImageFile = nullptr;
NR_SetProxyDlgHelpCallback_t* NR_SetProxyDlgHelpCallback = nullptr;
NR_SetDownloadDlgImageFile_t* NR_SetDownloadDlgImageFile = nullptr;
NR_SetDownloadDlgHelpCallback_t* NR_SetDownloadDlgHelpCallback = nullptr;
NR_CheckForPatch_t* NR_CheckForPatch = nullptr;
NR_DownloadPatch_t* NR_DownloadPatch = nullptr;
NR_GetPatchFile_t* NR_GetPatchFile = nullptr;

namespace {
#define NR_IMPORT(name)                                                                            \
    { #name, &name }
const AFX_IMPORT kImports[] = {
    NR_IMPORT(NR_SetParentWindow),
    NR_IMPORT(NR_SetProductName),
    NR_IMPORT(NR_SetDisplayName),
    NR_IMPORT(NR_SetPatchFolder),
    NR_IMPORT(NR_SetCurrentVersion),
    NR_IMPORT(NR_ClearDirectoryServers),
    NR_IMPORT(NR_AddDirectoryServer),
    NR_IMPORT(NR_SetSelectDlgImageFile),
    NR_IMPORT(NR_SetSelectDlgHelpCallback),
    NR_IMPORT(NR_SetProxyDlgImageFile),
    NR_IMPORT(NR_SetProxyDlgHelpCallback),
    NR_IMPORT(NR_SetDownloadDlgImageFile),
    NR_IMPORT(NR_SetDownloadDlgHelpCallback),
    NR_IMPORT(NR_CheckForPatch),
    NR_IMPORT(NR_DownloadPatch),
    NR_IMPORT(NR_GetPatchFile),
};
#undef NR_IMPORT
const AFX_IMPORT_MODULE kModule = {kLibraryFile, kImports};
const AfxImportRegistration kRegistration(kModule);
} // namespace
} // namespace NorvPatch
