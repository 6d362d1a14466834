// CPatchDriverCmdLine: knows one switch, "download" (after '/' or '-', in any case), which
// selects the unattended run. Every other argument has no effect at all.
#pragma once

#include "platform/winapp.h"

class CPatchDriverCmdLine : public CCommandLineInfo {
public:
    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override;
};
