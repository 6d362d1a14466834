// The library's 16 entry points: each logs the call, then copies its configuration into the
// session or runs its operation under the system's windows (SystemUi.h). Only these symbols leave
// the library: on Linux by their visibility, on Windows by win32/NorvPatch.def.
#pragma GCC visibility push(default)
#include "norvpatch/NorvPatch.h"
#pragma GCC visibility pop

#include <cstdio>
#include <cstring>
#include <memory>

#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"
#include "norvpatch/Operations.h"
#include "norvpatch/Session.h"
#include "norvpatch/SystemUi.h"
#ifndef _WIN32
#include "norvpatch/TlsPart.h"
#endif

using namespace norvpatch;

namespace norvpatch {
Session& TheSession() {
    static Session session;
    return session;
}
} // namespace norvpatch

namespace {
// Every configuration call comes through here, and each one ends what a check found.
Configuration& Config() {
    TheSession().checked.reset();
    return TheSession().config;
}

std::string Pointer(const void* p) {
    if (!p)
        return "NULL";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

void LogCall(const char* name, const std::string& args) {
    if (LogEnabled())
        Log(std::string(name) + "(" + args + ")");
}

void SetText(const char* name, std::string& target, const char* value) {
    LogCall(name, Quoted(value));
    target = value;
}

void SetHelp(const char* name, DialogLook& look, NR_HelpCallback callback) {
    LogCall(name, Pointer(reinterpret_cast<const void*>(callback)));
    look.help = callback;
}

NR_RESULT Logged(const char* name, NR_RESULT result) {
    if (LogEnabled())
        Log(std::string(name) + " -> " + std::to_string(result));
    return result;
}
} // namespace

extern "C" {

void NR_SetParentWindow(HWND hwndParent) {
    LogCall(__func__, Pointer(hwndParent));
    Config().parent = hwndParent;
}

void NR_SetProductName(const char* name) {
    SetText(__func__, Config().product, name);
}
void NR_SetDisplayName(const char* name) {
    SetText(__func__, Config().displayName, name);
}
void NR_SetPatchFolder(const char* folder) {
    SetText(__func__, Config().patchFolder, folder);
}
void NR_SetCurrentVersion(const char* version) {
    SetText(__func__, Config().currentVersion, version);
}

void NR_ClearDirectoryServers(void) {
    LogCall(__func__, "");
    Config().servers.clear();
}

void NR_AddDirectoryServer(const char* server) {
    LogCall(__func__, Quoted(server));
    Config().servers.emplace_back(server);
}

void NR_SetSelectDlgImageFile(const char* file) {
    SetText(__func__, Config().select.imageFile, file);
}
void NR_SetProxyDlgImageFile(const char* file) {
    SetText(__func__, Config().proxy.imageFile, file);
}
void NR_SetDownloadDlgImageFile(const char* file) {
    SetText(__func__, Config().download.imageFile, file);
}

void NR_SetSelectDlgHelpCallback(NR_HelpCallback callback) {
    SetHelp(__func__, Config().select, callback);
}
void NR_SetProxyDlgHelpCallback(NR_HelpCallback callback) {
    SetHelp(__func__, Config().proxy, callback);
}
void NR_SetDownloadDlgHelpCallback(NR_HelpCallback callback) {
    SetHelp(__func__, Config().download, callback);
}

NR_RESULT NR_CheckForPatch(bool abortable) {
    LogCall(__func__, abortable ? "true" : "false");
    const std::unique_ptr<UserInterface> windows = SystemUi(TheSession().config);
    return Logged(__func__, CheckForPatch(TheSession(), abortable, *windows));
}

NR_RESULT NR_DownloadPatch(void) {
    LogCall(__func__, "");
    const std::unique_ptr<UserInterface> windows = SystemUi(TheSession().config);
    const NR_RESULT result = DownloadPatch(TheSession(), *windows);
#ifndef _WIN32
    // The run's last transfer is done: what follows is the patch, run by the caller.
    norvpatch::ReleaseBundlePart();
#endif
    return Logged(__func__, result);
}

void NR_GetPatchFile(char* buffer, int32_t size) {
    LogCall(__func__, Pointer(buffer) + ", " + std::to_string(size));
    if (!buffer || size <= 0)
        return;
    const std::string path = SystemSpelling(TheSession().patchFile.Current());
    // A path cut to fit would name some other file; an empty answer is the honest one.
    const bool fits = path.size() < std::size_t(size);
    std::memcpy(buffer, path.data(), fits ? path.size() : 0);
    buffer[fits ? path.size() : 0] = '\0';
    if (LogEnabled())
        Log(std::string(__func__) + " -> " + Quoted(fits ? path : std::string()));
}

} // extern "C"
