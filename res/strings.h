// The texts of the string table, shared by the program's resource table (resources.cpp) and
// the Windows resource script (PatchDriver.rc.in), which the resource compiler preprocesses.
#pragma once

#define IDS_ABOUTBOX_TEXT "&About NorvPatchDriver..."
