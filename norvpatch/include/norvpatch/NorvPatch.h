/*
 * NorvPatch.h - the interface of the patch library: libNorvPatch.so on Linux, NorvPatch.dll on
 * Windows.
 *
 * This header is all a library writer needs: it compiles as C99 and as C++, and a library that
 * exports these 16 unmangled symbols with these types can stand in for the real one.
 *
 * Calling convention: the platform's C convention (the caller removes the arguments): NR_CALL,
 * which is __cdecl on Windows.
 *
 * Strings are zero-terminated 8-bit text in the platform's code page (UTF-8 on Linux, the ANSI
 * code page on Windows). The library reads them during the call only; it must copy what it wants
 * to keep. The driver never passes NULL for a string: an
 * empty form field arrives as "".
 *
 * Calling order, as the driver uses it: before each operation the whole configuration is sent -
 * NR_SetParentWindow, NR_SetProductName, NR_SetDisplayName, NR_SetPatchFolder,
 * NR_SetCurrentVersion, NR_ClearDirectoryServers, one NR_AddDirectoryServer per non-empty server
 * (at most 3), then for the select, proxy and download dialogs in turn the image file and the help
 * callback. One operation follows: NR_CheckForPatch; or NR_DownloadPatch then NR_GetPatchFile.
 * The library keeps the configuration until the next one. Every call returns only when its
 * operation has ended, and all calls come from the process's user-interface thread.
 *
 * Define NORVPATCH_NO_PROTOTYPES before including this header to get the function types without
 * the function declarations (for a caller that binds the functions at run time by name).
 */
#ifndef NORVPATCH_H
#define NORVPATCH_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef _WIN32
#define NR_CALL __cdecl
#define NORVPATCH_LIBRARY_FILE "NorvPatch.dll"
#else
#define NR_CALL
#define NORVPATCH_LIBRARY_FILE "libNorvPatch.so"
#endif

/*
 * A window handle: on Windows the system's HWND (the same declaration as <windows.h>'s); on Linux
 * the address of a top-level QWidget in the calling process (for the driver: its "Patch Driver"
 * dialog window), so a library built with Qt can use reinterpret_cast<QWidget*>(hwnd) as the
 * parent of its own dialogs. NULL means no owner.
 */
typedef struct HWND__* HWND;

/* Result codes of NR_CheckForPatch and NR_DownloadPatch. Above 0 is success; any value not
 * listed here is unrecognised. */
typedef int32_t NR_RESULT;
#define NR_UP_TO_DATE ((NR_RESULT)0)       /* version up to date, no patch required */
#define NR_PATCH_FOUND ((NR_RESULT)1)      /* a newer version exists */
#define NR_PATCH_DOWNLOADED ((NR_RESULT)2) /* the patch was downloaded and verified */
#define NR_USER_ABORTED ((NR_RESULT)-2)    /* the user cancelled */
#define NR_NO_CONNECTION ((NR_RESULT)-3)   /* no directory server could be reached */
#define NR_NO_HOST_LIST ((NR_RESULT)-4)    /* patch found, host list not downloaded */
#define NR_DOWNLOAD_FAILED ((NR_RESULT)-5) /* patch found, patch not downloaded */

/* A help callback: called when the user presses "Help" in one of the library's dialogs. It takes
 * no arguments; its result is the result of the message box it showed. */
typedef int32_t(NR_CALL* NR_HelpCallback)(void);

/* Size of the buffer the driver hands to NR_GetPatchFile. */
#define NR_PATCH_FILE_BUFFER 260

typedef void NR_CALL NR_SetParentWindow_t(HWND hwndParent);
typedef void NR_CALL NR_SetProductName_t(const char* name);
typedef void NR_CALL NR_SetDisplayName_t(const char* name);
typedef void NR_CALL NR_SetPatchFolder_t(const char* folder);
typedef void NR_CALL NR_SetCurrentVersion_t(const char* version);
typedef void NR_CALL NR_ClearDirectoryServers_t(void);
/* server: never empty. */
typedef void NR_CALL NR_AddDirectoryServer_t(const char* server);
/* file: a bitmap file's path, or "" for none. */
typedef void NR_CALL NR_SetSelectDlgImageFile_t(const char* file);
typedef void NR_CALL NR_SetProxyDlgImageFile_t(const char* file);
typedef void NR_CALL NR_SetDownloadDlgImageFile_t(const char* file);
/* callback: NULL means the dialog shows no help button. */
typedef void NR_CALL NR_SetSelectDlgHelpCallback_t(NR_HelpCallback callback);
typedef void NR_CALL NR_SetProxyDlgHelpCallback_t(NR_HelpCallback callback);
typedef void NR_CALL NR_SetDownloadDlgHelpCallback_t(NR_HelpCallback callback);
/* abortable: one byte; true lets the user cancel the check. Returns a result code. */
typedef NR_RESULT NR_CALL NR_CheckForPatch_t(bool abortable);
/* Returns a result code. */
typedef NR_RESULT NR_CALL NR_DownloadPatch_t(void);
/* Writes the downloaded patch file's full path into buffer as a zero-terminated string of at most
 * size-1 bytes; "" when there is no file. Always terminates the buffer. */
typedef void NR_CALL NR_GetPatchFile_t(char* buffer, int32_t size);

#ifndef NORVPATCH_NO_PROTOTYPES
NR_SetParentWindow_t NR_SetParentWindow;
NR_SetProductName_t NR_SetProductName;
NR_SetDisplayName_t NR_SetDisplayName;
NR_SetPatchFolder_t NR_SetPatchFolder;
NR_SetCurrentVersion_t NR_SetCurrentVersion;
NR_ClearDirectoryServers_t NR_ClearDirectoryServers;
NR_AddDirectoryServer_t NR_AddDirectoryServer;
NR_SetSelectDlgImageFile_t NR_SetSelectDlgImageFile;
NR_SetSelectDlgHelpCallback_t NR_SetSelectDlgHelpCallback;
NR_SetProxyDlgImageFile_t NR_SetProxyDlgImageFile;
NR_SetProxyDlgHelpCallback_t NR_SetProxyDlgHelpCallback;
NR_SetDownloadDlgImageFile_t NR_SetDownloadDlgImageFile;
NR_SetDownloadDlgHelpCallback_t NR_SetDownloadDlgHelpCallback;
NR_CheckForPatch_t NR_CheckForPatch;
NR_DownloadPatch_t NR_DownloadPatch;
NR_GetPatchFile_t NR_GetPatchFile;
#endif

#ifdef __cplusplus
}
#endif

#endif /* NORVPATCH_H */
