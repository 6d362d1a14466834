#include "tests/windows/WinDriver.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "platform/module.h"

namespace windows_test {
namespace {
struct Script {
    CDialog* pDialog = nullptr;
    std::deque<Step> steps;
};
std::vector<Script> g_scripts; // the innermost dialog's last

void RunNextStep();

void CALLBACK OnStepTimer(HWND, UINT, UINT_PTR idEvent, DWORD) {
    KillTimer(nullptr, idEvent);
    RunNextStep();
}

// A thread timer fires only when nothing else is queued: what a step posted is handled first.
void ScheduleNextStep() {
    SetTimer(nullptr, 0, 0, &OnStepTimer);
}

void RunNextStep() {
    // A nested dialog's script ends with its dialog (which may be gone by now).
    while (!g_scripts.empty() && g_scripts.back().pDialog != AfxGetActiveDialog())
        g_scripts.pop_back();
    if (g_scripts.empty())
        return;
    Script& script = g_scripts.back();
    CDialog& dlg = *script.pDialog;
    if (!dlg.ContinueModal())
        return;
    if (script.steps.empty()) {
        dlg.EndDialog(int(kLeftOpen));
        return;
    }
    Step step = std::move(script.steps.front());
    script.steps.pop_front();
    step(dlg);
    ScheduleNextStep();
}
} // namespace

void OnNextDialog(std::vector<Step> steps) {
    AfxSetDialogShownHook([steps = std::move(steps)](CDialog& shown) {
        AfxSetDialogShownHook(nullptr);
        if (GetActiveWindow() != shown.m_hWnd)
            ADD_FAILURE() << "the shown dialog is not the active window";
        g_scripts.push_back({&shown, {steps.begin(), steps.end()}});
        RunNextStep();
    });
}

INT_PTR RunModal(CDialog& dlg, std::vector<Step> steps) {
    OnNextDialog(std::move(steps));
    const INT_PTR nResult = dlg.DoModal();
    AfxSetDialogShownHook(nullptr);
    if (!g_scripts.empty() && g_scripts.back().pDialog == &dlg)
        g_scripts.pop_back();
    return nResult;
}

void PostKey(UINT vk, bool bShift, bool bAlt) {
    HWND hTarget = GetFocus();
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = bShift ? 0x80 : 0;
    keys[VK_MENU] = bAlt ? 0x80 : 0;
    SetKeyboardState(keys);
    const UINT scan = MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
    const LPARAM lDown = LPARAM(1 | (scan << 16) | (bAlt ? (1u << 29) : 0));
    const LPARAM lUp = LPARAM(lDown | (1u << 30) | (1u << 31));
    // The loop's TranslateMessage makes the character (a mnemonic's WM_SYSCHAR) from the press.
    if (bAlt) {
        PostMessageA(hTarget, WM_SYSKEYDOWN, vk, lDown);
        PostMessageA(hTarget, WM_SYSKEYUP, vk, lUp);
    } else {
        PostMessageA(hTarget, WM_KEYDOWN, vk, lDown);
        PostMessageA(hTarget, WM_KEYUP, vk, lUp);
    }
}

int FocusedId() {
    HWND hFocus = GetFocus();
    return hFocus ? GetDlgCtrlID(hFocus) : -2;
}

std::string TextOf(HWND hWnd) {
    std::string text(size_t(GetWindowTextLengthA(hWnd)), '\0');
    text.resize(size_t(GetWindowTextA(hWnd, text.data(), int(text.size()) + 1)));
    return text;
}

MessageBoxRecorder::MessageBoxRecorder() {
    AfxSetMessageBoxHook([this](const MessageBoxRecord& box) {
        boxes.push_back(box);
        if (onBox)
            onBox(box);
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    AfxSetMessageBoxHook(nullptr);
}

TempFolder::TempFolder() {
    char szBase[MAX_PATH];
    GetTempPathA(MAX_PATH, szBase);
    static int nSerial = 0;
    m_strPath = std::string(szBase) + "patchdriver-test-" + std::to_string(GetCurrentProcessId()) +
                "-" + std::to_string(++nSerial);
    CreateDirectoryA(m_strPath.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAA found;
    HANDLE hFind = FindFirstFileA((m_strPath + "\\*").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA(File(found.cFileName).c_str());
        } while (FindNextFileA(hFind, &found));
        FindClose(hFind);
    }
    RemoveDirectoryA(m_strPath.c_str());
}

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& strPath, const std::string& strBytes) {
    std::ofstream(strPath, std::ios::binary) << strBytes;
}

bool FileExists(const std::string& strPath) {
    return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string TestFolder() {
    const std::string strExe = ExecutablePath();
    return strExe.substr(0, strExe.find_last_of("\\/"));
}

} // namespace windows_test
