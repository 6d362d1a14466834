// The unattended run (the download switch): the automatic sequence runs while the window is
// still hidden, and the dialog ends unseen without saving or deleting anything.
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/PatchDriverApp.h"
#include "platform/seams.h"
#include "tests/fake/FakeNorvPatch.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"
#include "ui/PatchDriverDlg.h"

namespace {
const std::string kSettings = "; kept as it is\n[ApplicationInfo]\nProductName=Demo\n"
                              "AutoDelete=1\nVersionCheckAbortable=1\n\n[Other]\nx=1\n";
} // namespace

TEST(Unattended, TheProgramRunsTheSequenceAndEndsWithStatusZero) {
    TempFolder folder;
    const std::string strExe = folder / "PatchDriver";
    std::filesystem::copy_file(PATCHDRIVER_EXE, strExe);
    std::filesystem::copy_file(QCoreApplication::applicationDirPath().toStdString() +
                                   "/libNorvPatch.so",
                               folder / "libNorvPatch.so");
    const std::string strPatch = folder / "downloaded-patch";
    std::filesystem::copy_file(MARKER_PATCH, strPatch);
    ASSERT_TRUE(WriteBytes(folder / "PatchDriver.ini", kSettings));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FAKE_NORVPATCH_CHECK", "1");
    env.insert("FAKE_NORVPATCH_DOWNLOAD", "2");
    env.insert("FAKE_NORVPATCH_PATCH_FILE", QString::fromStdString(strPatch));
    env.insert("FAKE_NORVPATCH_LOG", QString::fromStdString(folder / "calls.log"));
    env.insert("MARKER_FILE", QString::fromStdString(folder / "marker"));
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(strExe), {"-DownLoad", "ignored.txt"});
    // A guard only: a program that showed its window or a box would wait for a user.
    ASSERT_TRUE(process.waitForFinished(testing_support::kChildProcessSeconds * 1000))
        << "the program did not end by itself within " << testing_support::kChildProcessSeconds
        << " s";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    EXPECT_EQ(ReadBytes(folder / "PatchDriver.ini"), kSettings); // not written
    EXPECT_TRUE(std::filesystem::exists(strPatch));              // not deleted
    const std::string calls = ReadBytes(folder / "calls.log").value_or("");
    EXPECT_NE(calls.find("NR_SetProductName(\"Demo\")"), std::string::npos) << calls;
    // Without the whole sequence nothing was started, and there is nothing to wait for.
    ASSERT_NE(calls.find("NR_CheckForPatch(true)\nNR_DownloadPatch()\nNR_GetPatchFile(260)"),
              std::string::npos)
        << calls;
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(folder / "marker"); }, 10000))
        << "the patch was not started";
}

// Last in this executable: a quit request stays posted for the rest of the process.
TEST(Unattended, TheDialogIsNeverShownAndNeitherPathRuns) {
    TempFolder folder;
    const std::string strIni = folder / "driver.ini";
    ASSERT_TRUE(WriteBytes(strIni, kSettings));
    const std::string strPatch = folder / "patch";
    ASSERT_TRUE(WriteBytes(strPatch, "x"));
    fake::Reset();
    fake::SetCheckResult(1);
    fake::SetDownloadResult(-5);
    fake::SetPatchFile(strPatch);
    std::vector<std::string> boxes;
    AfxSetMessageBoxHook([&](const MessageBoxRecord& r) { boxes.push_back(r.caption); });
    bool bShown = false;
    CPatchDriverDlg dlg;
    // Shown, the dialog would wait for a user: end it at once, the failure is known.
    AfxSetDialogShownHook([&](CDialog&) {
        bShown = true;
        dlg.EndDialog(IDCANCEL);
    });

    theApp.m_bAutoDownload = true;
    dlg.m_szIniFile = CString(strIni);
    EXPECT_EQ(dlg.DoModal(), -1);
    theApp.m_bAutoDownload = false;
    AfxSetDialogShownHook(nullptr);
    AfxSetMessageBoxHook(nullptr);

    EXPECT_FALSE(bShown);
    EXPECT_EQ(boxes, std::vector<std::string>{"Select or Download Failed"}); // boxes still appear
    EXPECT_EQ(ReadBytes(strIni), kSettings);
    EXPECT_TRUE(std::filesystem::exists(strPatch));
    EXPECT_EQ(theApp.ExitInstance(), 0);
}
