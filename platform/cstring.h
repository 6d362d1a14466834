// CString: the framework's string, here only what the program does with one - carry a field's
// whole text (of any length) between a control and a call.
#pragma once

#include <string>

#include "platform/wintypes.h"

class CString {
public:
    CString() = default;
    CString(LPCSTR psz) : m_str(psz ? psz : "") {}
    CString(std::string str) : m_str(std::move(str)) {}

    operator LPCSTR() const { return m_str.c_str(); }
    int GetLength() const { return int(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    const std::string& str() const { return m_str; }

private:
    std::string m_str;
};
