// The settings file and the form: how a 0/1 value is read, and the fifteen keys carried between
// the file and the controls, each key with a value no other key has, so that a key bound to its
// neighbour's control shows.
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "res/resource.h"
#include "settings/SettingValue.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TempFolder.h"
#include "ui/PatchDriverDlg.h"

using testing_support::Item;
using testing_support::RunModal;

namespace {

struct PositiveRow {
    const char* name;
    const char* value;
    bool bPositive;
};

void PrintTo(const PositiveRow& row, std::ostream* out) {
    *out << row.name;
}

const PositiveRow kPositiveRows[] = {
    {"One", "1", true},
    {"Two", "2", true},
    {"Ten", "10", true},
    {"LeadingPlus", "+1", true},
    {"LeadingZeros", "007", true},
    {"DigitsThenText", "1x", true},
    {"LeadingBlank", " 1", true},
    {"Zero", "0", false},
    {"MinusOne", "-1", false},
    {"TextThenDigits", "x1", false},
    {"Yes", "yes", false},
    {"True", "true", false},
    {"Empty", "", false},
};

class PositiveSetting : public testing::TestWithParam<PositiveRow> {};

TEST_P(PositiveSetting, IsAboveZeroAsADecimalNumber) {
    EXPECT_EQ(IsPositiveSetting(GetParam().value), GetParam().bPositive)
        << '"' << GetParam().value << '"';
}

INSTANTIATE_TEST_SUITE_P(Table, PositiveSetting, testing::ValuesIn(kPositiveRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The fifteen keys in the file's order and the control each belongs to, written out here rather
// than taken from the program's table. Every text is different from every other.
struct TextKey {
    const char* key;
    int nControl;
    const char* value;
};
const TextKey kTextKeys[] = {
    {"ProductName", IDC_PRODUCT_NAME, "NorvDemo"},
    {"DisplayName", IDC_DISPLAY_NAME, "Norv Demo Suite"},
    {"PatchFolder", IDC_PATCH_FOLDER, "/var/tmp/norv patches"},
    {"CurrentVersion", IDC_CURRENT_VERSION, "2.4.1"},
    {"DirectoryServer1", IDC_DIRECTORY_SERVER1, "http://one.example/feed/"},
    {"DirectoryServer2", IDC_DIRECTORY_SERVER2, "http://two.example/feed/"},
    {"DirectoryServer3", IDC_DIRECTORY_SERVER3, "/srv/feed-three"},
    {"SelectDialogImage", IDC_SELECT_IMAGE, "/img/select.bmp"},
    {"ProxyDialogImage", IDC_PROXY_IMAGE, "/img/proxy.bmp"},
    {"DownloadDialogImage", IDC_DOWNLOAD_IMAGE, "/img/download.bmp"},
};
struct FlagKey {
    const char* key;
    int nControl;
};
const FlagKey kFlagKeys[] = {
    {"VersionCheckAbortable", IDC_ABORTABLE_CHECK},
    {"AutoDelete", IDC_AUTO_DELETE},
    {"ShowSelectHelp", IDC_SELECT_HELP},
    {"ShowProxyHelp", IDC_PROXY_HELP},
    {"ShowDownloadHelp", IDC_DOWNLOAD_HELP},
};

// A check box holds only 0 or 1, so no single file tells five of them apart; over these three
// rows each box has a pattern of its own (read down a column), and any two crossed boxes
// differ in at least one row.
struct FlagRow {
    const char* name;
    bool states[5]; // in kFlagKeys' order
};

void PrintTo(const FlagRow& row, std::ostream* out) {
    *out << row.name;
}

const FlagRow kFlagRows[] = {
    {"AbortableSelectDownload", {true, false, true, false, true}},
    {"AutoDeleteSelect", {false, true, true, false, false}},
    {"ProxyDownload", {false, false, false, true, true}},
};

// The settings file as the program writes it for these values.
std::string FileFor(const FlagRow& row) {
    std::string file = "[ApplicationInfo]\n";
    for (const TextKey& k : kTextKeys)
        file += std::string(k.key) + "=" + k.value + "\n";
    for (size_t i = 0; i < std::size(kFlagKeys); ++i)
        file += std::string(kFlagKeys[i].key) + "=" + (row.states[i] ? "1" : "0") + "\n";
    return file;
}

QLineEdit* Edit(CDialog& dlg, int nID) {
    return qobject_cast<QLineEdit*>(Item(dlg, nID));
}
QCheckBox* Box(CDialog& dlg, int nID) {
    return qobject_cast<QCheckBox*>(Item(dlg, nID));
}

class SettingsRoundTrip : public testing::TestWithParam<FlagRow> {
protected:
    // Runs the driver on the settings file, works its controls while shown, then presses Close.
    void RunOnFile(const std::function<void(CDialog&)>& whileShown) {
        CPatchDriverDlg dlg;
        dlg.m_szIniFile = CString(m_strIni);
        RunModal(dlg, [&](CDialog& d) {
            whileShown(d);
            QTest::mouseClick(Item(d, IDCANCEL), Qt::LeftButton);
        });
    }

    TempFolder m_folder;
    const std::string m_strIni = m_folder / "driver.ini";
};

TEST_P(SettingsRoundTrip, EveryKeyReachesItsOwnControlAndComesBackUnchanged) {
    const std::string file = FileFor(GetParam());
    ASSERT_TRUE(WriteBytes(m_strIni, file));
    RunOnFile([&](CDialog& d) {
        for (const TextKey& k : kTextKeys) {
            ASSERT_NE(Edit(d, k.nControl), nullptr) << k.key;
            EXPECT_EQ(Edit(d, k.nControl)->text().toStdString(), k.value) << k.key;
        }
        for (size_t i = 0; i < std::size(kFlagKeys); ++i) {
            ASSERT_NE(Box(d, kFlagKeys[i].nControl), nullptr) << kFlagKeys[i].key;
            EXPECT_EQ(Box(d, kFlagKeys[i].nControl)->isChecked(), GetParam().states[i])
                << kFlagKeys[i].key;
        }
    });
    EXPECT_EQ(ReadBytes(m_strIni), file);
}

// The other direction on its own: a load that misplaced a value and a save that misplaced it
// back would cancel out in the round trip.
TEST_P(SettingsRoundTrip, EveryControlIsSavedUnderItsOwnKey) {
    RunOnFile([&](CDialog& d) {
        for (const TextKey& k : kTextKeys)
            Edit(d, k.nControl)->setText(QString::fromUtf8(k.value));
        for (size_t i = 0; i < std::size(kFlagKeys); ++i)
            Box(d, kFlagKeys[i].nControl)->setChecked(GetParam().states[i]);
    });
    EXPECT_EQ(ReadBytes(m_strIni), FileFor(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsRoundTrip, testing::ValuesIn(kFlagRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
