// The driver dialog's behaviour around the form on the real widgets: the ways it ends, the
// system menu and the About box, the icon, the browse buttons, help.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "app/PatchDriverApp.h"
#include "platform/filedialog.h"
#include "platform/help.h"
#include "platform/menu.h"
#include "platform/seams.h"
#include "res/resource.h"
#include "tests/fake/FakeNorvPatch.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TempFolder.h"
#include "ui/IconPosition.h"
#include "ui/PatchDriverDlg.h"

using namespace testing_support;

namespace {
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        AfxSetMessageBoxHook(
            [this](const MessageBoxRecord& r) { m_boxes.push_back(r.caption + ": " + r.text); });
    }
    void TearDown() override {
        AfxSetMessageBoxHook(nullptr);
        AfxSetFileDialogHook(nullptr);
        AfxSetHelpViewerHook(nullptr);
    }

    void WritePatch() { ASSERT_TRUE(WriteBytes(m_strPatch, "patch")); }

    INT_PTR Run(const std::function<void(CPatchDriverDlg&)>& act) {
        // As the application makes it: the dialog is the main window, which owns the boxes and
        // dialogs opened without a parent.
        CPatchDriverDlg dlg;
        dlg.m_szIniFile = CString(m_strIni);
        theApp.m_pMainWnd = &dlg;
        const INT_PTR nResult = RunModal(dlg, [&](CDialog&) { act(dlg); });
        theApp.m_pMainWnd = nullptr;
        return nResult;
    }

    TempFolder m_folder;
    const std::string m_strIni = m_folder / "driver.ini";
    const std::string m_strPatch = m_folder / "patch.bin";
    std::vector<std::string> m_boxes;
};

struct EndRow {
    const char* name;
    bool bAutoDelete;
    bool bPatchInField;
    std::function<void(CPatchDriverDlg&)> end;
    INT_PTR nResult;
    bool bSaved;
    bool bDeleted;
    bool bCheckRan; // Enter on Check Version runs the check, which shows its result
};

void PrintTo(const EndRow& row, std::ostream* out) {
    *out << row.name;
}

void ClickClose(CPatchDriverDlg& d) {
    QTest::mouseClick(Item(d, IDCANCEL), Qt::LeftButton);
}

const EndRow kEndRows[] = {
    {"CloseWithAutoDelete", true, true, ClickClose, IDCANCEL, true, true, false},
    {"CloseWithoutAutoDelete", false, true, ClickClose, IDCANCEL, true, false, false},
    {"CloseWithAutoDeleteAndAnEmptyField", true, false, ClickClose, IDCANCEL, true, false, false},
    {"Esc", true, true, [](CPatchDriverDlg& d) { Press(d, Qt::Key_Escape); }, IDCANCEL, true, true,
     false},
    {"TitleBarClose", true, true, [](CPatchDriverDlg& d) { Window(d)->close(); }, IDCANCEL, true,
     true, false},
    {"CloseCommand", true, true,
     [](CPatchDriverDlg& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL, true, true,
     false},
    {"EnterInProductName", true, true,
     [](CPatchDriverDlg& d) {
         Item(d, IDC_PRODUCT_NAME)->setFocus();
         QTest::keyClicks(Item(d, IDC_PRODUCT_NAME), "edited");
         Press(d, Qt::Key_Return);
     },
     IDOK, false, false, false},
    {"EnterOnCheckVersion", true, true,
     [](CPatchDriverDlg& d) {
         Item(d, IDC_CHECK_VERSION)->setFocus();
         Press(d, Qt::Key_Return);
     },
     kLeftOpen, false, false, true},
};

class DialogEnd : public DialogTest, public testing::WithParamInterface<EndRow> {};

TEST_P(DialogEnd, SavesAndDeletesOnlyOnTheCancelPath) {
    const EndRow& row = GetParam();
    WritePatch();
    const INT_PTR nResult = Run([&](CPatchDriverDlg& d) {
        d.m_chkAutoDelete.SetCheck(row.bAutoDelete);
        if (row.bPatchInField)
            d.m_edtPatchFile.SetWindowText(m_strPatch.c_str());
        row.end(d);
    });
    EXPECT_EQ(nResult, row.nResult);
    EXPECT_EQ(std::filesystem::exists(m_strIni), row.bSaved);
    EXPECT_EQ(!std::filesystem::exists(m_strPatch), row.bDeleted);
    if (row.bSaved) {
        EXPECT_NE(ReadBytes(m_strIni).value_or("").find(row.bAutoDelete ? "AutoDelete=1"
                                                                        : "AutoDelete=0"),
                  std::string::npos);
    }
    EXPECT_EQ(m_boxes,
              row.bCheckRan
                  ? std::vector<std::string>{"Version Check: Version is up to date (no patch "
                                             "required)"}
                  : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, DialogEnd, testing::ValuesIn(kEndRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, FirstStartShowsTheDefaultsAndTheCloseWritesEveryKey) {
    WritePatch();
    Run([&](CPatchDriverDlg& d) {
        EXPECT_EQ(d.m_chkAbortable.GetCheck(), BST_CHECKED);
        EXPECT_EQ(d.m_chkAutoDelete.GetCheck(), BST_CHECKED);
        EXPECT_EQ(d.m_chkSelectHelp.GetCheck(), BST_UNCHECKED);
        d.m_edtPatchFile.SetWindowText(m_strPatch.c_str());
        QTest::mouseClick(Item(d, IDCANCEL), Qt::LeftButton);
    });
    const std::string ini = ReadBytes(m_strIni).value_or("");
    for (const char* key :
         {"ProductName=", "DisplayName=", "PatchFolder=", "CurrentVersion=", "DirectoryServer1=",
          "DirectoryServer2=", "DirectoryServer3=", "SelectDialogImage=", "ProxyDialogImage=",
          "DownloadDialogImage=", "VersionCheckAbortable=1", "AutoDelete=1", "ShowSelectHelp=0",
          "ShowProxyHelp=0", "ShowDownloadHelp=0"})
        EXPECT_NE(ini.find(key), std::string::npos) << key;
    EXPECT_TRUE(ini.starts_with("[ApplicationInfo]"));
    EXPECT_FALSE(std::filesystem::exists(m_strPatch));
}

TEST_F(DialogTest, StoredValuesFillTheFormAndThePatchFieldStartsEmpty) {
    ASSERT_TRUE(WriteBytes(
        m_strIni,
        "[ApplicationInfo]\nCurrentVersion=1.0\nProductName=Demo\nDirectoryServer2=/srv/feed\n"
        "VersionCheckAbortable=\nShowProxyHelp=007\n"));
    Run([](CPatchDriverDlg& d) {
        CString str;
        d.m_edtProductName.GetWindowText(str);
        EXPECT_EQ(str.str(), "Demo");
        d.m_edtDirectoryServer2.GetWindowText(str);
        EXPECT_EQ(str.str(), "/srv/feed");
        d.m_edtPatchFile.GetWindowText(str);
        EXPECT_EQ(str.str(), "");
        EXPECT_EQ(d.m_chkAbortable.GetCheck(), BST_UNCHECKED); // present but empty
        EXPECT_EQ(d.m_chkAutoDelete.GetCheck(), BST_CHECKED);  // missing: its default
        EXPECT_EQ(d.m_chkProxyHelp.GetCheck(), BST_CHECKED);
        // The first field has the focus with its text selected, ready to be typed over.
        auto* pFirst = qobject_cast<QLineEdit*>(Item(d, IDC_CURRENT_VERSION));
        ASSERT_NE(pFirst, nullptr);
        EXPECT_TRUE(pFirst->hasFocus());
        EXPECT_EQ(pFirst->selectedText().toStdString(), "1.0");
    });
}

TEST_F(DialogTest, TheSystemMenuCarriesTheAboutCommand) {
    Run([](CPatchDriverDlg& d) {
        auto* pMenu = reinterpret_cast<QMenu*>(GetSystemMenu(d.m_hWnd, FALSE));
        ASSERT_NE(pMenu, nullptr);
        const QList<QAction*> actions = pMenu->actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->data().toUInt(), SC_MOVE);
        EXPECT_EQ(actions[1]->data().toUInt(), SC_CLOSE);
        EXPECT_TRUE(actions[2]->isSeparator());
        EXPECT_EQ(actions[3]->text().toStdString(), "&About NorvPatchDriver...");
        EXPECT_EQ(actions[3]->data().toUInt(), UINT(IDM_ABOUTBOX));
    });
}

// The About command is the value in the upper twelve bits; the lower four are the system's.
struct AboutRow {
    const char* name;
    UINT nCommand;
    bool bOpens;
};

void PrintTo(const AboutRow& row, std::ostream* out) {
    *out << row.name;
}

const AboutRow kAboutRows[] = {
    {"AboutCommand", 0x0010u, true},
    {"AboutWithTheLowBitsSet", 0x001Fu, true},
    {"TheNextCommandIsNotAbout", 0x0020u, false},
};

class AboutCommand : public DialogTest, public testing::WithParamInterface<AboutRow> {};

TEST_P(AboutCommand, OpensTheAboutBoxOverTheDriver) {
    std::vector<UINT> shown;
    QWidget* pAboutOwner = nullptr;
    const INT_PTR nResult = Run([&](CPatchDriverDlg& d) {
        OnNextDialog([&](CDialog& about) {
            shown.push_back(about.GetTemplateID());
            pAboutOwner = Window(about)->parentWidget();
            Press(about, Qt::Key_Escape);
        });
        d.SendMessage(WM_SYSCOMMAND, GetParam().nCommand, 0);
        AfxSetDialogShownHook(nullptr);
        EXPECT_EQ(pAboutOwner, shown.empty() ? nullptr : Window(d));
    });
    EXPECT_EQ(nResult, kLeftOpen); // the driver stays open either way
    EXPECT_EQ(shown, GetParam().bOpens ? std::vector<UINT>{IDD_ABOUTBOX} : std::vector<UINT>{});
}

INSTANTIATE_TEST_SUITE_P(Table, AboutCommand, testing::ValuesIn(kAboutRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, TheWindowHasItsIconAndGivesItAsDragIcon) {
    Run([](CPatchDriverDlg& d) {
        const QIcon icon = Window(d)->windowIcon();
        EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
        EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
        EXPECT_NE(d.m_hIcon, nullptr);
        EXPECT_EQ(d.SendMessage(WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(d.m_hIcon));
    });
}

struct IconRow {
    const char* name;
    long client, icon, offset;
};

void PrintTo(const IconRow& row, std::ostream* out) {
    *out << row.name;
}

const IconRow kIconRows[] = {
    {"Wide", 100, 32, 34},           {"OnePixelWider", 33, 32, 1}, {"AsWide", 32, 32, 0},
    {"OnePixelNarrower", 31, 32, 0}, {"TwoNarrower", 30, 32, 0},   {"ThreeNarrower", 29, 32, -1},
    {"NoClientArea", 0, 32, -15},
};

class IconPosition : public testing::TestWithParam<IconRow> {};

TEST_P(IconPosition, CentresAndNeverGoesNegativeForOnePixel) {
    EXPECT_EQ(CentredIconOffset(GetParam().client, GetParam().icon), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Table, IconPosition, testing::ValuesIn(kIconRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Each image field starts with a text of its own, and each button's dialog chooses a file of
// its own: a button that seeds from, or fills, its neighbour's field shows.
struct BrowseRow {
    const char* name;
    int nButton;
    int nField;
};

void PrintTo(const BrowseRow& row, std::ostream* out) {
    *out << row.name;
}

const BrowseRow kBrowseRows[] = {
    {"SelectImage", IDC_BROWSE_SELECT_IMAGE, IDC_SELECT_IMAGE},
    {"ProxyImage", IDC_BROWSE_PROXY_IMAGE, IDC_PROXY_IMAGE},
    {"DownloadImage", IDC_BROWSE_DOWNLOAD_IMAGE, IDC_DOWNLOAD_IMAGE},
};
const struct {
    int nID;
    const char* seed;
} kImageFields[] = {
    {IDC_SELECT_IMAGE, "select-before.bmp"},
    {IDC_PROXY_IMAGE, "proxy-before.bmp"},
    {IDC_DOWNLOAD_IMAGE, "download-before.bmp"},
};

class Browse : public DialogTest, public testing::WithParamInterface<BrowseRow> {};

TEST_P(Browse, FillsOnlyItsOwnFieldAndACancelKeepsTheText) {
    const BrowseRow& row = GetParam();
    const std::string strChosen = m_folder / (std::string(row.name) + "-chosen.bmp");
    ASSERT_TRUE(WriteBytes(strChosen, ""));
    auto text = [](CDialog& d, int nID) {
        return qobject_cast<QLineEdit*>(Item(d, nID))->text().toStdString();
    };
    auto setText = [](CDialog& d, int nID, const std::string& str) {
        qobject_cast<QLineEdit*>(Item(d, nID))->setText(QString::fromStdString(str));
    };
    std::string strSeed;
    for (const auto& field : kImageFields)
        if (field.nID == row.nField)
            strSeed = field.seed;
    Run([&](CPatchDriverDlg& d) {
        for (const auto& field : kImageFields)
            setText(d, field.nID, field.seed);
        std::vector<FileDialogRecord> records;
        AfxSetFileDialogHook([&](const FileDialogRecord& r, std::string& chosen) {
            records.push_back(r);
            chosen = strChosen;
            return true;
        });
        QTest::mouseClick(Item(d, row.nButton), Qt::LeftButton);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].owner, d.m_hWnd);
        EXPECT_TRUE(records[0].openMode);
        EXPECT_EQ(records[0].filters, std::vector<std::string>{"Bitmap Files (*.bmp)"});
        EXPECT_EQ(records[0].selectedFile, strSeed);
        for (const auto& field : kImageFields)
            EXPECT_EQ(text(d, field.nID), field.nID == row.nField ? strChosen : field.seed)
                << field.seed;

        // Cancel: the field keeps its text, also one longer than the seed buffer.
        const std::string strLong(300, 'L');
        setText(d, row.nField, strLong);
        AfxSetFileDialogHook([](const FileDialogRecord&, std::string&) { return false; });
        QTest::mouseClick(Item(d, row.nButton), Qt::LeftButton);
        EXPECT_EQ(text(d, row.nField), strLong);

        // An empty field seeds an empty file name.
        setText(d, row.nField, "");
        records.clear();
        AfxSetFileDialogHook([&](const FileDialogRecord& r, std::string&) {
            records.push_back(r);
            return false;
        });
        QTest::mouseClick(Item(d, row.nButton), Qt::LeftButton);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].selectedFile, "");
        EXPECT_EQ(text(d, row.nField), "");
    });
}

INSTANTIATE_TEST_SUITE_P(Table, Browse, testing::ValuesIn(kBrowseRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, F1OpensTheDialogsHelpTopic) {
    std::vector<std::string> urls;
    AfxSetHelpViewerHook([&](const std::string& url) {
        urls.push_back(url);
        return true;
    });
    const std::string strHelp = AfxGetHelpFilePath();
    std::filesystem::remove(strHelp);
    Run([](CPatchDriverDlg& d) { Press(d, Qt::Key_F1); });
    EXPECT_TRUE(urls.empty());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].ends_with(": Failed to launch help.")) << m_boxes[0];

    ASSERT_TRUE(WriteBytes(strHelp, ""));
    Run([](CPatchDriverDlg& d) { Press(d, Qt::Key_F1); });
    std::filesystem::remove(strHelp);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_TRUE(urls[0].ends_with("dialog_test.html#0x20066")) << urls[0];
}

} // namespace
