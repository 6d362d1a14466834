// Icon 128: a blue disk with a white arrow coming down onto an orange tray. Its two images are
// 16-colour XPM files, which are C source as they stand; the large one is also the icon that
// the desktop entry installs.
#include "res/templates.h"

#include "res/resource.h"

#include "res/PatchDriver16.xpm"
#include "res/PatchDriver32.xpm"

const ICONRESOURCE g_mainIcon = {IDR_MAINFRAME, patchdriver_32, patchdriver_16};
