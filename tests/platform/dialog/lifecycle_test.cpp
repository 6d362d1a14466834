// The modal run of a dialog: created hidden, initialised, centred and shown, ended by EndDialog
// with its result or by a quit request with -1.
//
// A quit request is final for the whole process, as the window system's quit message is, so
// each Quit case runs only in a process of its own (see CMakeLists.txt): run among the others it
// would end every dialog after it.
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "platform/dialog.h"
#include "platform/seams.h"
#include "res/resource.h"
#include "tests/support/DialogDriver.h"

using testing_support::FocusedId;
using testing_support::Item;
using testing_support::kLeftOpen;
using testing_support::RunModal;
using testing_support::Window;

namespace {

// A dialog on the driver's template that notes what it saw while it initialised.
class ProbeDlg : public CDialog {
public:
    ProbeDlg() : CDialog(IDD_PATCHDRIVER_DIALOG) {}

    std::function<void(ProbeDlg&)> duringInit; // runs inside OnInitDialog
    BOOL bInitResult = TRUE;

    int nInits = 0;
    bool bWindowDuringInit = false;
    bool bControlsDuringInit = false;
    bool bVisibleDuringInit = true;
    int nOnOK = 0;
    int nOnCancel = 0;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ++nInits;
        bWindowDuringInit = m_hWnd != nullptr;
        bControlsDuringInit = GetDlgItem(m_hWnd, IDC_CURRENT_VERSION) != nullptr;
        bVisibleDuringInit = Window(*this) && Window(*this)->isVisible();
        if (duringInit)
            duringInit(*this);
        return bInitResult;
    }
    void OnOK() override {
        ++nOnOK;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++nOnCancel;
        CDialog::OnCancel();
    }
};

TEST(Lifecycle, HiddenWhileInitialisingThenShownCentredOnTheWorkArea) {
    ProbeDlg dlg;
    bool bShown = false;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        bShown = true;
        QWidget* pWindow = Window(dlg);
        EXPECT_TRUE(pWindow->isVisible());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint offset = pWindow->frameGeometry().center() - area.center();
        EXPECT_LE(std::abs(offset.x()), 1) << "window centre x " << offset.x() << " px off";
        EXPECT_LE(std::abs(offset.y()), 1) << "window centre y " << offset.y() << " px off";
    });
    EXPECT_TRUE(bShown);
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_EQ(dlg.nInits, 1);
    EXPECT_TRUE(dlg.bWindowDuringInit);
    EXPECT_TRUE(dlg.bControlsDuringInit);
    EXPECT_FALSE(dlg.bVisibleDuringInit);
    EXPECT_EQ(dlg.m_hWnd, nullptr); // the window went with the end of the run
}

struct FocusRow {
    const char* name;
    BOOL bInitResult;
    int nExpectedFocus;
};

void PrintTo(const FocusRow& row, std::ostream* out) {
    *out << row.name;
}

const FocusRow kFocusRows[] = {
    {"TrueGivesTheFirstTabStop", TRUE, IDC_CURRENT_VERSION},
    {"FalseKeepsWhereTheDialogPutIt", FALSE, IDC_PRODUCT_NAME},
};

class FirstFocus : public testing::TestWithParam<FocusRow> {};

TEST_P(FirstFocus, IsDecidedByTheInitialisation) {
    ProbeDlg dlg;
    dlg.bInitResult = GetParam().bInitResult;
    dlg.duringInit = [](ProbeDlg& d) { Item(d, IDC_PRODUCT_NAME)->setFocus(); };
    int nFocus = -3;
    RunModal(dlg, [&](CDialog&) { nFocus = FocusedId(); });
    EXPECT_EQ(nFocus, GetParam().nExpectedFocus);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstFocus, testing::ValuesIn(kFocusRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndRow {
    const char* name;
    int nResult;
    bool bDuringInit;
};

void PrintTo(const EndRow& row, std::ostream* out) {
    *out << row.name;
}

const EndRow kEndRows[] = {
    {"WhileShown", 7, false},
    {"ZeroWhileShown", 0, false},
    {"IdOkWhileShown", IDOK, false},
    {"DuringInitialisationNeverShown", 9, true},
};

class EndDialog : public testing::TestWithParam<EndRow> {};

TEST_P(EndDialog, GivesDoModalItsResult) {
    const EndRow& row = GetParam();
    ProbeDlg dlg;
    if (row.bDuringInit)
        dlg.duringInit = [&](ProbeDlg& d) { d.EndDialog(row.nResult); };
    bool bShown = false;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        bShown = true;
        EXPECT_TRUE(dlg.ContinueModal());
        dlg.EndDialog(row.nResult);
        EXPECT_FALSE(dlg.ContinueModal());
    });
    EXPECT_EQ(nResult, row.nResult);
    EXPECT_EQ(bShown, !row.bDuringInit);
    EXPECT_EQ(dlg.nOnOK + dlg.nOnCancel, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, EndDialog, testing::ValuesIn(kEndRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lifecycle, ADialogObjectCanRunAgain) {
    ProbeDlg dlg;
    EXPECT_EQ(RunModal(dlg, [&](CDialog&) { dlg.EndDialog(5); }), 5);
    EXPECT_EQ(RunModal(dlg, [&](CDialog&) { dlg.EndDialog(6); }), 6);
    EXPECT_EQ(dlg.nInits, 2);
}

// A field becomes a line edit only when its window is first shown, so a dialog that ends unseen
// never loads a font; what was written to it before is what it then holds, shown from its start.
TEST(Lifecycle, AFieldWrittenBeforeTheWindowIsShownHoldsItsTextOnceShown) {
    const std::string strLong(300, 'x');
    std::string strReadBack;
    size_t nLineEditsDuringInit = 99;
    ProbeDlg dlg;
    dlg.duringInit = [&](ProbeDlg& d) {
        const HWND hEdit = GetDlgItem(d.m_hWnd, IDC_PRODUCT_NAME);
        SetWindowTextA(hEdit, strLong.c_str());
        char szText[512];
        GetWindowTextA(hEdit, szText, int(sizeof szText));
        strReadBack = szText;
        nLineEditsDuringInit = size_t(Window(d)->findChildren<QLineEdit*>().size());
    };
    QString strShown;
    int nCursor = -1;
    RunModal(dlg, [&](CDialog&) {
        auto* pEdit = qobject_cast<QLineEdit*>(Item(dlg, IDC_PRODUCT_NAME));
        ASSERT_NE(pEdit, nullptr);
        strShown = pEdit->text();
        nCursor = pEdit->cursorPosition();
    });
    EXPECT_EQ(nLineEditsDuringInit, 0u);
    EXPECT_EQ(strReadBack, strLong);
    EXPECT_EQ(strShown.toStdString(), strLong);
    EXPECT_EQ(nCursor, 0);
}

// Runs the dialog with a hook of its own instead of RunModal's, which would end a dialog left
// open: here the quit request alone has to end the loop. A guard ends it if it does not.
struct QuitRun {
    INT_PTR nResult = 0;
    bool bShown = false;
    bool bGuardFired = false;
};
QuitRun RunUntilQuit(ProbeDlg& dlg, std::function<void()> whileShown) {
    QuitRun run;
    AfxSetDialogShownHook([&](CDialog&) {
        run.bShown = true;
        if (whileShown)
            whileShown();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        run.bGuardFired = true;
        dlg.EndDialog(int(kLeftOpen));
    });
    guard.start(10000);
    run.nResult = dlg.DoModal();
    AfxSetDialogShownHook(nullptr);
    return run;
}

// Whether this process runs a single Quit case and nothing else.
bool RunsAlone() {
    const std::string filter = GTEST_FLAG_GET(filter);
    return filter.starts_with("Quit.") && filter.find_first_of(":*?") == std::string::npos &&
           !AfxIsQuitPosted();
}

TEST(Quit, PostedDuringInitialisationEndsTheRunBeforeTheWindowIsShown) {
    if (!RunsAlone())
        GTEST_SKIP() << "runs only alone, with GTEST_FILTER=Quit.<case>";
    ProbeDlg dlg;
    dlg.duringInit = [](ProbeDlg&) { PostQuitMessage(0); };
    const QuitRun run = RunUntilQuit(dlg, nullptr);
    EXPECT_EQ(run.nResult, -1);
    EXPECT_FALSE(run.bShown);
    EXPECT_FALSE(run.bGuardFired);
    EXPECT_EQ(dlg.nOnOK, 0);
    EXPECT_EQ(dlg.nOnCancel, 0);
    EXPECT_TRUE(AfxIsQuitPosted());
    EXPECT_EQ(AfxGetQuitCode(), 0);
}

TEST(Quit, PostedWhileShownEndsTheRunWithMinusOne) {
    if (!RunsAlone())
        GTEST_SKIP() << "runs only alone, with GTEST_FILTER=Quit.<case>";
    ProbeDlg dlg;
    const QuitRun run = RunUntilQuit(dlg, [] { PostQuitMessage(3); });
    EXPECT_EQ(run.nResult, -1);
    EXPECT_TRUE(run.bShown);
    EXPECT_FALSE(run.bGuardFired);
    EXPECT_EQ(dlg.nOnOK, 0);
    EXPECT_EQ(dlg.nOnCancel, 0);
    EXPECT_EQ(AfxGetQuitCode(), 3);
    // And the request stays: a dialog started after it does not run at all.
    ProbeDlg later;
    EXPECT_EQ(later.DoModal(), -1);
    EXPECT_EQ(later.nInits, 0);
}

} // namespace
