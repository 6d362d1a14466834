#include "tests/fake/FakeNorvPatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {
struct State {
    std::vector<std::string> calls;
    NR_RESULT nCheck = 0;
    NR_RESULT nDownload = 0;
    std::string strPatchFile;
    bool bFill260 = false;
    std::function<void()> during;
    NR_HelpCallback help[3] = {};
    HWND hParent = nullptr;
    bool bEnvRead = false;
};

State& S() {
    static State state;
    if (!state.bEnvRead) {
        state.bEnvRead = true;
        if (const char* p = std::getenv("FAKE_NORVPATCH_CHECK"))
            state.nCheck = std::atoi(p);
        if (const char* p = std::getenv("FAKE_NORVPATCH_DOWNLOAD"))
            state.nDownload = std::atoi(p);
        if (const char* p = std::getenv("FAKE_NORVPATCH_PATCH_FILE"))
            state.strPatchFile = p;
    }
    return state;
}

std::string Quoted(const char* psz) {
    return psz ? "\"" + std::string(psz) + "\"" : "NULL";
}

void Record(const std::string& line) {
    S().calls.push_back(line);
    if (const char* pszLog = std::getenv("FAKE_NORVPATCH_LOG")) {
        std::ofstream log(pszLog, std::ios::app | std::ios::binary); // \n on every system
        log << line << '\n';
    }
}

void RecordString(const char* pszName, const char* psz) {
    Record(std::string(pszName) + "(" + Quoted(psz) + ")");
}

void RecordCallback(const char* pszName, NR_HelpCallback pfn, int nDialog) {
    S().help[nDialog] = pfn;
    Record(std::string(pszName) + (pfn ? "(callback)" : "(null)"));
}
} // namespace

namespace fake {
void Reset() {
    State& s = S();
    s.calls.clear();
    s.nCheck = s.nDownload = 0;
    s.strPatchFile.clear();
    s.bFill260 = false;
    s.during = nullptr;
    s.help[0] = s.help[1] = s.help[2] = nullptr;
    s.hParent = nullptr;
}
std::vector<std::string> Calls() {
    return S().calls;
}
void SetCheckResult(NR_RESULT nResult) {
    S().nCheck = nResult;
}
void SetDownloadResult(NR_RESULT nResult) {
    S().nDownload = nResult;
}
void SetPatchFile(const std::string& strPath, bool bFill260) {
    S().strPatchFile = strPath;
    S().bFill260 = bFill260;
}
void SetDuringOperation(std::function<void()> action) {
    S().during = std::move(action);
}
NR_HelpCallback HelpCallback(int nDialog) {
    return S().help[nDialog];
}
HWND ParentWindow() {
    return S().hParent;
}
} // namespace fake

extern "C" {
FAKE_API void NR_CALL NR_SetParentWindow(HWND hwndParent) {
    S().hParent = hwndParent;
    Record(hwndParent ? "NR_SetParentWindow(window)" : "NR_SetParentWindow(NULL)");
}
FAKE_API void NR_CALL NR_SetProductName(const char* p) {
    RecordString("NR_SetProductName", p);
}
FAKE_API void NR_CALL NR_SetDisplayName(const char* p) {
    RecordString("NR_SetDisplayName", p);
}
FAKE_API void NR_CALL NR_SetPatchFolder(const char* p) {
    RecordString("NR_SetPatchFolder", p);
}
FAKE_API void NR_CALL NR_SetCurrentVersion(const char* p) {
    RecordString("NR_SetCurrentVersion", p);
}
FAKE_API void NR_CALL NR_ClearDirectoryServers(void) {
    Record("NR_ClearDirectoryServers()");
}
FAKE_API void NR_CALL NR_AddDirectoryServer(const char* p) {
    RecordString("NR_AddDirectoryServer", p);
}
FAKE_API void NR_CALL NR_SetSelectDlgImageFile(const char* p) {
    RecordString("NR_SetSelectDlgImageFile", p);
}
FAKE_API void NR_CALL NR_SetProxyDlgImageFile(const char* p) {
    RecordString("NR_SetProxyDlgImageFile", p);
}
FAKE_API void NR_CALL NR_SetDownloadDlgImageFile(const char* p) {
    RecordString("NR_SetDownloadDlgImageFile", p);
}
FAKE_API void NR_CALL NR_SetSelectDlgHelpCallback(NR_HelpCallback pfn) {
    RecordCallback("NR_SetSelectDlgHelpCallback", pfn, 0);
}
FAKE_API void NR_CALL NR_SetProxyDlgHelpCallback(NR_HelpCallback pfn) {
    RecordCallback("NR_SetProxyDlgHelpCallback", pfn, 1);
}
FAKE_API void NR_CALL NR_SetDownloadDlgHelpCallback(NR_HelpCallback pfn) {
    RecordCallback("NR_SetDownloadDlgHelpCallback", pfn, 2);
}
FAKE_API NR_RESULT NR_CALL NR_CheckForPatch(bool abortable) {
    Record(abortable ? "NR_CheckForPatch(true)" : "NR_CheckForPatch(false)");
    if (S().during)
        S().during();
    return S().nCheck;
}
FAKE_API NR_RESULT NR_CALL NR_DownloadPatch(void) {
    Record("NR_DownloadPatch()");
    if (S().during)
        S().during();
    return S().nDownload;
}
#ifndef FAKE_WITHOUT_GET_PATCH_FILE
FAKE_API void NR_CALL NR_GetPatchFile(char* buffer, int32_t size) {
    Record("NR_GetPatchFile(" + std::to_string(size) + ")");
    if (size <= 0)
        return;
    if (S().bFill260) {
        std::memset(buffer, 'x', size_t(size));
        return;
    }
    std::snprintf(buffer, size_t(size), "%s", S().strPatchFile.c_str());
}
#endif
}
