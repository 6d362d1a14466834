// The dialog manager's keys on the real driver form: Tab and Shift+Tab, Enter, Esc, the close
// commands, the mnemonics and Space, pressed where a user's keys land; and the pure rules
// behind them, as tables over small templates.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dialogmanager.h"
#include "platform/resources.h"
#include "res/resource.h"
#include "tests/shared/FormTable.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/RecordingDlg.h"

using testing_support::FocusedId;
using testing_support::Item;
using testing_support::kLeftOpen;
using testing_support::Press;
using testing_support::RunModal;
using testing_support::Window;

namespace {

const std::vector<int> kTabOrder(std::begin(form_table::kTabOrder),
                                 std::end(form_table::kTabOrder));

void FocusOn(CDialog& dlg, int nID) {
    QWidget* pWidget = Item(dlg, nID);
    ASSERT_NE(pWidget, nullptr) << nID;
    pWidget->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(FocusedId(), nID);
}

QCheckBox* CheckBox(CDialog& dlg, int nID) {
    return qobject_cast<QCheckBox*>(Item(dlg, nID));
}

TEST(Keyboard, FirstTabStopHasTheFocusAndTheWindowIsActive) {
    RecordingDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        EXPECT_EQ(FocusedId(), IDC_CURRENT_VERSION);
        EXPECT_EQ(QApplication::activeWindow(), Window(dlg));
    });
}

struct TabRow {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool bForward;
};

void PrintTo(const TabRow& row, std::ostream* out) {
    *out << row.name;
}

const TabRow kTabRows[] = {
    {"Tab", Qt::Key_Tab, Qt::NoModifier, true},
    {"ShiftTabAsThePlatformReportsIt", Qt::Key_Backtab, Qt::ShiftModifier, false},
    {"TabWithShiftHeld", Qt::Key_Tab, Qt::ShiftModifier, false},
};

class TabKey : public testing::TestWithParam<TabRow> {};

TEST_P(TabKey, VisitsEveryTabStopInTemplateOrderAndWraps) {
    const TabRow& row = GetParam();
    std::vector<int> expected = kTabOrder;
    expected.erase(expected.begin());
    if (!row.bForward)
        expected.assign(kTabOrder.rbegin(), kTabOrder.rend() - 1);
    expected.push_back(IDC_CURRENT_VERSION);

    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        ASSERT_EQ(FocusedId(), IDC_CURRENT_VERSION);
        std::vector<int> visited;
        for (size_t i = 0; i < kTabOrder.size(); ++i) {
            Press(dlg, row.key, row.mods);
            visited.push_back(FocusedId());
        }
        EXPECT_EQ(visited, expected);
    });
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_TRUE(dlg.clicks.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, TabKey, testing::ValuesIn(kTabRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct EnterRow {
    const char* name;
    int nFocus;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    INT_PTR nResult;
    std::vector<int> clicks;
    int nOnOK, nOnCancel;
};

void PrintTo(const EnterRow& row, std::ostream* out) {
    *out << row.name;
}

const EnterRow kEnterRows[] = {
    {"InAnEdit", IDC_PRODUCT_NAME, Qt::Key_Return, Qt::NoModifier, IDOK, {IDOK}, 1, 0},
    {"KeypadEnterInAnEdit",
     IDC_PRODUCT_NAME,
     Qt::Key_Enter,
     Qt::KeypadModifier,
     IDOK,
     {IDOK},
     1,
     0},
    {"InTheReadOnlyEdit", IDC_PATCH_FILE, Qt::Key_Return, Qt::NoModifier, IDOK, {IDOK}, 1, 0},
    {"OnACheckBox", IDC_AUTO_DELETE, Qt::Key_Return, Qt::NoModifier, IDOK, {IDOK}, 1, 0},
    {"OnCheckVersion",
     IDC_CHECK_VERSION,
     Qt::Key_Return,
     Qt::NoModifier,
     kLeftOpen,
     {IDC_CHECK_VERSION},
     0,
     0},
    {"OnABrowseButton",
     IDC_BROWSE_PROXY_IMAGE,
     Qt::Key_Return,
     Qt::NoModifier,
     kLeftOpen,
     {IDC_BROWSE_PROXY_IMAGE},
     0,
     0},
    {"OnDeleteDownloadedPatch",
     IDC_DELETE_PATCH,
     Qt::Key_Return,
     Qt::NoModifier,
     kLeftOpen,
     {IDC_DELETE_PATCH},
     0,
     0},
    {"OnClose", IDCANCEL, Qt::Key_Return, Qt::NoModifier, IDCANCEL, {IDCANCEL}, 0, 1},
};

class EnterKey : public testing::TestWithParam<EnterRow> {};

TEST_P(EnterKey, ClicksTheFocusedPushButtonAndElseMeansOK) {
    const EnterRow& row = GetParam();
    RecordingDlg dlg;
    int nButtonClicks = -1;
    bool bCheckChanged = false;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        FocusOn(dlg, row.nFocus);
        auto* pButton = qobject_cast<QPushButton*>(Item(dlg, row.nFocus));
        QCheckBox* pBox = CheckBox(dlg, IDC_AUTO_DELETE);
        QSignalSpy spy(pButton ? static_cast<QObject*>(pButton) : pBox,
                       pButton ? SIGNAL(clicked(bool)) : SIGNAL(toggled(bool)));
        Press(dlg, row.key, row.mods);
        if (pButton)
            nButtonClicks = int(spy.count());
        else
            bCheckChanged = spy.count() != 0;
        if (dlg.ContinueModal()) {
            EXPECT_EQ(FocusedId(), row.nFocus);
        }
    });
    EXPECT_EQ(nResult, row.nResult);
    EXPECT_EQ(dlg.clicks, row.clicks);
    EXPECT_EQ(dlg.nOnOK, row.nOnOK);
    EXPECT_EQ(dlg.nOnCancel, row.nOnCancel);
    if (nButtonClicks >= 0) {
        EXPECT_EQ(nButtonClicks, 1);
    }
    EXPECT_FALSE(bCheckChanged);
}

INSTANTIATE_TEST_SUITE_P(Table, EnterKey, testing::ValuesIn(kEnterRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct CancelRow {
    const char* name;
    std::function<void(RecordingDlg&)> act;
};

void PrintTo(const CancelRow& row, std::ostream* out) {
    *out << row.name;
}

const CancelRow kCancelRows[] = {
    {"EscInAnEdit",
     [](RecordingDlg& dlg) {
         FocusOn(dlg, IDC_PRODUCT_NAME);
         Press(dlg, Qt::Key_Escape);
     }},
    {"EscOnAPushButton",
     [](RecordingDlg& dlg) {
         FocusOn(dlg, IDC_CHECK_VERSION);
         Press(dlg, Qt::Key_Escape);
     }},
    {"TheTitleBarsCloseButton", [](RecordingDlg& dlg) { Window(dlg)->close(); }},
    {"AltF4", [](RecordingDlg& dlg) { Press(dlg, Qt::Key_F4, Qt::AltModifier); }},
};

class CancelKeys : public testing::TestWithParam<CancelRow> {};

TEST_P(CancelKeys, EndThroughOnCancel) {

    const CancelRow& row = GetParam();

    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) { row.act(dlg); });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(dlg.nOnCancel, 1);
    EXPECT_EQ(dlg.nOnOK, 0);
    EXPECT_EQ(dlg.clicks, std::vector<int>{IDCANCEL});
}

INSTANTIATE_TEST_SUITE_P(Table, CancelKeys, testing::ValuesIn(kCancelRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct MnemonicRow {
    const char* name;
    int nFocus;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::vector<int> clicks;
    int nFocusAfter;
};

void PrintTo(const MnemonicRow& row, std::ostream* out) {
    *out << row.name;
}

const MnemonicRow kMnemonicRows[] = {
    {"AltC",
     IDC_CURRENT_VERSION,
     Qt::Key_C,
     Qt::AltModifier,
     {IDC_CHECK_VERSION},
     IDC_CHECK_VERSION},
    {"AltS",
     IDC_CURRENT_VERSION,
     Qt::Key_S,
     Qt::AltModifier,
     {IDC_SELECT_AND_DOWNLOAD},
     IDC_SELECT_AND_DOWNLOAD},
    {"AltR", IDC_CURRENT_VERSION, Qt::Key_R, Qt::AltModifier, {IDC_RUN_PATCH}, IDC_RUN_PATCH},
    {"AltRFromTheReadOnlyEdit",
     IDC_PATCH_FILE,
     Qt::Key_R,
     Qt::AltModifier,
     {IDC_RUN_PATCH},
     IDC_RUN_PATCH},
    {"AltDLeadsPastItsLabel", IDC_CURRENT_VERSION, Qt::Key_D, Qt::AltModifier, {}, IDC_PATCH_FILE},
    {"AltAFromTheFirstField",
     IDC_CURRENT_VERSION,
     Qt::Key_A,
     Qt::AltModifier,
     {},
     IDC_ABORTABLE_CHECK},
    {"AltAFromAbortable", IDC_ABORTABLE_CHECK, Qt::Key_A, Qt::AltModifier, {}, IDC_AUTOMATIC},
    {"AltAFromAutomaticWraps", IDC_AUTOMATIC, Qt::Key_A, Qt::AltModifier, {}, IDC_ABORTABLE_CHECK},
    {"AltAFromTheLastField", IDC_PATCH_FILE, Qt::Key_A, Qt::AltModifier, {}, IDC_ABORTABLE_CHECK},
    {"AltABetweenTheTwo", IDC_SELECT_HELP, Qt::Key_A, Qt::AltModifier, {}, IDC_ABORTABLE_CHECK},
    {"ALetterNobodyCarries",
     IDC_CURRENT_VERSION,
     Qt::Key_X,
     Qt::AltModifier,
     {},
     IDC_CURRENT_VERSION},
    {"PlainCOnAPushButton",
     IDC_AUTOMATIC,
     Qt::Key_C,
     Qt::NoModifier,
     {IDC_CHECK_VERSION},
     IDC_CHECK_VERSION},
    {"PlainROnACheckBox",
     IDC_AUTO_DELETE,
     Qt::Key_R,
     Qt::NoModifier,
     {IDC_RUN_PATCH},
     IDC_RUN_PATCH},
    {"PlainAOnAPushButton", IDC_CHECK_VERSION, Qt::Key_A, Qt::NoModifier, {}, IDC_ABORTABLE_CHECK},
    {"PlainCInAnEditIsTyped", IDC_PRODUCT_NAME, Qt::Key_C, Qt::NoModifier, {}, IDC_PRODUCT_NAME},
};

class Mnemonic : public testing::TestWithParam<MnemonicRow> {};

TEST_P(Mnemonic, ClicksOrMovesTheFocus) {

    const MnemonicRow& row = GetParam();

    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        FocusOn(dlg, row.nFocus);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (int nID : row.clicks)
            spies.push_back(std::make_unique<QSignalSpy>(Item(dlg, nID), SIGNAL(clicked(bool))));
        Press(dlg, row.key, row.mods);
        EXPECT_EQ(FocusedId(), row.nFocusAfter);
        for (const auto& pSpy : spies)
            EXPECT_EQ(pSpy->count(), 1);
        // The shared letter must never tick the box it passes.
        EXPECT_FALSE(CheckBox(dlg, IDC_ABORTABLE_CHECK)->isChecked());
        const QString typed = qobject_cast<QLineEdit*>(Item(dlg, IDC_PRODUCT_NAME))->text();
        EXPECT_EQ(typed, row.nFocus == IDC_PRODUCT_NAME ? QStringLiteral("c") : QString());
    });
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_EQ(dlg.clicks, row.clicks);
}

INSTANTIATE_TEST_SUITE_P(Table, Mnemonic, testing::ValuesIn(kMnemonicRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keyboard, ReadOnlyFieldTakesNoTypingButCopies) {
    RecordingDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        const QString path = QStringLiteral("/var/tmp/patches/product-2.1.run");
        dlg.m_edtPatchFile.SetWindowText(path.toUtf8().constData());
        auto* pEdit = qobject_cast<QLineEdit*>(Item(dlg, IDC_PATCH_FILE));
        ASSERT_NE(pEdit, nullptr);

        Press(dlg, Qt::Key_D, Qt::AltModifier);
        ASSERT_EQ(FocusedId(), IDC_PATCH_FILE);
        for (Qt::Key key : {Qt::Key_X, Qt::Key_Y, Qt::Key_Backspace, Qt::Key_Delete})
            Press(dlg, key);
        QTest::keyClick(pEdit, Qt::Key_End);
        QTest::keyClick(pEdit, Qt::Key_Backspace);
        EXPECT_EQ(pEdit->text(), path);

        QApplication::clipboard()->clear();
        Press(dlg, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(pEdit->selectedText(), path);
        Press(dlg, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), path);
        EXPECT_TRUE(dlg.clicks.empty());
    });
}

struct BoxRow {
    const char* name;
    int nID;
};

void PrintTo(const BoxRow& row, std::ostream* out) {
    *out << row.name;
}

const BoxRow kBoxRows[] = {
    {"SelectHelp", IDC_SELECT_HELP},     {"ProxyHelp", IDC_PROXY_HELP},
    {"DownloadHelp", IDC_DOWNLOAD_HELP}, {"Abortable", IDC_ABORTABLE_CHECK},
    {"AutoDelete", IDC_AUTO_DELETE},
};

class SpaceKey : public testing::TestWithParam<BoxRow> {};

TEST_P(SpaceKey, TogglesTheFocusedCheckBox) {
    const int nID = GetParam().nID;
    RecordingDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        FocusOn(dlg, nID);
        QCheckBox* pBox = CheckBox(dlg, nID);
        Press(dlg, Qt::Key_Space);
        EXPECT_TRUE(pBox->isChecked());
        Press(dlg, Qt::Key_Space);
        EXPECT_FALSE(pBox->isChecked());
        EXPECT_EQ(FocusedId(), nID);
    });
    EXPECT_EQ(dlg.clicks, (std::vector<int>{nID, nID}));
}

INSTANTIATE_TEST_SUITE_P(Table, SpaceKey, testing::ValuesIn(kBoxRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keyboard, SpaceClicksTheFocusedPushButton) {
    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        FocusOn(dlg, IDC_RUN_PATCH);
        Press(dlg, Qt::Key_Space);
    });
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_EQ(dlg.clicks, std::vector<int>{IDC_RUN_PATCH});
}

TEST(Mouse, TheFormHasTwelveLabels) {
    RecordingDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        EXPECT_EQ(Window(dlg)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 12);
    });
}

// The label texts of the driver's template, one row each.
std::vector<std::string> LabelTexts() {
    std::vector<std::string> texts;
    if (const DLGTEMPLATE* pTemplate = AfxFindDialogTemplate(IDD_PATCHDRIVER_DIALOG))
        for (const DLGITEMTEMPLATE& item : pTemplate->items)
            if (AfxItemRole(item) == DlgItemRole::Label && item.pszText && *item.pszText)
                texts.push_back(item.pszText);
    return texts;
}

class LabelClick : public testing::TestWithParam<std::string> {};

TEST_P(LabelClick, DoesNothing) {
    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        QLabel* pLabel = nullptr;
        for (QLabel* p : Window(dlg)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (p->text().toStdString() == GetParam())
                pLabel = p;
        ASSERT_NE(pLabel, nullptr);
        QTest::mouseClick(pLabel, Qt::LeftButton);
        EXPECT_EQ(FocusedId(), IDC_CURRENT_VERSION);
    });
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_TRUE(dlg.clicks.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LabelClick, testing::ValuesIn(LabelTexts()), [](const auto& info) {
    std::string name = "Label";
    for (char ch : info.param)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
    return name;
});

// The rules without a window, over a small template of each kind of item.
constexpr DWORD kLabel = 0x50020000;
constexpr DWORD kEdit = 0x50810080;
constexpr DWORD kButton = 0x50010000;
constexpr DWORD kCheck = 0x50010003;
constexpr DWORD kLine = 0x50000010;

const DLGITEMTEMPLATE kItems[] = {
    {10, "STATIC", "&Name:", 0, 0, 10, 8, kLabel},               // 0
    {11, "EDIT", "", 0, 0, 10, 8, kEdit},                        // 1
    {-1, "STATIC", "", 0, 0, 10, 1, kLine},                      // 2
    {12, "BUTTON", "&Go", 0, 0, 10, 8, kButton},                 // 3
    {13, "BUTTON", "&Verbose", 0, 0, 10, 8, kCheck},             // 4
    {-1, "STATIC", "Fish && Chips", 0, 0, 10, 8, kLabel},        // 5
    {14, "BUTTON", "&Apply", 0, 0, 10, 8, kButton},              // 6
    {15, "BUTTON", "&all", 0, 0, 10, 8, kCheck},                 // 7
    {-1, "STATIC", "&Plain", 0, 0, 10, 8, kLabel | SS_NOPREFIX}, // 8
    {16, "BUTTON", "Ends with &", 0, 0, 10, 8, kButton},         // 9
    {-1, "STATIC", "&Trailing:", 0, 0, 10, 8, kLabel},           // 10
};

struct LetterRow {
    const char* name;
    DLGITEMTEMPLATE item;
    char chExpected;
};

void PrintTo(const LetterRow& row, std::ostream* out) {
    *out << row.name;
}

const LetterRow kLetterRows[] = {
    {"Label", kItems[0], 'n'},
    {"EditHasNone", kItems[1], 0},
    {"LineHasNone", kItems[2], 0},
    {"PushButton", kItems[3], 'g'},
    {"CheckBox", kItems[4], 'v'},
    {"DoubledAmpersand", kItems[5], 0},
    {"UpperCaseLowered", kItems[6], 'a'},
    {"LowerCase", kItems[7], 'a'},
    {"NoPrefixLabel", kItems[8], 0},
    {"AmpersandAtTheEnd", kItems[9], 0},
    {"DoubledThenSingle", {1, "BUTTON", "&&&x", 0, 0, 1, 1, kButton}, 'x'},
    {"NoText", {1, "BUTTON", nullptr, 0, 0, 1, 1, kButton}, 0},
};

class MnemonicLetter : public testing::TestWithParam<LetterRow> {};

TEST_P(MnemonicLetter, OfAnItem) {
    EXPECT_EQ(AfxMnemonicOf(GetParam().item), GetParam().chExpected);
}

INSTANTIATE_TEST_SUITE_P(Table, MnemonicLetter, testing::ValuesIn(kLetterRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct TabStopRow {
    const char* name;
    int nCurrent;
    bool bForward;
    int nExpected;
};

void PrintTo(const TabStopRow& row, std::ostream* out) {
    *out << row.name;
}

const TabStopRow kTabStopRows[] = {
    {"NoFocusForwardsTheFirst", -1, true, 1},
    {"NoFocusBackwardsTheLast", -1, false, 9},
    {"SkipsALine", 1, true, 3},
    {"SkipsALabel", 4, true, 6},
    {"WrapsForwards", 9, true, 1},
    {"WrapsBackwards", 1, false, 9},
    {"FromALabel", 0, true, 1},
    {"FromTheLastLabel", 10, true, 1},
    {"BackwardsOverALabel", 6, false, 4},
};

class NextTabStop : public testing::TestWithParam<TabStopRow> {};

TEST_P(NextTabStop, InTemplateOrder) {
    EXPECT_EQ(AfxNextTabStop(kItems, GetParam().nCurrent, GetParam().bForward),
              GetParam().nExpected);
}

INSTANTIATE_TEST_SUITE_P(Table, NextTabStop, testing::ValuesIn(kTabStopRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogRules, NoTabStopInATemplateWithoutOne) {
    const DLGITEMTEMPLATE labelsOnly[] = {kItems[0], kItems[5]};
    EXPECT_EQ(AfxNextTabStop(labelsOnly, -1, true), -1);
    EXPECT_EQ(AfxNextTabStop(std::span<const DLGITEMTEMPLATE>(), -1, true), -1);
}

struct ActionRow {
    const char* name;
    int nCurrent;
    char chLetter;
    MnemonicAction::Kind kind;
    int nItem;
};

void PrintTo(const ActionRow& row, std::ostream* out) {
    *out << row.name;
}

const ActionRow kActionRows[] = {
    {"LabelPassesTheFocusOn", -1, 'n', MnemonicAction::Focus, 1},
    {"LabelFromAfterIt", 6, 'n', MnemonicAction::Focus, 1},
    {"LonePushButtonIsClicked", 1, 'g', MnemonicAction::Click, 3},
    {"LoneCheckBoxIsClicked", 1, 'v', MnemonicAction::Click, 4},
    {"UpperCaseLetter", 1, 'G', MnemonicAction::Click, 3},
    {"SharedLetterTheNextAfterTheFocus", 1, 'a', MnemonicAction::Focus, 6},
    {"SharedLetterFromTheFirstToTheSecond", 6, 'a', MnemonicAction::Focus, 7},
    {"SharedLetterWraps", 7, 'a', MnemonicAction::Focus, 6},
    {"NoPrefixLabel", 1, 'p', MnemonicAction::None, -1},
    {"NobodysLetter", 1, 'z', MnemonicAction::None, -1},
    {"LabelAtTheEndWrapsToTheFirstTabStop", 1, 't', MnemonicAction::Focus, 1},
    {"NoLetter", 1, 0, MnemonicAction::None, -1},
};

class MnemonicActionOf : public testing::TestWithParam<ActionRow> {};

TEST_P(MnemonicActionOf, ALetterPressed) {
    const ActionRow& row = GetParam();
    const MnemonicAction action = AfxMnemonicAction(kItems, row.nCurrent, row.chLetter);
    EXPECT_EQ(action.kind, row.kind);
    if (row.kind != MnemonicAction::None) {
        EXPECT_EQ(action.item, row.nItem);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MnemonicActionOf, testing::ValuesIn(kActionRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct RoleRow {
    const char* name;
    size_t nItem;
    DlgItemRole role;
    bool bTabStop;
};

void PrintTo(const RoleRow& row, std::ostream* out) {
    *out << row.name;
}

const RoleRow kRoleRows[] = {
    {"Label", 0, DlgItemRole::Label, false},      {"Edit", 1, DlgItemRole::Edit, true},
    {"Line", 2, DlgItemRole::Other, false},       {"PushButton", 3, DlgItemRole::PushButton, true},
    {"CheckBox", 4, DlgItemRole::CheckBox, true}, {"NoPrefixLabel", 8, DlgItemRole::Label, false},
};

class ItemRole : public testing::TestWithParam<RoleRow> {};

TEST_P(ItemRole, AndWhetherItIsATabStop) {
    EXPECT_EQ(AfxItemRole(kItems[GetParam().nItem]), GetParam().role);
    EXPECT_EQ(AfxIsTabStop(kItems[GetParam().nItem]), GetParam().bTabStop);
}

INSTANTIATE_TEST_SUITE_P(Table, ItemRole, testing::ValuesIn(kRoleRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
