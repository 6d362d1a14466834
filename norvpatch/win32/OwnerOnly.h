// The security a file of the user's gets on Windows, as mode 0600 on Linux.
#pragma once

#include <string>
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

namespace norvpatch::win32 {

// The Windows form of mode 0600: full access for the user who writes the file, nothing for anyone
// else, and nothing inherited from the folder.
class OwnerOnly {
public:
    OwnerOnly() {
        const std::wstring user = UserSid();
        m_ok = !user.empty() && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                    (L"D:P(A;;FA;;;" + user + L")").c_str(), SDDL_REVISION_1,
                                    &m_descriptor, nullptr);
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
    ~OwnerOnly() {
        if (m_descriptor)
            LocalFree(m_descriptor);
    }
    // Null when the list could not be made.
    SECURITY_ATTRIBUTES* Attributes() { return m_ok ? &m_attributes : nullptr; }

private:
    // The user this process runs as, spelt as a security identifier ("S-1-5-21-...").
    static std::wstring UserSid() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return L"";
        alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD size = 0;
        const bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
        CloseHandle(token);
        wchar_t* text = nullptr;
        if (!ok || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
            return L"";
        std::wstring sid = text;
        LocalFree(text);
        return sid;
    }

    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_ok = false;
};

} // namespace norvpatch::win32
