// The driver form as a screen reader meets it: through Qt's accessibility interface, each of the
// 41 items with the role and name it is announced by, in the order the reader walks them.
#include <QAccessible>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

#include "platform/dialogmanager.h"
#include "tests/shared/FormTable.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/RecordingDlg.h"

using testing_support::RunModal;
using testing_support::Window;

namespace {

struct Spoken {
    const char* row; // the row's name in the test's output
    QAccessible::Role role;
    const char* name;
    bool described; // whether it carries a description beyond its name
};

using R = QAccessible::Role;

// Template order. A field is named by the label before it ("&" and ":" dropped), a browse
// button by what it browses, each of the three servers by its number; lines are separators.
constexpr Spoken kSpoken[] = {
    {"CurrentVersionLabel", R::StaticText, "Current Version:", false},
    {"CurrentVersion", R::EditableText, "Current Version", true},
    {"ProductNameLabel", R::StaticText, "Product Name:", false},
    {"ProductName", R::EditableText, "Product Name", true},
    {"DisplayNameLabel", R::StaticText, "Display Name:", false},
    {"DisplayName", R::EditableText, "Display Name", true},
    {"DirectoryServersLabel", R::StaticText, "Directory Servers:", false},
    {"DirectoryServer1", R::EditableText, "Directory Server 1", true},
    {"DirectoryServer2", R::EditableText, "Directory Server 2", true},
    {"DirectoryServer3", R::EditableText, "Directory Server 3", true},
    {"PatchFolderLabel", R::StaticText, "Patch Download Folder:", false},
    {"PatchFolder", R::EditableText, "Patch Download Folder", true},
    {"SelectImageLabel", R::StaticText, "Select Dialog Image File:", false},
    {"SelectImage", R::EditableText, "Select Dialog Image File", true},
    {"BrowseSelectImage", R::Button, "Browse for the Select Dialog image", true},
    {"SelectHelp", R::CheckBox, "Enable Select Dialog Help Button", false},
    {"ProxyImageLabel", R::StaticText, "Proxy Dialog Image File:", false},
    {"ProxyImage", R::EditableText, "Proxy Dialog Image File", true},
    {"BrowseProxyImage", R::Button, "Browse for the Proxy Dialog image", true},
    {"ProxyHelp", R::CheckBox, "Enable Proxy Dialog Help Button", false},
    {"DownloadImageLabel", R::StaticText, "Download Dialog Image File:", false},
    {"DownloadImage", R::EditableText, "Download Dialog Image File", true},
    {"BrowseDownloadImage", R::Button, "Browse for the Download Dialog image", true},
    {"DownloadHelp", R::CheckBox, "Enable Download Dialog Help Button", false},
    {"VerticalLine", R::Separator, "", false},
    {"Abortable", R::CheckBox, "Abortable Version Check", true},
    {"LineAboveAutomatic", R::Separator, "", false},
    {"Automatic", R::Button, "Automatic - All \"As Needed\"", true},
    {"LineBelowAutomatic", R::Separator, "", false},
    {"Step1", R::StaticText, "1)", false},
    {"CheckVersion", R::Button, "Check Version", false},
    {"Step2", R::StaticText, "2)", false},
    {"SelectAndDownload", R::Button, "Select and Download", false},
    {"PatchFileLabel", R::StaticText, "Downloaded Patch File:", false},
    {"PatchFile", R::EditableText, "Downloaded Patch File", true},
    {"Step3", R::StaticText, "3)", false},
    {"RunPatch", R::Button, "Run Patch", false},
    {"LineAboveDelete", R::Separator, "", false},
    {"DeletePatch", R::Button, "Delete Downloaded Patch", true},
    {"AutoDelete", R::CheckBox, "Auto Delete on Close", true},
    {"Close", R::Button, "Close", true},
};
static_assert(std::size(kSpoken) == std::size(form_table::kForm));

class SpokenItem : public testing::TestWithParam<size_t> {};

TEST_P(SpokenItem, IsAnnouncedByItsRoleAndName) {
    const size_t row = GetParam();
    FormDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Window(dlg));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Dialog);
        EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Patch Driver");
        ASSERT_EQ(window->childCount(), int(std::size(kSpoken)))
            << "the reader walks every item of the form, and nothing else";
        QAccessibleInterface* item = window->child(int(row));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->object(), nullptr);
        EXPECT_EQ(item->object()->property("afxControlId").toInt(), form_table::kForm[row].id)
            << "the reader's order is the template's";
        EXPECT_EQ(item->role(), kSpoken[row].role);
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), kSpoken[row].name);
        EXPECT_EQ(!item->text(QAccessible::Description).isEmpty(), kSpoken[row].described)
            << item->text(QAccessible::Description).toStdString();
        EXPECT_FALSE(item->state().invisible);
    });
}

INSTANTIATE_TEST_SUITE_P(Form, SpokenItem, testing::Range<size_t>(0, std::size(kSpoken)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return kSpoken[info.param].row;
                         });

// The label rule alone, on a small template of the cases the form does not have.
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DLGITEMTEMPLATE kRuleItems[] = {
    {10, "EDIT", "", 0, 0, 1, 1, kEdit},                      // 0: no label before it
    {11, "STATIC", "&Host && port :", 0, 0, 1, 1, kLabel},    // 1
    {12, "EDIT", "", 0, 0, 1, 1, kEdit},                      // 2
    {13, "EDIT", "", 0, 0, 1, 1, kEdit},                      // 3: a second field, same label
    {14, "BUTTON", "...", 0, 0, 1, 1, kButton},               // 4
    {15, "EDIT", "", 0, 0, 1, 1, kEdit},                      // 5: the button ends the search
    {16, "STATIC", "A&B:", 0, 0, 1, 1, kLabel | SS_NOPREFIX}, // 6
    {17, "EDIT", "", 0, 0, 1, 1, kEdit},                      // 7
    {18, "STATIC", "", 0, 0, 1, 1, kLabel},                   // 8: an empty label
    {19, "EDIT", "", 0, 0, 1, 1, kEdit},                      // 9
};

struct RuleRow {
    const char* row;
    int index;
    const char* name;
};

constexpr RuleRow kRuleRows[] = {
    {"FieldWithoutLabel", 0, ""},
    {"LabelItself", 1, ""},
    {"AmpersandsAndColonDropped", 2, "Host & port"},
    {"SecondFieldAfterOneLabel", 3, "Host & port"},
    {"ButtonIsNamedByItsOwnText", 4, ""},
    {"ButtonBetweenEndsTheSearch", 5, ""},
    {"NoPrefixLabelKeepsItsAmpersand", 7, "A&B"},
    {"EmptyLabelNamesNothing", 9, ""},
    {"OutOfRange", 10, ""},
};

class LabelRule : public testing::TestWithParam<RuleRow> {};

TEST_P(LabelRule, NamesAFieldAfterItsLabel) {
    EXPECT_EQ(AfxAccessibleNameOf(kRuleItems, GetParam().index), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, LabelRule, testing::ValuesIn(kRuleRows),
                         [](const testing::TestParamInfo<RuleRow>& info) {
                             return info.param.row;
                         });

} // namespace
