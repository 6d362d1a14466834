// The unattended run (the download switch): the automatic sequence runs while the window is
// still hidden, and the dialog ends unseen without saving or deleting anything.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/PatchDriverApp.h"
#include "platform/seams.h"
#include "tests/fake/FakeNorvPatch.h"
#include "tests/support/DialogDriver.h"
#include "ui/PatchDriverDlg.h"

namespace {
QByteArray ReadAll(const QString& strPath) {
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& strPath, const QByteArray& data) {
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

const QByteArray kSettings = "; kept as it is\n[ApplicationInfo]\nProductName=Demo\n"
                             "AutoDelete=1\nVersionCheckAbortable=1\n\n[Other]\nx=1\n";
} // namespace

TEST(Unattended, TheProgramRunsTheSequenceAndEndsWithStatusZero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString strExe = dir.path() + "/PatchDriver";
    ASSERT_TRUE(QFile::copy(QStringLiteral(PATCHDRIVER_EXE), strExe));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/libNorvPatch.so",
                            dir.path() + "/libNorvPatch.so"));
    const QString strPatch = dir.path() + "/downloaded-patch";
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARKER_PATCH), strPatch));
    ASSERT_TRUE(WriteFile(dir.path() + "/PatchDriver.ini", kSettings));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FAKE_NORVPATCH_CHECK", "1");
    env.insert("FAKE_NORVPATCH_DOWNLOAD", "2");
    env.insert("FAKE_NORVPATCH_PATCH_FILE", strPatch);
    env.insert("FAKE_NORVPATCH_LOG", dir.path() + "/calls.log");
    env.insert("MARKER_FILE", dir.path() + "/marker");
    process.setProcessEnvironment(env);
    process.start(strExe, {"-DownLoad", "ignored.txt"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    EXPECT_EQ(ReadAll(dir.path() + "/PatchDriver.ini"), kSettings);         // not written
    EXPECT_TRUE(QFile::exists(strPatch));                                   // not deleted
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.path() + "/marker"), 10000); // started
    const QByteArray calls = ReadAll(dir.path() + "/calls.log");
    EXPECT_TRUE(calls.contains("NR_SetProductName(\"Demo\")"));
    EXPECT_TRUE(calls.contains("NR_CheckForPatch(true)\nNR_DownloadPatch()\nNR_GetPatchFile(260)"));
}

// Last in this executable: a quit request stays posted for the rest of the process.
TEST(Unattended, TheDialogIsNeverShownAndNeitherPathRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString strIni = dir.path() + "/driver.ini";
    ASSERT_TRUE(WriteFile(strIni, kSettings));
    const QString strPatch = dir.path() + "/patch";
    ASSERT_TRUE(WriteFile(strPatch, "x"));
    fake::Reset();
    fake::SetCheckResult(1);
    fake::SetDownloadResult(-5);
    fake::SetPatchFile(strPatch.toStdString());
    std::vector<std::string> boxes;
    AfxSetMessageBoxHook([&](const MessageBoxRecord& r) { boxes.push_back(r.caption); });
    bool bShown = false;
    AfxSetDialogShownHook([&](CDialog&) { bShown = true; });

    theApp.m_bAutoDownload = true;
    CPatchDriverDlg dlg;
    dlg.m_szIniFile = CString(strIni.toStdString());
    EXPECT_EQ(dlg.DoModal(), -1);
    theApp.m_bAutoDownload = false;
    AfxSetDialogShownHook(nullptr);
    AfxSetMessageBoxHook(nullptr);

    EXPECT_FALSE(bShown);
    EXPECT_EQ(boxes, std::vector<std::string>{"Select or Download Failed"}); // boxes still appear
    EXPECT_EQ(ReadAll(strIni), kSettings);
    EXPECT_TRUE(QFile::exists(strPatch));
    EXPECT_EQ(theApp.ExitInstance(), 0);
}
