#include "platform/cmdtarget.h"

const AFX_MSGMAP CCmdTarget::messageMap = {nullptr, {}};

BOOL CCmdTarget::OnMsg(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const UINT nCode = HIWORD(wParam);
    const UINT nID = LOWORD(wParam);
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pBaseMap) {
        for (const AFX_MSGMAP_ENTRY& entry : map->entries) {
            if (entry.nMessage != nMessage)
                continue;
            if (nMessage == WM_COMMAND && (entry.nCode != nCode || entry.nID != nID))
                continue;
            *pResult = entry.pfn(this, wParam, lParam);
            return TRUE;
        }
    }
    return FALSE;
}
