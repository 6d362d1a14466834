// The program's resource section.
#include "platform/resources.h"

#include "res/resource.h"
#include "res/strings.h"
#include "res/templates.h"

namespace {
const DLGTEMPLATE* const kDialogs[] = {&g_aboutDialog, &g_patchDriverDialog};
const STRINGRESOURCE kStrings[] = {
    {IDS_ABOUTBOX, IDS_ABOUTBOX_TEXT},
};
} // namespace

const AFX_RESOURCES& AfxGetResources() {
    static const ICONRESOURCE kIcons[] = {g_mainIcon};
    static const AFX_RESOURCES resources = {kDialogs, kIcons, kStrings, g_accessibleTexts};
    return resources;
}
