#include "app/PatchDriverCmdLine.h"

#include "app/PatchDriverApp.h"
#include "platform/asciicase.h"

void CPatchDriverCmdLine::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL) {
    // Never handed to the base class: no argument may print, open or register anything.
    if (bFlag && AfxEqualsNoCaseAscii(pszParam, "download"))
        theApp.m_bAutoDownload = true;
}
