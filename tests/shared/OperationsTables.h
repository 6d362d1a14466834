// What the recording fake library must see and what the user must read, the same on both
// systems: the configuration calls in their fixed order, and each result code's text.
#pragma once

#include <string>
#include <vector>

namespace operations_tables {

// The calls of one configuration, as the fake records them: the servers that are added, the
// three help callbacks ("null" or "callback") and the text of every text field.
inline std::vector<std::string> Configuration(const std::vector<std::string>& servers,
                                              const std::string& strSelect = "null",
                                              const std::string& strProxy = "null",
                                              const std::string& strDownload = "null",
                                              const std::string& strTexts = "") {
    std::vector<std::string> calls = {"NR_SetParentWindow(window)",
                                      "NR_SetProductName(\"" + strTexts + "\")",
                                      "NR_SetDisplayName(\"" + strTexts + "\")",
                                      "NR_SetPatchFolder(\"" + strTexts + "\")",
                                      "NR_SetCurrentVersion(\"" + strTexts + "\")",
                                      "NR_ClearDirectoryServers()"};
    for (const std::string& server : servers)
        calls.push_back("NR_AddDirectoryServer(\"" + server + "\")");
    calls.push_back("NR_SetSelectDlgImageFile(\"" + strTexts + "\")");
    calls.push_back("NR_SetSelectDlgHelpCallback(" + strSelect + ")");
    calls.push_back("NR_SetProxyDlgImageFile(\"" + strTexts + "\")");
    calls.push_back("NR_SetProxyDlgHelpCallback(" + strProxy + ")");
    calls.push_back("NR_SetDownloadDlgImageFile(\"" + strTexts + "\")");
    calls.push_back("NR_SetDownloadDlgHelpCallback(" + strDownload + ")");
    return calls;
}

inline std::vector<std::string> Plus(std::vector<std::string> calls,
                                     const std::vector<std::string>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

struct ResultCase {
    int nCode;
    const char* text;
};
inline const ResultCase kResults[] = {
    {0, "Version is up to date (no patch required)"},
    {1, "Patch Found"},
    {2, "Patch Downloaded"},
    {-2, "User Aborted patching"},
    {-3, "Cound not connect to server(s)"},
    {-4, "Patch found but unable to download host list"},
    {-5, "Patch found but unable to download it"},
    {-1, "Unknown"},
    {3, "Unknown"},
    {-6, "Unknown"},
};

} // namespace operations_tables
