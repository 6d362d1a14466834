// CPatchDriverApp: the one application object. It runs the driver dialog modally and ends.
#pragma once

#include "platform/winapp.h"

class CPatchDriverApp : public CWinApp {
public:
    CPatchDriverApp();

    // Runs the driver dialog to its end; always FALSE, so that the program then ends.
    BOOL InitInstance() override;

    // Set by the command line's download switch; read by the dialog's initialisation.
    bool m_bAutoDownload = false;

protected:
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
    static const AFX_MSGMAP messageMap;

private:
    static const AFX_MSGMAP_ENTRY messageEntries[];
};

extern CPatchDriverApp theApp;
