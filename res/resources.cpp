// The program's resource section.
#include "platform/resources.h"

#include "res/resource.h"
#include "res/templates.h"

namespace {
const DLGTEMPLATE* const kDialogs[] = {&g_aboutDialog, &g_patchDriverDialog};
const STRINGRESOURCE kStrings[] = {
    {IDS_ABOUTBOX, "&About NorvPatchDriver..."},
};
} // namespace

const AFX_RESOURCES& AfxGetResources() {
    static const ICONRESOURCE kIcons[] = {g_mainIcon};
    static const AFX_RESOURCES resources = {kDialogs, kIcons, kStrings};
    return resources;
}
