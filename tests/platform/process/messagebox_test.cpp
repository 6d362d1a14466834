// MessageBoxA on Qt: what the box shows, how it is dismissed, that it blocks every window while
// open, and that the owner gets activation and focus back. The hook answers the boxes.
#include "platform/messagebox.h"
#include "platform/seams.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

HWND handle(QWidget* w) {
    return reinterpret_cast<HWND>(w);
}

QMessageBox* open_box() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// Clicks as a user would: through the window, where modality applies.
void click(QAbstractButton* button) {
    QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(button->window(), button->rect().center()));
}

void type(QWidget* window, const char* keys) {
    for (const char* k = keys; *k; ++k)
        QTest::keyClick(window->windowHandle(), *k);
}

struct LookRow {
    const char* name;
    const char* text;
    const char* caption;
    UINT type;
    const char* shown_text;
    const char* shown_caption;
    QMessageBox::Icon icon;
};

void PrintTo(const LookRow& row, std::ostream* os) {
    *os << row.name;
}

const LookRow kLooks[] = {
    {"PlainOk", "Patch Found", "Version Check", MB_OK, "Patch Found", "Version Check",
     QMessageBox::NoIcon},
    {"ErrorIcon", "The patch library is missing", "Patch Driver", MB_ICONERROR,
     "The patch library is missing", "Patch Driver", QMessageBox::Critical},
    {"MarkupIsText", "<b>1 < 2</b> &amp; <i>x</i>", "<u>Demo</u>", MB_OK,
     "<b>1 < 2</b> &amp; <i>x</i>", "<u>Demo</u>", QMessageBox::NoIcon},
    {"Utf8", "Gr\u00f6\u00dfe \u2713", "\u00dcberpr\u00fcfung", MB_OK, "Gr\u00f6\u00dfe \u2713",
     "\u00dcberpr\u00fcfung", QMessageBox::NoIcon},
    {"Empty", "", "", MB_OK, "", "", QMessageBox::NoIcon},
    {"Null", nullptr, nullptr, MB_OK, "", "Error", QMessageBox::NoIcon},
    {"CaptionLongerThanText", "Unknown", "Select or Download Failed", MB_OK, "Unknown",
     "Select or Download Failed", QMessageBox::NoIcon},
};

class MessageBoxLook : public testing::TestWithParam<LookRow> {
protected:
    void TearDown() override { AfxSetMessageBoxHook({}); }
};

TEST_P(MessageBoxLook, ShowsTextAndCaptionWithOkAlone) {
    const LookRow& row = GetParam();
    QWidget owner;
    owner.show();
    int calls = 0;
    AfxSetMessageBoxHook([&](const MessageBoxRecord& record) {
        ++calls;
        EXPECT_EQ(record.owner, handle(&owner));
        EXPECT_EQ(record.text, row.shown_text);
        EXPECT_EQ(record.caption, row.shown_caption);
        EXPECT_EQ(record.type, row.type);

        QMessageBox* box = open_box();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->parentWidget(), &owner);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(row.shown_caption));
        EXPECT_EQ(box->text(), QString::fromUtf8(row.shown_text));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), row.icon);
        EXPECT_EQ(box->iconPixmap().isNull(), row.icon == QMessageBox::NoIcon);
        int visible_buttons = 0;
        for (auto* b : box->findChildren<QAbstractButton*>())
            visible_buttons += b->isVisible() ? 1 : 0;
        EXPECT_EQ(visible_buttons, 1);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
        // Wide enough that a window manager can show the whole caption beside the title bar's
        // icon and buttons (about 100 pixels of them).
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->windowTitle()) + 100);
    });

    EXPECT_EQ(MessageBoxA(handle(&owner), row.text, row.caption, row.type), IDOK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(open_box(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, MessageBoxLook, testing::ValuesIn(kLooks),
                         [](const testing::TestParamInfo<LookRow>& info) {
                             return std::string(info.param.name);
                         });

struct DismissRow {
    const char* name;
    void (*dismiss)(QMessageBox*);
};

void PrintTo(const DismissRow& row, std::ostream* os) {
    *os << row.name;
}

const DismissRow kDismissals[] = {
    {"Return", [](QMessageBox* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Return); }},
    {"KeypadEnter",
     [](QMessageBox* box) {
         QTest::keyClick(box->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
     }},
    {"Escape", [](QMessageBox* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Escape); }},
    // What the title bar's close button does: the window system asks the window to close.
    {"CloseButton", [](QMessageBox* box) { box->windowHandle()->close(); }},
    {"OkButton", [](QMessageBox* box) { click(box->button(QMessageBox::Ok)); }},
};

class MessageBoxDismiss : public testing::TestWithParam<DismissRow> {
protected:
    void TearDown() override { AfxSetMessageBoxHook({}); }
};

TEST_P(MessageBoxDismiss, EachWayEndsTheBoxWithOk) {
    QWidget owner;
    owner.show();
    bool dismissed = false;
    AfxSetMessageBoxHook([&](const MessageBoxRecord&) {
        QPointer<QMessageBox> box = open_box();
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        GetParam().dismiss(box);
        dismissed = QTest::qWaitFor([&] { return !box || !box->isVisible(); });
    });

    EXPECT_EQ(MessageBoxA(handle(&owner), "Patch Downloaded", "Select and Download", MB_OK), IDOK);
    EXPECT_TRUE(dismissed) << "the box stayed open";
}

INSTANTIATE_TEST_SUITE_P(Table, MessageBoxDismiss, testing::ValuesIn(kDismissals),
                         [](const testing::TestParamInfo<DismissRow>& info) {
                             return std::string(info.param.name);
                         });

// A window with a button that counts its clicks and a field to type into.
struct Window {
    QWidget widget;
    QPushButton* button = new QPushButton("Press");
    QLineEdit* edit = new QLineEdit;
    int clicks = 0;

    Window() {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(button);
        layout->addWidget(edit);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        widget.show();
    }
};

struct OwnerRow {
    const char* name;
    bool owned;
};

void PrintTo(const OwnerRow& row, std::ostream* os) {
    *os << row.name;
}

const OwnerRow kOwners[] = {{"WithOwner", true}, {"WithoutOwner", false}};

class MessageBoxModal : public testing::TestWithParam<OwnerRow> {
protected:
    void TearDown() override { AfxSetMessageBoxHook({}); }
};

TEST_P(MessageBoxModal, NoWindowTakesInputWhileOpen) {
    Window owner, other;
    owner.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner.widget));
    // First show that these clicks and keys do reach the windows.
    click(owner.button);
    click(other.button);
    owner.edit->setFocus();
    type(&owner.widget, "ab");
    ASSERT_EQ(owner.clicks, 1);
    ASSERT_EQ(other.clicks, 1);
    ASSERT_EQ(owner.edit->text(), "ab");

    bool hooked = false;
    AfxSetMessageBoxHook([&](const MessageBoxRecord&) {
        hooked = true;
        ASSERT_NE(open_box(), nullptr);
        click(owner.button);
        click(other.button);
        type(&owner.widget, "cd");
    });
    MessageBoxA(GetParam().owned ? handle(&owner.widget) : nullptr, "Patch Found", "Version Check",
                MB_OK);

    EXPECT_TRUE(hooked);
    EXPECT_EQ(owner.clicks, 1);
    EXPECT_EQ(other.clicks, 1);
    EXPECT_EQ(owner.edit->text(), "ab");
}

INSTANTIATE_TEST_SUITE_P(Table, MessageBoxModal, testing::ValuesIn(kOwners),
                         [](const testing::TestParamInfo<OwnerRow>& info) {
                             return std::string(info.param.name);
                         });

// The program's case: a modal dialog whose handler opens a box, then goes on taking input.
struct FocusRow {
    const char* name;
    QWidget* (*owner)(QDialog* dialog, QLineEdit* first);
};

void PrintTo(const FocusRow& row, std::ostream* os) {
    *os << row.name;
}

const FocusRow kFocusOwners[] = {
    {"OwnerIsTheDialog", [](QDialog* dialog, QLineEdit*) -> QWidget* { return dialog; }},
    {"OwnerIsAControl", [](QDialog*, QLineEdit* first) -> QWidget* { return first; }},
    {"NoOwner", [](QDialog*, QLineEdit*) -> QWidget* { return nullptr; }},
};

class MessageBoxFocus : public testing::TestWithParam<FocusRow> {
protected:
    void TearDown() override { AfxSetMessageBoxHook({}); }
};

TEST_P(MessageBoxFocus, OwnerIsActiveAgainWithItsFocus) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);

    AfxSetMessageBoxHook([](const MessageBoxRecord&) {
        QMessageBox* box = open_box();
        if (box && QTest::qWaitForWindowActive(box))
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });

    bool ready = false, active = false, focused = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.activateWindow();
        ready = QTest::qWaitForWindowActive(&dialog);
        second->setFocus();
        ready = ready && QApplication::focusWidget() == second;
        if (ready) {
            const QWidget* owner = GetParam().owner(&dialog, first);
            MessageBoxA(handle(const_cast<QWidget*>(owner)), "Patch Found", "Version Check", MB_OK);
            active = QTest::qWaitForWindowActive(&dialog);
            focused = QTest::qWaitFor([&] { return QApplication::focusWidget() == second; });
        }
        dialog.done(QDialog::Accepted);
    });
    dialog.exec();

    ASSERT_TRUE(ready) << "the dialog never got active with its focus";
    EXPECT_TRUE(active) << "the dialog was left inactive";
    EXPECT_TRUE(focused) << "the focus did not come back to where it was";
}

INSTANTIATE_TEST_SUITE_P(Table, MessageBoxFocus, testing::ValuesIn(kFocusOwners),
                         [](const testing::TestParamInfo<FocusRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
