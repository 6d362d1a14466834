#include "app/PatchDriverCmdLine.h"

#include "app/PatchDriverApp.h"

namespace {
bool EqualsIgnoringAsciiCase(LPCSTR psz, LPCSTR pszLower) {
    for (; *psz && *pszLower; ++psz, ++pszLower) {
        const char ch = (*psz >= 'A' && *psz <= 'Z') ? char(*psz - 'A' + 'a') : *psz;
        if (ch != *pszLower)
            return false;
    }
    return *psz == *pszLower;
}
} // namespace

void CPatchDriverCmdLine::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL) {
    // Never handed to the base class: no argument may print, open or register anything.
    if (bFlag && EqualsIgnoringAsciiCase(pszParam, "download"))
        theApp.m_bAutoDownload = true;
}
