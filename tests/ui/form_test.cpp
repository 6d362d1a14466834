// The driver form as the user gets it: the 41 items created from template 102, checked on the
// real widgets against a table written out here, the window around them, the fit of every text
// with the font actually used, and the binding of the 27 wrappers.
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "res/resource.h"
#include "tests/shared/FormTable.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/RecordingDlg.h"
#include "ui/PatchDriverDlg.h"

using testing_support::Item;
using testing_support::kLeftOpen;
using testing_support::RunModal;
using testing_support::Window;
using namespace form_table;

namespace {

const char* WidgetClassOf(Kind kind) {
    switch (kind) {
    case Kind::Label:
        return "QLabel";
    case Kind::Edit:
    case Kind::ReadOnlyEdit:
        return "QLineEdit";
    case Kind::PushButton:
        return "QPushButton";
    case Kind::CheckBox:
        return "QCheckBox";
    case Kind::HLine:
    case Kind::VLine:
        return "QFrame";
    }
    return "";
}

bool IsTabStop(Kind kind) {
    return kind == Kind::Edit || kind == Kind::ReadOnlyEdit || kind == Kind::PushButton ||
           kind == Kind::CheckBox;
}

// Dialog units to pixels with the base units of DejaVu Sans at 8 points (7 x 13), rounding
// half up as the window system does.
constexpr int kBaseX = 7;
constexpr int kBaseY = 13;
int PixelsX(int du) {
    return (du * kBaseX + 2) / 4;
}
int PixelsY(int du) {
    return (du * kBaseY + 4) / 8;
}
QRect PixelRect(const ExpectedItem& e) {
    return QRect(PixelsX(e.x), PixelsY(e.y), PixelsX(e.cx), PixelsY(e.cy));
}

// What the user reads: a single '&' marks the mnemonic and is not shown, "&&" shows one '&'.
QString ShownText(const char* pszText) {
    QString shown;
    for (const char* p = pszText; *p; ++p) {
        if (*p == '&' && p[1] == '&')
            ++p;
        else if (*p == '&')
            continue;
        shown += QLatin1Char(*p);
    }
    return shown;
}

// A row's name: its place and what it shows, e.g. Item01_CurrentVersion or Item02_Edit1001.
std::string RowName(size_t i) {
    const char* kinds[] = {"Label",    "Edit",  "ReadOnlyEdit", "PushButton",
                           "CheckBox", "HLine", "VLine"};
    std::string name = (i < 9 ? "Item0" : "Item") + std::to_string(i + 1) + "_";
    std::string words;
    for (const char* p = kForm[i].text; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            words += *p;
    if (words.empty())
        words = kinds[int(kForm[i].kind)] + (kForm[i].id == -1 ? "" : std::to_string(kForm[i].id));
    return name + words;
}

// The rows of the table, by their place.
std::vector<size_t> FormRows() {
    std::vector<size_t> rows;
    for (size_t i = 0; i < std::size(kForm); ++i)
        rows.push_back(i);
    return rows;
}

// The rows whose text is shown.
std::vector<size_t> RowsWithText() {
    std::vector<size_t> rows;
    for (size_t i = 0; i < std::size(kForm); ++i)
        if (!ShownText(kForm[i].text).isEmpty())
            rows.push_back(i);
    return rows;
}

std::string NameOf(const testing::TestParamInfo<size_t>& info) {
    return RowName(info.param);
}

// The pixel sizes below hold for DejaVu Sans, the face the template's font resolves to here
// (fonts-dejavu-core). Without it every geometry row would fail for that one reason, so the
// run stops before the tests with one failure that names it.
class DejaVuSansPresent : public testing::Environment {
public:
    void SetUp() override {
        FormDlg dlg;
        QString strFamily;
        RunModal(dlg, [&](CDialog&) { strFamily = QFontInfo(Window(dlg)->font()).family(); });
        ASSERT_EQ(strFamily.toStdString(), "DejaVu Sans")
            << "the form's font resolves to another face; this suite's pixel sizes are those of "
               "DejaVu Sans (Debian package fonts-dejavu-core), so no test was run";
    }
};
testing::Environment* const kFontCheck = testing::AddGlobalTestEnvironment(new DejaVuSansPresent);

// The dialog's items in creation order, which is template order.
std::vector<QWidget*> ItemsOf(QWidget* pWindow) {
    std::vector<QWidget*> items;
    for (QWidget* pChild : pWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (pChild->property("afxControlId").isValid())
            items.push_back(pChild);
    return items;
}

TEST(DriverTemplate, HoldsFortyOneItems) {
    const DLGTEMPLATE* pTemplate = AfxFindDialogTemplate(IDD_PATCHDRIVER_DIALOG);
    ASSERT_NE(pTemplate, nullptr);
    EXPECT_EQ(pTemplate->items.size(), std::size(kForm));
}

class TemplateItem : public testing::TestWithParam<size_t> {};

TEST_P(TemplateItem, HasItsPlaceInOrderAndItsStyle) {
    const DLGTEMPLATE* pTemplate = AfxFindDialogTemplate(IDD_PATCHDRIVER_DIALOG);
    ASSERT_NE(pTemplate, nullptr);
    ASSERT_LT(GetParam(), pTemplate->items.size());
    const DLGITEMTEMPLATE& item = pTemplate->items[GetParam()];
    const ExpectedItem& e = kForm[GetParam()];
    EXPECT_EQ(item.id, e.id);
    EXPECT_STREQ(item.pszClass, ClassOf(e.kind));
    EXPECT_STREQ(item.pszText ? item.pszText : "", e.text);
    EXPECT_EQ(item.x, e.x);
    EXPECT_EQ(item.y, e.y);
    EXPECT_EQ(item.cx, e.cx);
    EXPECT_EQ(item.cy, e.cy);
    EXPECT_EQ(item.style, StyleOf(e.kind));
}

INSTANTIATE_TEST_SUITE_P(Table, TemplateItem, testing::ValuesIn(FormRows()), NameOf);

TEST(DriverTemplate, DescribesTheWindow) {
    const DLGTEMPLATE* pTemplate = AfxFindDialogTemplate(IDD_PATCHDRIVER_DIALOG);
    ASSERT_NE(pTemplate, nullptr);
    EXPECT_STREQ(pTemplate->pszCaption, "Patch Driver");
    EXPECT_EQ(pTemplate->style, 0x80C800C0u);
    EXPECT_EQ(pTemplate->exStyle, 0x00040000u);
    EXPECT_EQ(pTemplate->x, 0);
    EXPECT_EQ(pTemplate->y, 0);
    EXPECT_EQ(pTemplate->cx, 362);
    EXPECT_EQ(pTemplate->cy, 290);
    EXPECT_STREQ(pTemplate->pszFont, "MS Sans Serif");
    EXPECT_EQ(pTemplate->nPointSize, 8);
}

TEST(DriverForm, CreatesFortyOneItems) {
    FormDlg dlg;
    RunModal(dlg, [&](CDialog&) { EXPECT_EQ(ItemsOf(Window(dlg)).size(), std::size(kForm)); });
}

class FormItem : public testing::TestWithParam<size_t> {};

TEST_P(FormItem, RealWidgetMatchesTheTable) {
    FormDlg dlg; // the controls as the template creates them
    RunModal(dlg, [&](CDialog&) {
        const std::vector<QWidget*> items = ItemsOf(Window(dlg));
        ASSERT_LT(GetParam(), items.size());
        const ExpectedItem& e = kForm[GetParam()];
        QWidget* pWidget = items[GetParam()];
        EXPECT_EQ(pWidget->property("afxControlId").toInt(), e.id);
        EXPECT_STREQ(pWidget->metaObject()->className(), WidgetClassOf(e.kind));
        EXPECT_EQ(pWidget->geometry(), PixelRect(e));
        EXPECT_TRUE(pWidget->isVisible());
        EXPECT_TRUE(pWidget->isEnabled());
        EXPECT_EQ(pWidget->focusPolicy() == Qt::StrongFocus, IsTabStop(e.kind));
        if (e.id != -1) {
            EXPECT_EQ(Item(dlg, e.id), pWidget);
        }

        if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget)) {
            EXPECT_EQ(pEdit->isReadOnly(), e.kind == Kind::ReadOnlyEdit);
            EXPECT_TRUE(pEdit->hasFrame());
            EXPECT_TRUE(pEdit->text().isEmpty());
        } else if (auto* pButton = qobject_cast<QPushButton*>(pWidget)) {
            EXPECT_EQ(pButton->text(), QString::fromUtf8(e.text));
            // Enter's meaning is the dialog's business: no button may catch it.
            EXPECT_FALSE(pButton->isDefault());
            EXPECT_FALSE(pButton->autoDefault());
        } else if (auto* pCheck = qobject_cast<QCheckBox*>(pWidget)) {
            EXPECT_EQ(pCheck->text(), QString::fromUtf8(e.text));
            EXPECT_FALSE(pCheck->isChecked());
        } else if (auto* pLabel = qobject_cast<QLabel*>(pWidget)) {
            EXPECT_EQ(pLabel->text(), QString::fromUtf8(e.text));
        } else if (auto* pFrame = qobject_cast<QFrame*>(pWidget)) {
            EXPECT_EQ(pFrame->frameShape(), e.kind == Kind::VLine ? QFrame::VLine : QFrame::HLine);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Table, FormItem, testing::ValuesIn(FormRows()), NameOf);

TEST(DriverForm, LabelMnemonicIsShownAndLeadsToTheReadOnlyField) {
    CPatchDriverDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        const std::vector<QWidget*> items = ItemsOf(Window(dlg));
        ASSERT_EQ(items.size(), std::size(kForm));
        // Item 34, "&Downloaded Patch File:": without a buddy Qt would print the '&'.
        auto* pLabel = qobject_cast<QLabel*>(items[33]);
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->buddy(), Item(dlg, IDC_PATCH_FILE));
        for (size_t i = 0; i < items.size(); ++i) {
            if (auto* pOther = qobject_cast<QLabel*>(items[i]); pOther && i != 33) {
                EXPECT_EQ(pOther->buddy(), nullptr) << RowName(i);
            }
        }
    });
}

TEST(DriverForm, WindowHasItsCaptionSizeFontAndFrame) {
    CPatchDriverDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        QWidget* pWindow = Window(dlg);
        ASSERT_NE(pWindow, nullptr);
        EXPECT_EQ(pWindow->windowTitle(), QStringLiteral("Patch Driver"));
        EXPECT_TRUE(pWindow->isWindow());
        EXPECT_EQ(pWindow->parentWidget(), nullptr);

        const QFont font = pWindow->font();
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
        const QFontMetrics metrics(font);
        const int nLetters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        EXPECT_EQ((nLetters / 26 + 1) / 2, kBaseX);
        EXPECT_EQ(metrics.height(), kBaseY);

        EXPECT_EQ(pWindow->size(), QSize(634, 471));
        EXPECT_EQ(pWindow->minimumSize(), QSize(634, 471));
        EXPECT_EQ(pWindow->maximumSize(), QSize(634, 471));

        const Qt::WindowFlags flags = pWindow->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window); // its own taskbar entry
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
        EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
    });
}

// Whether a text, as the widget draws it, fits the rectangle the template gives it.
class FormText : public testing::TestWithParam<size_t> {};

TEST_P(FormText, FitsItsRectangle) {
    CPatchDriverDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        const std::vector<QWidget*> items = ItemsOf(Window(dlg));
        ASSERT_LT(GetParam(), items.size());
        const ExpectedItem& e = kForm[GetParam()];
        QWidget* pWidget = items[GetParam()];
        const QFontMetrics metrics(pWidget->font());
        const QString shown = ShownText(e.text);
        const QSize textSize(metrics.horizontalAdvance(shown), metrics.height());
        QStyle* pStyle = pWidget->style();
        QSize needed;
        if (e.kind == Kind::Label) {
            needed = textSize;
        } else if (e.kind == Kind::CheckBox) {
            const int nIndicator = pStyle->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, pWidget);
            const int nSpacing =
                pStyle->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, pWidget);
            const int nIndicatorHeight =
                pStyle->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, pWidget);
            needed = QSize(nIndicator + nSpacing + textSize.width(),
                           std::max(nIndicatorHeight, textSize.height()));
        } else {
            // A push button needs its frame and margins around the text.
            const int nMargin = pStyle->pixelMetric(QStyle::PM_ButtonMargin, nullptr, pWidget);
            const int nFrame = pStyle->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pWidget);
            needed = QSize(textSize.width() + nMargin + 2 * nFrame, textSize.height() + 2 * nFrame);
        }
        EXPECT_LE(needed.width(), pWidget->width())
            << "text width " << textSize.width() << " px in " << pWidget->width() << " px";
        EXPECT_LE(needed.height(), pWidget->height());
    });
}

INSTANTIATE_TEST_SUITE_P(Table, FormText, testing::ValuesIn(RowsWithText()), NameOf);

struct WrapperRow {
    const char* name;
    int id;
    enum { Button, Edit, Static } type;
    CWnd& (*get)(CPatchDriverDlg&);
};

#define WRAPPER(member, id, type)                                                                  \
    WrapperRow {                                                                                   \
#member, id, WrapperRow::type, [](CPatchDriverDlg & d) -> CWnd& { return d.member; }       \
    }

// The wrappers in declaration order, which is also the order the exchange binds them in.
const WrapperRow kWrappers[] = {
    WRAPPER(m_chkProxyHelp, 1028, Button),      WRAPPER(m_edtProxyImage, 1024, Edit),
    WRAPPER(m_chkSelectHelp, 1022, Button),     WRAPPER(m_chkDownloadHelp, 1023, Button),
    WRAPPER(m_chkAutoDelete, 1021, Button),     WRAPPER(m_edtPatchFile, 1019, Edit),
    WRAPPER(m_edtPatchFolder, 1020, Edit),      WRAPPER(m_btnDeletePatch, 3, Button),
    WRAPPER(m_chkAbortable, 1018, Button),      WRAPPER(m_btnRunPatch, 1004, Button),
    WRAPPER(m_lblSelectImage, 1016, Static),    WRAPPER(m_lblDownloadImage, 1017, Static),
    WRAPPER(m_lblProductName, 1013, Static),    WRAPPER(m_btnSelectAndDownload, 1002, Button),
    WRAPPER(m_lblDisplayName, 1014, Static),    WRAPPER(m_lblDirectoryServers, 1015, Static),
    WRAPPER(m_lblCurrentVersion, 1012, Static), WRAPPER(m_btnCheckVersion, 1000, Button),
    WRAPPER(m_btnAutomatic, 1003, Button),      WRAPPER(m_edtDownloadImage, 1011, Edit),
    WRAPPER(m_edtSelectImage, 1010, Edit),      WRAPPER(m_edtDirectoryServer3, 1009, Edit),
    WRAPPER(m_edtDirectoryServer2, 1008, Edit), WRAPPER(m_edtDirectoryServer1, 1007, Edit),
    WRAPPER(m_edtProductName, 1005, Edit),      WRAPPER(m_edtDisplayName, 1006, Edit),
    WRAPPER(m_edtCurrentVersion, 1001, Edit),
};
#undef WRAPPER

bool HasType(CWnd& wnd, int type) {
    switch (type) {
    case WrapperRow::Button:
        return dynamic_cast<CButton*>(&wnd) != nullptr;
    case WrapperRow::Edit:
        return dynamic_cast<CEdit*>(&wnd) != nullptr;
    default:
        return dynamic_cast<CStatic*>(&wnd) != nullptr;
    }
}

class Wrapper : public testing::TestWithParam<size_t> {
protected:
    const WrapperRow& Row() const { return kWrappers[GetParam()]; }
};

TEST_P(Wrapper, IsDeclaredInOrderBetweenThePathAndTheIcon) {
    CPatchDriverDlg dlg;
    CWnd& wrapper = Row().get(dlg);
    EXPECT_TRUE(HasType(wrapper, Row().type));
    EXPECT_EQ(wrapper.m_hWnd, nullptr); // unattached before any window exists
    const char* pThis = reinterpret_cast<const char*>(&wrapper);
    const char* pPrevious =
        GetParam() == 0 ? reinterpret_cast<const char*>(&dlg.m_szIniFile)
                        : reinterpret_cast<const char*>(&kWrappers[GetParam() - 1].get(dlg));
    EXPECT_LT(pPrevious, pThis);
    if (GetParam() + 1 == std::size(kWrappers)) {
        EXPECT_LT(pThis, reinterpret_cast<const char*>(&dlg.m_hIcon));
    }
}

TEST_P(Wrapper, IsBoundAfterInitialisationAndLetGoAtTheEnd) {
    CPatchDriverDlg dlg;
    CWnd& wrapper = Row().get(dlg);
    const INT_PTR nResult = RunModal(dlg, [&](CDialog&) {
        ASSERT_NE(wrapper.m_hWnd, nullptr);
        EXPECT_EQ(wrapper.m_hWnd, GetDlgItem(dlg.m_hWnd, Row().id));
        EXPECT_EQ(CWnd::FromHandlePermanent(wrapper.m_hWnd), &wrapper);

        // Every later exchange finds it bound and leaves it as it is.
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(wrapper.m_hWnd, GetDlgItem(dlg.m_hWnd, Row().id));
        EXPECT_EQ(CWnd::FromHandlePermanent(wrapper.m_hWnd), &wrapper);
    });
    EXPECT_EQ(nResult, kLeftOpen);
    EXPECT_EQ(wrapper.m_hWnd, nullptr);
}

std::vector<size_t> WrapperRows() {
    std::vector<size_t> rows;
    for (size_t i = 0; i < std::size(kWrappers); ++i)
        rows.push_back(i);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, Wrapper, testing::ValuesIn(WrapperRows()),
                         [](const auto& info) { return std::string(kWrappers[info.param].name); });

TEST(DriverWrappers, AreBoundToControlsOfTheirOwn) {
    CPatchDriverDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        std::set<HWND> bound;
        for (const WrapperRow& row : kWrappers)
            bound.insert(row.get(dlg).m_hWnd);
        bound.erase(nullptr);
        EXPECT_EQ(bound.size(), std::size(kWrappers));
    });
}

TEST(DriverWrappers, FiveOperationsReachTheControls) {
    FormDlg dlg; // the controls as the template creates them
    RunModal(dlg, [&](CDialog&) {
        const std::string longText(5000, 'x');
        dlg.m_edtProductName.SetWindowText(longText.c_str());
        CString text;
        dlg.m_edtProductName.GetWindowText(text);
        EXPECT_EQ(text.str(), longText);
        EXPECT_EQ(qobject_cast<QLineEdit*>(Item(dlg, IDC_PRODUCT_NAME))->text().size(), 5000);

        dlg.m_edtPatchFile.SetWindowText("/tmp/patch.bin");
        dlg.m_edtPatchFile.GetWindowText(text);
        EXPECT_EQ(text.str(), "/tmp/patch.bin");

        auto* pBox = qobject_cast<QCheckBox*>(Item(dlg, IDC_AUTO_DELETE));
        EXPECT_EQ(dlg.m_chkAutoDelete.GetCheck(), BST_UNCHECKED);
        dlg.m_chkAutoDelete.SetCheck(BST_CHECKED);
        EXPECT_TRUE(pBox->isChecked());
        EXPECT_EQ(dlg.m_chkAutoDelete.GetCheck(), BST_CHECKED);
        pBox->setChecked(false);
        EXPECT_EQ(dlg.m_chkAutoDelete.GetCheck(), BST_UNCHECKED);

        EXPECT_EQ(dlg.GetSafeHwnd(), reinterpret_cast<HWND>(Window(dlg)));
    });
}

// A dialog on the same template that binds one control twice and asks for one it lacks.
class BindingDlg : public CDialog {
public:
    BindingDlg() : CDialog(IDD_PATCHDRIVER_DIALOG) {}
    CEdit known;
    CEdit unknown;
    CEdit second;
    BOOL bFirstExchange = TRUE;

protected:
    BOOL OnInitDialog() override {
        bFirstExchange = UpdateData(FALSE);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_CURRENT_VERSION, known);
        DDX_Control(pDX, 4711, unknown);
        DDX_Control(pDX, IDC_CURRENT_VERSION, second);
    }
};

TEST(DriverWrappers, BindingRefusesAnUnknownOrTakenControl) {
    BindingDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        EXPECT_FALSE(dlg.bFirstExchange);
        EXPECT_EQ(dlg.known.m_hWnd, GetDlgItem(dlg.m_hWnd, IDC_CURRENT_VERSION));
        EXPECT_EQ(dlg.unknown.m_hWnd, nullptr);
        EXPECT_EQ(dlg.second.m_hWnd, nullptr);
        EXPECT_EQ(CWnd::FromHandlePermanent(dlg.known.m_hWnd), &dlg.known);
        EXPECT_FALSE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.unknown.m_hWnd, nullptr);
    });
}

struct Identifier {
    const char* name;
    int value;
};
#define ID(name)                                                                                   \
    Identifier {                                                                                   \
#name, name                                                                                \
    }
const Identifier kControlIds[] = {
    ID(IDC_DELETE_PATCH),
    ID(IDC_CHECK_VERSION),
    ID(IDC_CURRENT_VERSION),
    ID(IDC_SELECT_AND_DOWNLOAD),
    ID(IDC_AUTOMATIC),
    ID(IDC_RUN_PATCH),
    ID(IDC_PRODUCT_NAME),
    ID(IDC_DISPLAY_NAME),
    ID(IDC_DIRECTORY_SERVER1),
    ID(IDC_DIRECTORY_SERVER2),
    ID(IDC_DIRECTORY_SERVER3),
    ID(IDC_SELECT_IMAGE),
    ID(IDC_DOWNLOAD_IMAGE),
    ID(IDC_LBL_CURRENT_VERSION),
    ID(IDC_LBL_PRODUCT_NAME),
    ID(IDC_LBL_DISPLAY_NAME),
    ID(IDC_LBL_DIRECTORY_SERVERS),
    ID(IDC_LBL_SELECT_IMAGE),
    ID(IDC_LBL_DOWNLOAD_IMAGE),
    ID(IDC_ABORTABLE_CHECK),
    ID(IDC_PATCH_FILE),
    ID(IDC_PATCH_FOLDER),
    ID(IDC_AUTO_DELETE),
    ID(IDC_SELECT_HELP),
    ID(IDC_DOWNLOAD_HELP),
    ID(IDC_PROXY_IMAGE),
    ID(IDC_BROWSE_SELECT_IMAGE),
    ID(IDC_BROWSE_PROXY_IMAGE),
    ID(IDC_BROWSE_DOWNLOAD_IMAGE),
    ID(IDC_PROXY_HELP),
};
#undef ID

TEST(Identifiers, EachControlHasItsOwnValueAndOneItem) {
    const DLGTEMPLATE* pTemplate = AfxFindDialogTemplate(IDD_PATCHDRIVER_DIALOG);
    ASSERT_NE(pTemplate, nullptr);
    std::map<int, const char*> seen = {{IDOK, "IDOK"}, {IDCANCEL, "IDCANCEL"}};
    for (const Identifier& id : kControlIds) {
        const auto [it, bNew] = seen.emplace(id.value, id.name);
        EXPECT_TRUE(bNew) << id.name << " shares " << id.value << " with " << it->second;
        int nItems = 0;
        for (const DLGITEMTEMPLATE& item : pTemplate->items)
            nItems += item.id == id.value;
        EXPECT_EQ(nItems, 1) << id.name;
    }
    // The other way round: no item carries a value the header does not name, and none is IDOK.
    for (const DLGITEMTEMPLATE& item : pTemplate->items) {
        if (item.id == IDC_STATIC)
            continue;
        EXPECT_NE(item.id, IDOK);
        EXPECT_TRUE(seen.count(item.id)) << item.id;
    }
    EXPECT_NE(IDD_ABOUTBOX, IDD_PATCHDRIVER_DIALOG);
}

} // namespace
