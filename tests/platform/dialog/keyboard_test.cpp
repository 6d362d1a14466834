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
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/dialogmanager.h"
#include "res/resource.h"
#include "tests/support/RecordingDlg.h"
#include "tests/support/DialogDriver.h"

using testing_support::FocusedId;
using testing_support::Item;
using testing_support::kLeftOpen;
using testing_support::Press;
using testing_support::RunModal;
using testing_support::Window;

namespace {

const std::vector<int> kTabOrder = {1001, 1005, 1006, 1007, 1008, 1009, 1020, 1010, 1025,
                                    1022, 1024, 1026, 1028, 1011, 1027, 1023, 1018, 1003,
                                    1000, 1002, 1019, 1004, 3,    1021, 2};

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

TEST(Keyboard, TabVisitsEveryTabStopInTemplateOrderAndWraps) {
    const TabRow rows[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, true},
        {"Shift+Tab as the platform reports it", Qt::Key_Backtab, Qt::ShiftModifier, false},
        {"Tab with Shift held", Qt::Key_Tab, Qt::ShiftModifier, false},
    };
    for (const TabRow& row : rows) {
        SCOPED_TRACE(row.name);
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
}

struct EnterRow {
    const char* name;
    int nFocus;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    INT_PTR nResult;
    std::vector<int> clicks;
    int nOnOK, nOnCancel;
};

TEST(Keyboard, EnterClicksTheFocusedPushButtonAndElseMeansOK) {
    const EnterRow rows[] = {
        {"in an edit", IDC_PRODUCT_NAME, Qt::Key_Return, Qt::NoModifier, IDOK, {IDOK}, 1, 0},
        {"keypad Enter in an edit",
         IDC_PRODUCT_NAME,
         Qt::Key_Enter,
         Qt::KeypadModifier,
         IDOK,
         {IDOK},
         1,
         0},
        {"in the read-only edit",
         IDC_PATCH_FILE,
         Qt::Key_Return,
         Qt::NoModifier,
         IDOK,
         {IDOK},
         1,
         0},
        {"on a check box", IDC_AUTO_DELETE, Qt::Key_Return, Qt::NoModifier, IDOK, {IDOK}, 1, 0},
        {"on Check Version",
         IDC_CHECK_VERSION,
         Qt::Key_Return,
         Qt::NoModifier,
         kLeftOpen,
         {IDC_CHECK_VERSION},
         0,
         0},
        {"on a browse button",
         IDC_BROWSE_PROXY_IMAGE,
         Qt::Key_Return,
         Qt::NoModifier,
         kLeftOpen,
         {IDC_BROWSE_PROXY_IMAGE},
         0,
         0},
        {"on Delete Downloaded Patch",
         IDC_DELETE_PATCH,
         Qt::Key_Return,
         Qt::NoModifier,
         kLeftOpen,
         {IDC_DELETE_PATCH},
         0,
         0},
        {"on Close", IDCANCEL, Qt::Key_Return, Qt::NoModifier, IDCANCEL, {IDCANCEL}, 0, 1},
    };
    for (const EnterRow& row : rows) {
        SCOPED_TRACE(row.name);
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
}

struct CancelRow {
    const char* name;
    std::function<void(RecordingDlg&)> act;
};

TEST(Keyboard, EscCloseBoxAndAltF4CancelThroughOnCancel) {
    const CancelRow rows[] = {
        {"Esc in an edit",
         [](RecordingDlg& dlg) {
             FocusOn(dlg, IDC_PRODUCT_NAME);
             Press(dlg, Qt::Key_Escape);
         }},
        {"Esc on a push button",
         [](RecordingDlg& dlg) {
             FocusOn(dlg, IDC_CHECK_VERSION);
             Press(dlg, Qt::Key_Escape);
         }},
        {"the title bar's close button", [](RecordingDlg& dlg) { Window(dlg)->close(); }},
        {"Alt+F4", [](RecordingDlg& dlg) { Press(dlg, Qt::Key_F4, Qt::AltModifier); }},
    };
    for (const CancelRow& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingDlg dlg;
        const INT_PTR nResult = RunModal(dlg, [&](CDialog&) { row.act(dlg); });
        EXPECT_EQ(nResult, IDCANCEL);
        EXPECT_EQ(dlg.nOnCancel, 1);
        EXPECT_EQ(dlg.nOnOK, 0);
        EXPECT_EQ(dlg.clicks, std::vector<int>{IDCANCEL});
    }
}

struct MnemonicRow {
    const char* name;
    int nFocus;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::vector<int> clicks;
    int nFocusAfter;
};

TEST(Keyboard, MnemonicsClickOrMoveTheFocus) {
    const MnemonicRow rows[] = {
        {"Alt+C",
         IDC_CURRENT_VERSION,
         Qt::Key_C,
         Qt::AltModifier,
         {IDC_CHECK_VERSION},
         IDC_CHECK_VERSION},
        {"Alt+S",
         IDC_CURRENT_VERSION,
         Qt::Key_S,
         Qt::AltModifier,
         {IDC_SELECT_AND_DOWNLOAD},
         IDC_SELECT_AND_DOWNLOAD},
        {"Alt+R", IDC_CURRENT_VERSION, Qt::Key_R, Qt::AltModifier, {IDC_RUN_PATCH}, IDC_RUN_PATCH},
        {"Alt+R from the read-only edit",
         IDC_PATCH_FILE,
         Qt::Key_R,
         Qt::AltModifier,
         {IDC_RUN_PATCH},
         IDC_RUN_PATCH},
        {"Alt+D leads past its label",
         IDC_CURRENT_VERSION,
         Qt::Key_D,
         Qt::AltModifier,
         {},
         IDC_PATCH_FILE},
        {"Alt+A from the first field",
         IDC_CURRENT_VERSION,
         Qt::Key_A,
         Qt::AltModifier,
         {},
         IDC_ABORTABLE_CHECK},
        {"Alt+A from Abortable",
         IDC_ABORTABLE_CHECK,
         Qt::Key_A,
         Qt::AltModifier,
         {},
         IDC_AUTOMATIC},
        {"Alt+A from Automatic wraps",
         IDC_AUTOMATIC,
         Qt::Key_A,
         Qt::AltModifier,
         {},
         IDC_ABORTABLE_CHECK},
        {"Alt+A from the last field",
         IDC_PATCH_FILE,
         Qt::Key_A,
         Qt::AltModifier,
         {},
         IDC_ABORTABLE_CHECK},
        {"Alt+A between the two",
         IDC_SELECT_HELP,
         Qt::Key_A,
         Qt::AltModifier,
         {},
         IDC_ABORTABLE_CHECK},
        {"a letter nobody carries",
         IDC_CURRENT_VERSION,
         Qt::Key_X,
         Qt::AltModifier,
         {},
         IDC_CURRENT_VERSION},
        {"plain C on a push button",
         IDC_AUTOMATIC,
         Qt::Key_C,
         Qt::NoModifier,
         {IDC_CHECK_VERSION},
         IDC_CHECK_VERSION},
        {"plain R on a check box",
         IDC_AUTO_DELETE,
         Qt::Key_R,
         Qt::NoModifier,
         {IDC_RUN_PATCH},
         IDC_RUN_PATCH},
        {"plain A on a push button",
         IDC_CHECK_VERSION,
         Qt::Key_A,
         Qt::NoModifier,
         {},
         IDC_ABORTABLE_CHECK},
        {"plain C in an edit is typed",
         IDC_PRODUCT_NAME,
         Qt::Key_C,
         Qt::NoModifier,
         {},
         IDC_PRODUCT_NAME},
    };
    for (const MnemonicRow& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingDlg dlg;
        const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
            FocusOn(dlg, row.nFocus);
            std::vector<std::unique_ptr<QSignalSpy>> spies;
            for (int nID : row.clicks)
                spies.push_back(
                    std::make_unique<QSignalSpy>(Item(dlg, nID), SIGNAL(clicked(bool))));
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
}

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

TEST(Keyboard, SpaceTogglesTheFocusedCheckBox) {
    for (int nID : {IDC_SELECT_HELP, IDC_PROXY_HELP, IDC_DOWNLOAD_HELP, IDC_ABORTABLE_CHECK,
                    IDC_AUTO_DELETE}) {
        SCOPED_TRACE(nID);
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
}

TEST(Keyboard, SpaceClicksTheFocusedPushButton) {
    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        FocusOn(dlg, IDC_RUN_PATCH);
        Press(dlg, Qt::Key_Space);
    });
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_EQ(dlg.clicks, std::vector<int>{IDC_RUN_PATCH});
}

TEST(Mouse, ClickOnALabelDoesNothing) {
    RecordingDlg dlg;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        const auto labels = Window(dlg)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 12);
        for (QLabel* pLabel : labels) {
            SCOPED_TRACE(pLabel->text().toStdString());
            QTest::mouseClick(pLabel, Qt::LeftButton);
            EXPECT_EQ(FocusedId(), IDC_CURRENT_VERSION);
        }
    });
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_TRUE(dlg.clicks.empty());
}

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

TEST(DialogRules, MnemonicLetterOfAnItem) {
    const struct {
        const char* name;
        size_t nItem;
        char chExpected;
    } rows[] = {
        {"label", 0, 'n'},
        {"edit has none", 1, 0},
        {"line has none", 2, 0},
        {"push button", 3, 'g'},
        {"check box", 4, 'v'},
        {"doubled ampersand", 5, 0},
        {"upper case lowered", 6, 'a'},
        {"lower case", 7, 'a'},
        {"no-prefix label", 8, 0},
        {"ampersand at the end", 9, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AfxMnemonicOf(kItems[row.nItem]), row.chExpected) << row.name;
    const DLGITEMTEMPLATE amp = {1, "BUTTON", "&&&x", 0, 0, 1, 1, kButton};
    EXPECT_EQ(AfxMnemonicOf(amp), 'x');
    const DLGITEMTEMPLATE none = {1, "BUTTON", nullptr, 0, 0, 1, 1, kButton};
    EXPECT_EQ(AfxMnemonicOf(none), 0);
}

TEST(DialogRules, NextTabStop) {
    const struct {
        const char* name;
        int nCurrent;
        bool bForward;
        int nExpected;
    } rows[] = {
        {"no focus, forwards: the first", -1, true, 1},
        {"no focus, backwards: the last", -1, false, 9},
        {"skips a line", 1, true, 3},
        {"skips a label", 4, true, 6},
        {"wraps forwards", 9, true, 1},
        {"wraps backwards", 1, false, 9},
        {"from a label", 0, true, 1},
        {"from the last label", 10, true, 1},
        {"backwards over a label", 6, false, 4},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AfxNextTabStop(kItems, row.nCurrent, row.bForward), row.nExpected) << row.name;

    const DLGITEMTEMPLATE labelsOnly[] = {kItems[0], kItems[5]};
    EXPECT_EQ(AfxNextTabStop(labelsOnly, -1, true), -1);
    EXPECT_EQ(AfxNextTabStop(std::span<const DLGITEMTEMPLATE>(), -1, true), -1);
}

TEST(DialogRules, MnemonicAction) {
    using A = MnemonicAction;
    const struct {
        const char* name;
        int nCurrent;
        char chLetter;
        A::Kind kind;
        int nItem;
    } rows[] = {
        {"label passes the focus on", -1, 'n', A::Focus, 1},
        {"label, from after it", 6, 'n', A::Focus, 1},
        {"lone push button is clicked", 1, 'g', A::Click, 3},
        {"lone check box is clicked", 1, 'v', A::Click, 4},
        {"upper-case letter", 1, 'G', A::Click, 3},
        {"shared letter: the next after the focus", 1, 'a', A::Focus, 6},
        {"shared letter: from the first to the second", 6, 'a', A::Focus, 7},
        {"shared letter wraps", 7, 'a', A::Focus, 6},
        {"no-prefix label", 1, 'p', A::None, -1},
        {"nobody's letter", 1, 'z', A::None, -1},
        {"label at the end wraps to the first tab stop", 1, 't', A::Focus, 1},
        {"no letter", 1, 0, A::None, -1},
    };
    for (const auto& row : rows) {
        const MnemonicAction action = AfxMnemonicAction(kItems, row.nCurrent, row.chLetter);
        EXPECT_EQ(action.kind, row.kind) << row.name;
        if (row.kind != A::None) {
            EXPECT_EQ(action.nItem, row.nItem) << row.name;
        }
    }
}

TEST(DialogRules, ItemRolesAndTabStops) {
    const struct {
        size_t nItem;
        DlgItemRole role;
        bool bTabStop;
    } rows[] = {
        {0, DlgItemRole::Label, false},   {1, DlgItemRole::Edit, true},
        {2, DlgItemRole::Other, false},   {3, DlgItemRole::PushButton, true},
        {4, DlgItemRole::CheckBox, true}, {8, DlgItemRole::Label, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AfxItemRole(kItems[row.nItem]), row.role) << row.nItem;
        EXPECT_EQ(AfxIsTabStop(kItems[row.nItem]), row.bTabStop) << row.nItem;
    }
}

} // namespace
