// What the recording fake library must see and what the user must read, the same on both
// systems: the configuration calls in their fixed order for forms set up row by row, and each
// result code's text.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/PatchDriverDlg.h"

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

struct ConfigureRow {
    const char* name;
    std::function<void(CPatchDriverDlg&)> prepare;
    std::vector<std::string> expected;
};

inline void PrintTo(const ConfigureRow& row, std::ostream* out) {
    *out << row.name;
}

inline const ConfigureRow kConfigureRows[] = {
    {"AllEmptyAbortable", [](CPatchDriverDlg&) {},
     Plus(Configuration({}), {"NR_CheckForPatch(true)"})},
    {"OnlyTheThirdServer",
     [](CPatchDriverDlg& d) { d.m_edtDirectoryServer3.SetWindowText("srv3"); },
     Plus(Configuration({"srv3"}), {"NR_CheckForPatch(true)"})},
    {"BlanksAreAServer",
     [](CPatchDriverDlg& d) {
         d.m_edtDirectoryServer1.SetWindowText("  ");
         d.m_edtDirectoryServer2.SetWindowText("b");
     },
     Plus(Configuration({"  ", "b"}), {"NR_CheckForPatch(true)"})},
    {"HelpBoxesAndNotAbortable",
     [](CPatchDriverDlg& d) {
         d.m_chkSelectHelp.SetCheck(1);
         d.m_chkDownloadHelp.SetCheck(1);
         d.m_chkAbortable.SetCheck(0);
     },
     Plus(Configuration({}, "callback", "null", "callback"), {"NR_CheckForPatch(false)"})},
    {"EveryTextField",
     [](CPatchDriverDlg& d) {
         for (CEdit* p : {&d.m_edtProductName, &d.m_edtDisplayName, &d.m_edtPatchFolder,
                          &d.m_edtCurrentVersion, &d.m_edtSelectImage, &d.m_edtProxyImage,
                          &d.m_edtDownloadImage})
             p->SetWindowText("t");
         d.m_chkProxyHelp.SetCheck(1);
     },
     Plus(Configuration({}, "null", "callback", "null", "t"), {"NR_CheckForPatch(true)"})},
};

struct ResultRow {
    const char* name;
    int nCode;
    const char* text;
};

inline void PrintTo(const ResultRow& row, std::ostream* out) {
    *out << row.name;
}

// A message box as each suite saw it while it was open.
struct SeenBox {
    std::string caption;
    std::string text;
    bool bOwnedByTheDriver = false;
    bool bWithoutOwner = false;
    bool bDriverBlocked = false;     // the driver took no input while the box was open
    std::string patchFileWhileShown; // field 1019 while the box was open
};

inline const ResultRow kResults[] = {
    {"UpToDate", 0, "Version is up to date (no patch required)"},
    {"PatchFound", 1, "Patch Found"},
    {"PatchDownloaded", 2, "Patch Downloaded"},
    {"UserAborted", -2, "User Aborted patching"},
    {"NoConnection", -3, "Cound not connect to server(s)"},
    {"NoHostList", -4, "Patch found but unable to download host list"},
    {"NoDownload", -5, "Patch found but unable to download it"},
    {"MinusOneIsUnknown", -1, "Unknown"},
    {"ThreeIsUnknown", 3, "Unknown"},
    {"MinusSixIsUnknown", -6, "Unknown"},
};

} // namespace operations_tables
