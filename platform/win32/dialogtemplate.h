// Inside the Win32 backend only: the program's dialog tables as the dialog manager reads them.
#pragma once

#include <vector>

#include "platform/resources.h"

// The extended dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items) for dlgTemplate,
// as DialogBoxIndirectParam takes it: texts in UTF-16 from the system's code page, item
// identifier -1 stored as 0xFFFFFFFF, help identifiers 0, no menu, the standard dialog class, and
// the font with weight 0, not italic, DEFAULT_CHARSET. A static item whose text is "#n" shows
// resource n (the About box's icon).
std::vector<WORD> AfxBuildDialogTemplate(const DLGTEMPLATE& dlgTemplate);
