// The driver form as both systems must show it: the 41 items of template 102 in template order
// (which is the tab order), with their identifiers, kinds, texts and rectangles in dialog units,
// written out here rather than taken from res/, so that a test compares the program against it.
#pragma once

#include <cstdint>

namespace form_table {

enum class Kind { Label, Edit, ReadOnlyEdit, PushButton, CheckBox, HLine, VLine };

struct ExpectedItem {
    int id;
    Kind kind;
    const char* text;
    int x, y, cx, cy;
};

// The form, row by row in template order.
inline constexpr ExpectedItem kForm[] = {
    {1012, Kind::Label, "Current Version:", 10, 12, 51, 8},
    {1001, Kind::Edit, "", 65, 10, 105, 14},
    {1013, Kind::Label, "Product Name:", 10, 32, 48, 8},
    {1005, Kind::Edit, "", 65, 30, 105, 14},
    {1014, Kind::Label, "Display Name:", 10, 52, 46, 8},
    {1006, Kind::Edit, "", 65, 50, 105, 14},
    {1015, Kind::Label, "Directory Servers:", 10, 70, 57, 8},
    {1007, Kind::Edit, "", 10, 80, 215, 14},
    {1008, Kind::Edit, "", 10, 95, 215, 14},
    {1009, Kind::Edit, "", 10, 110, 215, 14},
    {-1, Kind::Label, "Patch Download Folder:", 10, 135, 77, 8},
    {1020, Kind::Edit, "", 10, 145, 215, 14},
    {1016, Kind::Label, "Select Dialog Image File:", 10, 165, 79, 8},
    {1010, Kind::Edit, "", 10, 175, 200, 14},
    {1025, Kind::PushButton, "...", 210, 175, 14, 14},
    {1022, Kind::CheckBox, "Enable Select Dialog Help Button", 10, 190, 121, 10},
    {-1, Kind::Label, "Proxy Dialog Image File:", 10, 205, 76, 8},
    {1024, Kind::Edit, "", 10, 215, 200, 14},
    {1026, Kind::PushButton, "...", 210, 215, 14, 14},
    {1028, Kind::CheckBox, "Enable Proxy Dialog Help Button", 10, 230, 119, 10},
    {1017, Kind::Label, "Download Dialog Image File:", 10, 245, 91, 8},
    {1011, Kind::Edit, "", 10, 255, 200, 14},
    {1027, Kind::PushButton, "...", 210, 255, 14, 14},
    {1023, Kind::CheckBox, "Enable Download Dialog Help Button", 10, 270, 133, 10},
    {-1, Kind::VLine, "", 235, 10, 1, 270},
    {1018, Kind::CheckBox, "&Abortable Version Check", 246, 10, 105, 10},
    {-1, Kind::HLine, "", 246, 29, 105, 1},
    {1003, Kind::PushButton, "&Automatic - All \"As Needed\"", 246, 40, 105, 14},
    {-1, Kind::HLine, "", 246, 64, 105, 1},
    {-1, Kind::Label, "1)", 246, 78, 8, 8},
    {1000, Kind::PushButton, "&Check Version", 261, 76, 90, 14},
    {-1, Kind::Label, "2)", 246, 98, 8, 8},
    {1002, Kind::PushButton, "&Select and Download", 261, 97, 90, 14},
    {-1, Kind::Label, "&Downloaded Patch File:", 246, 116, 76, 8},
    {1019, Kind::ReadOnlyEdit, "", 246, 126, 105, 14},
    {-1, Kind::Label, "3)", 246, 148, 8, 8},
    {1004, Kind::PushButton, "&Run Patch", 261, 145, 90, 14},
    {-1, Kind::HLine, "", 246, 170, 105, 1},
    {3, Kind::PushButton, "Delete Downloaded Patch", 246, 180, 105, 14},
    {1021, Kind::CheckBox, "Auto Delete on Close", 246, 195, 105, 10},
    {2, Kind::PushButton, "Close", 246, 265, 105, 14},
};

inline std::uint32_t StyleOf(Kind kind) {
    switch (kind) {
    case Kind::Label:
        return 0x50020000;
    case Kind::Edit:
        return 0x50810080;
    case Kind::ReadOnlyEdit:
        return 0x50810880;
    case Kind::PushButton:
        return 0x50010000;
    case Kind::CheckBox:
        return 0x50010003;
    case Kind::HLine:
        return 0x50000010;
    case Kind::VLine:
        return 0x50000011;
    }
    return 0;
}

inline const char* ClassOf(Kind kind) {
    switch (kind) {
    case Kind::Label:
    case Kind::HLine:
    case Kind::VLine:
        return "STATIC";
    case Kind::Edit:
    case Kind::ReadOnlyEdit:
        return "EDIT";
    case Kind::PushButton:
    case Kind::CheckBox:
        return "BUTTON";
    }
    return "";
}

// The tab stops, forwards from the first: every edit, push button and check box.
inline constexpr int kTabOrder[] = {1001, 1005, 1006, 1007, 1008, 1009, 1020, 1010, 1025,
                                    1022, 1024, 1026, 1028, 1011, 1027, 1023, 1018, 1003,
                                    1000, 1002, 1019, 1004, 3,    1021, 2};

} // namespace form_table
