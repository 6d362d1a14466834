// The dialog's own system menu: the commands a template's style allows, and Move, which moves the
// window with the arrow keys until Enter or Esc ends it.
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

#include "platform/dialogmanager.h"
#include "res/resource.h"
#include "tests/support/DialogDriver.h"

using namespace testing_support;

namespace {

struct MenuRow {
    const char* name;
    DWORD style;
    std::vector<UINT> commands;
};

void PrintTo(const MenuRow& row, std::ostream* os) {
    *os << row.name;
}

class SystemMenuCommands : public ::testing::TestWithParam<MenuRow> {};

TEST_P(SystemMenuCommands, FollowTheTemplateStyle) {
    std::vector<UINT> commands;
    for (const SystemMenuItem& item : AfxSystemMenuItems(GetParam().style))
        commands.push_back(item.command);
    EXPECT_EQ(commands, GetParam().commands);
}

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | DS_MODALFRAME;

INSTANTIATE_TEST_SUITE_P(
    , SystemMenuCommands,
    ::testing::Values(MenuRow{"NoSystemMenu", kDialog, {}},
                      MenuRow{"MoveAndClose", kDialog | WS_SYSMENU, {SC_MOVE, SC_CLOSE}},
                      MenuRow{"MinimizeBoxAddsMinimize",
                              kDialog | WS_SYSMENU | WS_MINIMIZEBOX,
                              {SC_MOVE, SC_MINIMIZE, SC_CLOSE}},
                      MenuRow{"MaximizeBoxAddsNothing",
                              kDialog | WS_SYSMENU | WS_MAXIMIZEBOX,
                              {SC_MOVE, SC_CLOSE}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemMenuItems, TextsCarryTheirMnemonics) {
    const auto items = AfxSystemMenuItems(kDialog | WS_SYSMENU | WS_MINIMIZEBOX);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_STREQ(items[0].text, "&Move");
    EXPECT_STREQ(items[1].text, "Mi&nimize");
    EXPECT_STREQ(items[2].text, "&Close\tAlt+F4");
}

// Moving the About box with the keyboard: Alt+Space opens the system menu, M picks Move, the
// arrows move the window and the last key ends the move.
struct MoveRow {
    const char* name;
    std::vector<Qt::Key> arrows;
    Qt::Key end;
    QPoint expectedOffset;
};

void PrintTo(const MoveRow& row, std::ostream* os) {
    *os << row.name;
}

class KeyboardMove : public ::testing::TestWithParam<MoveRow> {};

TEST_P(KeyboardMove, EndsWithoutEndingTheDialog) {
    const MoveRow& row = GetParam();
    CDialog about(IDD_ABOUTBOX);
    QPoint start;
    QPoint end;
    bool stillOpen = false;
    RunModal(about, [&](CDialog& dlg) {
        QWidget* window = Window(dlg);
        start = window->pos();
        // The menu runs a loop of its own; the letter reaches it once it is open.
        QTimer::singleShot(0, window, [window] {
            auto* menu = window->findChild<QMenu*>(QStringLiteral("systemMenu"));
            if (!menu)
                return;
            QTest::keyClick(menu, Qt::Key_M);
            if (menu->isVisible()) {
                ADD_FAILURE() << "the system menu has no item for M";
                menu->close();
            }
        });
        Press(dlg, Qt::Key_Space, Qt::AltModifier);
        for (Qt::Key arrow : row.arrows)
            Press(dlg, arrow);
        Press(dlg, row.end);
        end = window->pos();
        stillOpen = dlg.ContinueModal();
        // The move is over: the keys are the dialog's again.
        Press(dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.ContinueModal()) << "Esc after the move should cancel the dialog";
    });
    EXPECT_EQ(end - start, row.expectedOffset);
    EXPECT_TRUE(stillOpen) << "the key that ends the move must not reach the dialog";
}

INSTANTIATE_TEST_SUITE_P(
    , KeyboardMove,
    ::testing::Values(
        MoveRow{"EnterLeavesItWhereItWasMoved",
                {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down},
                Qt::Key_Return,
                QPoint(24, 8)},
        MoveRow{"EscTakesItBack", {Qt::Key_Left, Qt::Key_Up}, Qt::Key_Escape, QPoint(0, 0)},
        MoveRow{"OtherKeysDoNothingMeanwhile",
                {Qt::Key_Left, Qt::Key_Tab, Qt::Key_A, Qt::Key_Left},
                Qt::Key_Enter,
                QPoint(-16, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
