// The demo patch on Windows, the same program as ../main.cpp is on Linux, on the system's own
// message box: it changes nothing and says so, so that a tester sees that the downloaded file
// really was started. The product is read from the program's own name ("NorvBigDemoPatch.exe").
//
// NORVDEMO_PATCH_MARKER is for the package's tests, where nobody is there to press OK: when it
// names a file, the patch writes its own path and command line there (UTF-8, one line each) and
// ends at once, showing nothing; exit status 1 when the file cannot be written.
#include <windows.h>

#include <string>

namespace {

std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool EndsWithNoCase(const std::wstring& text, const wchar_t* end) {
    const std::size_t n = lstrlenW(end);
    return text.size() >= n && CompareStringOrdinal(text.data() + text.size() - n, int(n), end,
                                                    int(n), TRUE) == CSTR_EQUAL;
}

std::wstring Product(const std::wstring& path) {
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    if (EndsWithNoCase(name, L".exe"))
        name.resize(name.size() - 4);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, L"Patch") == 0)
        return name.substr(0, name.size() - 5);
    return L"NorvDemo";
}

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

// The marker's path, or "" when the variable is unset or empty.
std::wstring MarkerPath() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length =
        GetEnvironmentVariableW(L"NORVDEMO_PATCH_MARKER", path.data(), DWORD(path.size()));
    if (length >= path.size()) {
        path.resize(length);
        length = GetEnvironmentVariableW(L"NORVDEMO_PATCH_MARKER", path.data(), DWORD(path.size()));
    }
    path.resize(length < path.size() ? length : 0);
    return path;
}

bool LeaveMarker(const std::wstring& marker) {
    const std::string text = Utf8(OwnPath()) + "\n" + Utf8(GetCommandLineW()) + "\n";
    const HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) &&
                       written == text.size();
    return CloseHandle(file) && whole;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::wstring marker = MarkerPath();
    if (!marker.empty())
        return LeaveMarker(marker) ? 0 : 1;
    const std::wstring product = Product(OwnPath());
    const std::wstring text = L"The " + product +
                              L" 1.1 demo patch was applied.\n\n"
                              L"(It is a demonstration: nothing on this computer was changed.)";
    const std::wstring title = product + L" Patch 1.1";
    return MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION) == IDOK
               ? 0
               : 1;
}
