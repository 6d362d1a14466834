/*
 * A patch library built the way one of the real library's era is: plain C, every function
 * __cdecl (the caller removes the arguments), the names exported undecorated through a .def file
 * and nothing marked __declspec(dllexport). The driver binds it as it binds the real one; each
 * call appends one line to the file that FAKE_NORVPATCH_LOG names:
 *
 *     NR_SetProductName("Demo") @61fe2c
 *
 * the call with its arguments as they arrived, then this function's frame address. A caller
 * that leaves the stack as it found it makes the same call from the same place at the same
 * address every time; one that does not drifts by the arguments' size per call.
 *
 * The results come from FAKE_NORVPATCH_CHECK and FAKE_NORVPATCH_DOWNLOAD, the patch file from
 * FAKE_NORVPATCH_PATCH_FILE, as the recording fake takes them. NR_CheckForPatch calls each help
 * callback that is set, as the library's dialogs would, and logs what it returned.
 *
 * Built with AbiNorvPatch.def, and with AbiNorvPatchDecorated.def for a library whose names are
 * decorated as a __stdcall build's are (_NR_CheckForPatch@4), which the driver must refuse.
 */
#include <inttypes.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef int32_t(__cdecl* HelpCallback)(void);

static HelpCallback help[3];

static void Record(void* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* Taken in the exported function itself, which is built with its frame pointer. */
#define LOG(...) Record(__builtin_frame_address(0), __VA_ARGS__)

/* The process's environment as it is now: the C run-time's getenv sees only a copy taken at the
 * start, and a test sets these after it. Empty when the variable is not set. */
static const char* Variable(const char* name, char* buffer, DWORD size) {
    const DWORD n = GetEnvironmentVariableA(name, buffer, size);
    if (n == 0 || n >= size)
        buffer[0] = '\0';
    return buffer;
}

static void Record(void* frame, const char* format, ...) {
    char path[MAX_PATH];
    if (!*Variable("FAKE_NORVPATCH_LOG", path, sizeof path))
        return;
    FILE* file = fopen(path, "ab");
    if (!file)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    fprintf(file, " @%" PRIxPTR "\n", (uintptr_t)frame);
    fclose(file);
}

static int32_t FromEnvironment(const char* name) {
    char value[16];
    return (int32_t)atoi(Variable(name, value, sizeof value));
}

static const char* OrNull(const char* text) {
    return text ? text : "(NULL)";
}

void __cdecl NR_SetParentWindow(HWND window) {
    LOG("NR_SetParentWindow(%" PRIxPTR ")", (uintptr_t)window);
}
void __cdecl NR_SetProductName(const char* name) {
    LOG("NR_SetProductName(\"%s\")", OrNull(name));
}
void __cdecl NR_SetDisplayName(const char* name) {
    LOG("NR_SetDisplayName(\"%s\")", OrNull(name));
}
void __cdecl NR_SetPatchFolder(const char* folder) {
    LOG("NR_SetPatchFolder(\"%s\")", OrNull(folder));
}
void __cdecl NR_SetCurrentVersion(const char* version) {
    LOG("NR_SetCurrentVersion(\"%s\")", OrNull(version));
}
void __cdecl NR_ClearDirectoryServers(void) {
    LOG("NR_ClearDirectoryServers()");
}
void __cdecl NR_AddDirectoryServer(const char* server) {
    LOG("NR_AddDirectoryServer(\"%s\")", OrNull(server));
}
void __cdecl NR_SetSelectDlgImageFile(const char* file) {
    LOG("NR_SetSelectDlgImageFile(\"%s\")", OrNull(file));
}
void __cdecl NR_SetProxyDlgImageFile(const char* file) {
    LOG("NR_SetProxyDlgImageFile(\"%s\")", OrNull(file));
}
void __cdecl NR_SetDownloadDlgImageFile(const char* file) {
    LOG("NR_SetDownloadDlgImageFile(\"%s\")", OrNull(file));
}
void __cdecl NR_SetSelectDlgHelpCallback(HelpCallback callback) {
    help[0] = callback;
    LOG("NR_SetSelectDlgHelpCallback(%s)", callback ? "callback" : "null");
}
void __cdecl NR_SetProxyDlgHelpCallback(HelpCallback callback) {
    help[1] = callback;
    LOG("NR_SetProxyDlgHelpCallback(%s)", callback ? "callback" : "null");
}
void __cdecl NR_SetDownloadDlgHelpCallback(HelpCallback callback) {
    help[2] = callback;
    LOG("NR_SetDownloadDlgHelpCallback(%s)", callback ? "callback" : "null");
}
int32_t __cdecl NR_CheckForPatch(bool abortable) {
    LOG("NR_CheckForPatch(%s)", abortable ? "true" : "false");
    for (int i = 0; i < 3; ++i) {
        if (help[i]) {
            const int32_t result = help[i]();
            LOG("help %d returned %ld", i, (long)result);
        }
    }
    return FromEnvironment("FAKE_NORVPATCH_CHECK");
}
int32_t __cdecl NR_DownloadPatch(void) {
    LOG("NR_DownloadPatch()");
    return FromEnvironment("FAKE_NORVPATCH_DOWNLOAD");
}
void __cdecl NR_GetPatchFile(char* buffer, int32_t size) {
    LOG("NR_GetPatchFile(%ld)", (long)size);
    if (!buffer || size <= 0)
        return;
    char file[MAX_PATH];
    snprintf(buffer, (size_t)size, "%s", Variable("FAKE_NORVPATCH_PATCH_FILE", file, sizeof file));
}
