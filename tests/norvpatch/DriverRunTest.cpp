// The built driver with the real library, run as "PatchDriver -download" against a feed on
// loopback: it checks, downloads from the first host and starts the patch, then ends by itself
// with nobody at the screen.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "tests/norvpatch/LoopbackServer.h"
#include "tests/norvpatch/Support.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Watchdog.h"

using namespace testing_support;

namespace {

bool CopyBeside(const QString& from, const QString& folder) {
    const QString to = folder + "/" + QFileInfo(from).fileName();
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
}

struct RunCase {
    const char* name;
    Fault firstHost; // how the first host serves the patch
};
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class DriverRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(DriverRun, UnattendedDownloadEndsByItselfWithThePatchStarted) {
    // QProcess starts the child with a clone() that ThreadSanitizer's run-time cannot follow
    // (it aborts in its fork handler); the plain and AddressSanitizer builds run this test.
    if (kUnderThreadSanitizer)
        GTEST_SKIP() << "not under ThreadSanitizer";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const std::string home = folder.toStdString();
    // The program, its library and the build tree's trusted keys, as an installation has them.
    const QString bin = QFileInfo(PATCHDRIVER_EXE).absolutePath();
    for (const QString& file :
         {QString(PATCHDRIVER_EXE), bin + "/libNorvPatch.so", bin + "/libNorvPatchNetwork.so",
          bin + "/norvpatch-trusted-keys.txt"})
        ASSERT_TRUE(CopyBeside(file, folder)) << file.toStdString();

    const std::string marker = home + "/patch-ran";
    const std::string patch = "#!/bin/sh\necho \"$0\" > '" + marker + "'\n";
    const std::string catalogue = CatalogueSection("NorvDemo", "1.1", "NorvDemoPatch", patch);
    LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    server.Serve("/feed/catalogue.ini", catalogue);
    server.Serve("/feed/catalogue.ini.sig", SignWithTrustedKey(catalogue));
    server.Serve("/feed/hosts.ini", "[First]\nurl=/one/\n[Second]\nurl=/two/\n");
    server.Serve("/one/NorvDemoPatch", patch, GetParam().firstHost);
    server.Serve("/two/NorvDemoPatch", patch);

    WriteFile(home + "/PatchDriver.ini", "[ApplicationInfo]\nProductName=NorvDemo\n"
                                         "DisplayName=Norv Demo\nPatchFolder=" +
                                             home +
                                             "/patches\nCurrentVersion=1.0\n"
                                             "DirectoryServer1=" +
                                             server.Url("/feed/") + "\nAutoDelete=0\n");

    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    env.insert("NORVPATCH_LOG", folder + "/trace.log");
    driver.setProcessEnvironment(env);
    driver.setWorkingDirectory(folder);
    driver.start(folder + "/PatchDriver", {"-download"});
    // A bound only: a run that waits for a person would never end.
    const Watchdog::Waiting waiting("the driver's -download run to end");
    const bool ended = driver.waitForFinished(kChildProcessSeconds * 1000);
    if (!ended) {
        driver.kill();
        driver.waitForFinished();
    }
    const std::string trace = ReadFile(home + "/trace.log");
    ASSERT_TRUE(ended) << "the driver's -download run had not ended after " << kChildProcessSeconds
                       << " s\n"
                       << trace;
    EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();

    // The patch runs on its own after the driver has gone.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(QString::fromStdString(marker)) && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(ReadFile(marker), home + "/patches/NorvDemoPatch\n") << trace;
    EXPECT_EQ(server.CountRequests("/one/NorvDemoPatch"), 1);
    EXPECT_EQ(server.CountRequests("/two/NorvDemoPatch"),
              GetParam().firstHost == Fault::None ? 0 : 1);
    EXPECT_NE(trace.find("unattended, first host taken: \"First\""), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(Table, DriverRun,
                         ::testing::Values(RunCase{"FirstHostServes", Fault::None},
                                           RunCase{"FirstHostFailsMidTransfer", Fault::Truncate}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
