// A recording stand-in for the patch library (libNorvPatch.so, NorvPatch.dll on Windows). Tests
// link it directly to script and inspect it; the driver code under test binds it by name, from the
// test executable's folder, as it binds the real library.
//
// Every call is recorded as one line, e.g. NR_SetProductName("Demo") or
// NR_SetSelectDlgHelpCallback(null). Scripted results come from the setters below or, in a
// process that does not link the fake (the real program started by a test), from the
// environment: FAKE_NORVPATCH_CHECK, FAKE_NORVPATCH_DOWNLOAD (result codes),
// FAKE_NORVPATCH_PATCH_FILE (what NR_GetPatchFile reports) and FAKE_NORVPATCH_LOG (a file that
// gets every recorded line appended).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "norvpatch/NorvPatch.h"

#ifdef _WIN32
#define FAKE_API __declspec(dllexport)
#else
#define FAKE_API __attribute__((visibility("default")))
#endif

namespace fake {
FAKE_API void Reset();
FAKE_API std::vector<std::string> Calls();
FAKE_API void SetCheckResult(NR_RESULT nResult);
FAKE_API void SetDownloadResult(NR_RESULT nResult);
// What NR_GetPatchFile writes; bFill260 makes it fill all 260 bytes with no terminator, as a
// faulty library might.
FAKE_API void SetPatchFile(const std::string& strPath, bool bFill260 = false);
// Runs inside NR_CheckForPatch / NR_DownloadPatch, before they return (to open a box, say).
FAKE_API void SetDuringOperation(std::function<void()> action);
// The help callbacks last configured: 0 select, 1 proxy, 2 download.
FAKE_API NR_HelpCallback HelpCallback(int nDialog);
FAKE_API HWND ParentWindow();
} // namespace fake
