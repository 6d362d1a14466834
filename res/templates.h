// The program's resources, defined in the files of res/.
#pragma once

#include "platform/resources.h"

extern const DLGTEMPLATE g_patchDriverDialog; // 102
extern const DLGTEMPLATE g_aboutDialog;       // 100
extern const ICONRESOURCE g_mainIcon;         // 128
