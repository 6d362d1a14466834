// The driver dialog's behaviour around the form on the real widgets: the ways it ends, the
// system menu and the About box, the icon, the browse buttons, help.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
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
#include "ui/IconPosition.h"
#include "ui/PatchDriverDlg.h"

using namespace testing_support;

namespace {
QByteArray ReadAll(const QString& strPath) {
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        ASSERT_TRUE(m_dir.isValid());
        m_strIni = m_dir.path() + "/driver.ini";
        m_strPatch = m_dir.path() + "/patch.bin";
        AfxSetMessageBoxHook(
            [this](const MessageBoxRecord& r) { m_boxes.push_back(r.caption + ": " + r.text); });
    }
    void TearDown() override {
        AfxSetMessageBoxHook(nullptr);
        AfxSetFileDialogHook(nullptr);
        AfxSetHelpViewerHook(nullptr);
    }

    void WritePatch() {
        QFile file(m_strPatch);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("patch");
    }

    INT_PTR Run(const std::function<void(CPatchDriverDlg&)>& act) {
        // As the application makes it: the dialog is the main window, which owns the boxes and
        // dialogs opened without a parent.
        CPatchDriverDlg dlg;
        dlg.m_szIniFile = CString(m_strIni.toStdString());
        theApp.m_pMainWnd = &dlg;
        const INT_PTR nResult = RunModal(dlg, [&](CDialog&) { act(dlg); });
        theApp.m_pMainWnd = nullptr;
        return nResult;
    }

    QTemporaryDir m_dir;
    QString m_strIni;
    QString m_strPatch;
    std::vector<std::string> m_boxes;
};
} // namespace

struct EndCase {
    const char* name;
    bool bAutoDelete;
    bool bPatchInField;
    std::function<void(CPatchDriverDlg&)> end;
    INT_PTR nResult;
    bool bSaved;
    bool bDeleted;
};

TEST_F(DialogTest, TheWaysToEnd) {
    auto close = [](CPatchDriverDlg& d) { QTest::mouseClick(Item(d, IDCANCEL), Qt::LeftButton); };
    auto esc = [](CPatchDriverDlg& d) { Press(d, Qt::Key_Escape); };
    auto closeBox = [](CPatchDriverDlg& d) { Window(d)->close(); };
    auto closeCommand = [](CPatchDriverDlg& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); };
    auto enterInField = [](CPatchDriverDlg& d) {
        Item(d, IDC_PRODUCT_NAME)->setFocus();
        QTest::keyClicks(Item(d, IDC_PRODUCT_NAME), "edited");
        Press(d, Qt::Key_Return);
    };
    auto enterOnCheck = [](CPatchDriverDlg& d) {
        Item(d, IDC_CHECK_VERSION)->setFocus();
        Press(d, Qt::Key_Return);
    };
    const EndCase cases[] = {
        {"Close, auto delete", true, true, close, IDCANCEL, true, true},
        {"Close, no auto delete", false, true, close, IDCANCEL, true, false},
        {"Close, auto delete, empty field", true, false, close, IDCANCEL, true, false},
        {"Esc", true, true, esc, IDCANCEL, true, true},
        {"title-bar close", true, true, closeBox, IDCANCEL, true, true},
        {"close command", true, true, closeCommand, IDCANCEL, true, true},
        {"Enter in Product Name", true, true, enterInField, IDOK, false, false},
        {"Enter on Check Version", true, true, enterOnCheck, kLeftOpen, false, false},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_strIni);
        WritePatch();
        m_boxes.clear();
        const INT_PTR nResult = Run([&](CPatchDriverDlg& d) {
            d.m_chkAutoDelete.SetCheck(c.bAutoDelete);
            if (c.bPatchInField)
                d.m_edtPatchFile.SetWindowText(m_strPatch.toUtf8().constData());
            c.end(d);
        });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(QFile::exists(m_strIni), c.bSaved);
        EXPECT_EQ(!QFile::exists(m_strPatch), c.bDeleted);
        if (c.bSaved) {
            EXPECT_TRUE(
                ReadAll(m_strIni).contains(c.bAutoDelete ? "AutoDelete=1" : "AutoDelete=0"));
        }
    }
    // Enter on Check Version ran the check and showed its result.
    EXPECT_EQ(m_boxes,
              std::vector<std::string>{"Version Check: Version is up to date (no patch required)"});
}

TEST_F(DialogTest, FirstStartShowsTheDefaultsAndTheCloseWritesEveryKey) {
    WritePatch();
    Run([&](CPatchDriverDlg& d) {
        EXPECT_EQ(d.m_chkAbortable.GetCheck(), BST_CHECKED);
        EXPECT_EQ(d.m_chkAutoDelete.GetCheck(), BST_CHECKED);
        EXPECT_EQ(d.m_chkSelectHelp.GetCheck(), BST_UNCHECKED);
        d.m_edtPatchFile.SetWindowText(m_strPatch.toUtf8().constData());
        QTest::mouseClick(Item(d, IDCANCEL), Qt::LeftButton);
    });
    const QByteArray ini = ReadAll(m_strIni);
    for (const char* key :
         {"ProductName=", "DisplayName=", "PatchFolder=", "CurrentVersion=", "DirectoryServer1=",
          "DirectoryServer2=", "DirectoryServer3=", "SelectDialogImage=", "ProxyDialogImage=",
          "DownloadDialogImage=", "VersionCheckAbortable=1", "AutoDelete=1", "ShowSelectHelp=0",
          "ShowProxyHelp=0", "ShowDownloadHelp=0"})
        EXPECT_TRUE(ini.contains(key)) << key;
    EXPECT_TRUE(ini.startsWith("[ApplicationInfo]"));
    EXPECT_FALSE(QFile::exists(m_strPatch));
}

TEST_F(DialogTest, StoredValuesFillTheFormAndThePatchFieldStartsEmpty) {
    QFile file(m_strIni);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[ApplicationInfo]\nCurrentVersion=1.0\nProductName=Demo\nDirectoryServer2=/srv/feed\n"
        "VersionCheckAbortable=\nShowProxyHelp=007\n");
    file.close();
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

TEST_F(DialogTest, AboutCommandsOpenTheAboutBoxOverTheDriver) {
    for (UINT nCommand : {0x0010u, 0x001Fu, 0x0020u}) {
        SCOPED_TRACE(nCommand);
        std::vector<UINT> shown;
        QWidget* pAboutOwner = nullptr;
        const INT_PTR nResult = Run([&](CPatchDriverDlg& d) {
            OnNextDialog([&](CDialog& about) {
                shown.push_back(about.GetTemplateID());
                pAboutOwner = Window(about)->parentWidget();
                Press(about, Qt::Key_Escape);
            });
            d.SendMessage(WM_SYSCOMMAND, nCommand, 0);
            AfxSetDialogShownHook(nullptr);
            EXPECT_EQ(pAboutOwner, shown.empty() ? nullptr : Window(d));
        });
        EXPECT_EQ(nResult, kLeftOpen); // the driver stays open either way
        EXPECT_EQ(shown,
                  nCommand == 0x0020u ? std::vector<UINT>{} : std::vector<UINT>{IDD_ABOUTBOX});
    }
}

TEST_F(DialogTest, TheWindowHasItsIconAndGivesItAsDragIcon) {
    Run([](CPatchDriverDlg& d) {
        const QIcon icon = Window(d)->windowIcon();
        EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
        EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
        EXPECT_NE(d.m_hIcon, nullptr);
        EXPECT_EQ(d.SendMessage(WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(d.m_hIcon));
    });
}

TEST(IconPosition, CentresAndNeverGoesNegativeForOnePixel) {
    struct Case {
        long client, icon, offset;
    };
    for (const Case& c : {Case{100, 32, 34}, Case{33, 32, 1}, Case{32, 32, 0}, Case{31, 32, 0},
                          Case{30, 32, 0}, Case{29, 32, -1}, Case{0, 32, -15}}) {
        EXPECT_EQ(CentredIconOffset(c.client, c.icon), c.offset) << c.client;
    }
}

TEST_F(DialogTest, BrowseFillsOnlyItsOwnFieldAndACancelKeepsTheText) {
    const QString strChosen = m_dir.path() + "/picture.bmp";
    QFile(strChosen).open(QIODevice::WriteOnly);
    struct Case {
        int nButton;
        CEdit CPatchDriverDlg::*pField;
    };
    const Case cases[] = {
        {IDC_BROWSE_SELECT_IMAGE, &CPatchDriverDlg::m_edtSelectImage},
        {IDC_BROWSE_PROXY_IMAGE, &CPatchDriverDlg::m_edtProxyImage},
        {IDC_BROWSE_DOWNLOAD_IMAGE, &CPatchDriverDlg::m_edtDownloadImage},
    };
    const std::string strLong(300, 'L');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nButton);
        Run([&](CPatchDriverDlg& d) {
            CEdit* fields[] = {&d.m_edtSelectImage, &d.m_edtProxyImage, &d.m_edtDownloadImage};
            for (CEdit* p : fields)
                p->SetWindowText("before");
            std::vector<FileDialogRecord> records;
            AfxSetFileDialogHook([&](const FileDialogRecord& r, std::string& chosen) {
                records.push_back(r);
                chosen = strChosen.toStdString();
                return true;
            });
            QTest::mouseClick(Item(d, c.nButton), Qt::LeftButton);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].owner, d.m_hWnd);
            EXPECT_TRUE(records[0].bOpenMode);
            EXPECT_EQ(records[0].filters, std::vector<std::string>{"Bitmap Files (*.bmp)"});
            EXPECT_EQ(records[0].strSelectedFile, "before");
            for (CEdit* p : fields) {
                CString str;
                p->GetWindowText(str);
                EXPECT_EQ(str.str(), p == &(d.*c.pField) ? strChosen.toStdString() : "before");
            }

            // Cancel: the field keeps its text, also one longer than the seed buffer.
            (d.*c.pField).SetWindowText(strLong.c_str());
            AfxSetFileDialogHook([](const FileDialogRecord&, std::string&) { return false; });
            QTest::mouseClick(Item(d, c.nButton), Qt::LeftButton);
            CString str;
            (d.*c.pField).GetWindowText(str);
            EXPECT_EQ(str.str(), strLong);

            // An empty field seeds an empty file name.
            (d.*c.pField).SetWindowText("");
            records.clear();
            AfxSetFileDialogHook([&](const FileDialogRecord& r, std::string&) {
                records.push_back(r);
                return false;
            });
            QTest::mouseClick(Item(d, c.nButton), Qt::LeftButton);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].strSelectedFile, "");
            (d.*c.pField).GetWindowText(str);
            EXPECT_EQ(str.str(), "");
        });
    }
}

TEST_F(DialogTest, F1OpensTheDialogsHelpTopic) {
    std::vector<std::string> urls;
    AfxSetHelpViewerHook([&](const std::string& url) {
        urls.push_back(url);
        return true;
    });
    const std::string strHelp = AfxGetHelpFilePath();
    QFile::remove(QString::fromStdString(strHelp));
    Run([](CPatchDriverDlg& d) { Press(d, Qt::Key_F1); });
    EXPECT_TRUE(urls.empty());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].ends_with(": Failed to launch help.")) << m_boxes[0];

    QFile help(QString::fromStdString(strHelp));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    Run([](CPatchDriverDlg& d) { Press(d, Qt::Key_F1); });
    QFile::remove(QString::fromStdString(strHelp));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_TRUE(urls[0].ends_with("dialog_test.html#0x20066")) << urls[0];
}
