// The program's resources, defined in the files of res/.
#pragma once

#include "platform/resources.h"

extern const DLGTEMPLATE g_patchDriverDialog; // 102
extern const DLGTEMPLATE g_aboutDialog;       // 100
extern const ICONRESOURCE g_mainIcon;         // 128

// The names and descriptions of the driver form's controls that its texts do not give.
extern const std::span<const ACCESSIBLETEXT> g_accessibleTexts;
