// The built program as a user starts it: without its patch library, or beside a library that
// lacks a function, it names what is missing and where it looked, and fails; and its dynamic
// symbol table carries the one export the patch library's side relies on.
#include <QDir>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "patchclient/AutoUpdate.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"

namespace {

struct Outcome {
    bool bFinished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int nExitCode = 0;
    QString strStdErr;
};

// Copies the program (and optionally a library beside it) into a fresh folder and runs it there
// on the offscreen platform, with nothing on the library path but the system's own.
Outcome RunCopy(const QString& folder, const char* pszLibrary) {
    const QString exe = folder + QStringLiteral("/PatchDriver");
    std::filesystem::copy_file(PATCHDRIVER_EXE, exe.toStdString());
    if (pszLibrary)
        std::filesystem::copy_file(pszLibrary, folder.toStdString() + "/libNorvPatch.so");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Should it wrongly bind a library after all, the unattended run with results that show no
    // box ends it at once, and the test fails on its status instead of waiting for the guard.
    env.insert(QStringLiteral("FAKE_NORVPATCH_CHECK"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKE_NORVPATCH_DOWNLOAD"), QStringLiteral("2"));
    env.insert(QStringLiteral("FAKE_NORVPATCH_PATCH_FILE"), QStringLiteral("/bin/true"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(exe, {QStringLiteral("-download")});
    Outcome outcome;
    // A guard only: a program that showed a window would wait for a user.
    const testing_support::Watchdog::Waiting waiting("the program started with -download to end");
    outcome.bFinished = process.waitForFinished(testing_support::kChildProcessSeconds * 1000);
    if (!outcome.bFinished) {
        process.kill();
        process.waitForFinished();
    }
    outcome.status = process.exitStatus();
    outcome.nExitCode = process.exitCode();
    outcome.strStdErr = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

struct MissingRow {
    const char* name;
    const char* pszLibrary; // copied beside the program as libNorvPatch.so, or none
    const char* pszNamed;   // what standard error has to name
};

void PrintTo(const MissingRow& row, std::ostream* out) {
    *out << row.name;
}

const MissingRow kMissingRows[] = {
    {"NoLibraryBesideTheProgram", nullptr, "libNorvPatch.so"},
    {"ALibraryWithoutGetPatchFile", INCOMPLETE_LIBRARY, "NR_GetPatchFile"},
};

class StartUpFails : public testing::TestWithParam<MissingRow> {};

TEST_P(StartUpFails, NamingWhatIsMissingAndWhere) {
    TempFolder temp;
    const QString folder = QString::fromStdString(std::filesystem::canonical(temp.Path()));
    const Outcome outcome = RunCopy(folder, GetParam().pszLibrary);
    ASSERT_TRUE(outcome.bFinished)
        << "the program did not end within " << testing_support::kChildProcessSeconds << " s";
    EXPECT_EQ(outcome.status, QProcess::NormalExit);
    EXPECT_NE(outcome.nExitCode, 0);
    EXPECT_TRUE(outcome.strStdErr.contains(QString::fromUtf8(GetParam().pszNamed)))
        << outcome.strStdErr.toStdString();
    EXPECT_TRUE(outcome.strStdErr.contains(folder)) << outcome.strStdErr.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, StartUpFails, testing::ValuesIn(kMissingRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The library path holds a working library (the fake, beside this test); the program's own
// folder holds libNorvPatch.so that is there and broken, or none.
class StartUpBeside : public testing::TestWithParam<bool> {};

TEST_P(StartUpBeside, ABrokenLibraryIsNeverReplacedByAnother) {
    const bool bBroken = GetParam();
    TempFolder temp;
    const QString folder = QString::fromStdString(std::filesystem::canonical(temp.Path()));
    const QString exe = folder + QStringLiteral("/PatchDriver");
    std::filesystem::copy_file(PATCHDRIVER_EXE, exe.toStdString());
    if (bBroken) {
        ASSERT_TRUE(WriteBytes(temp / "libNorvPatch.so", "not a library"));
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(FAKE_LIBRARY_DIR));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The unattended run with a sequence that shows no box, so a bound library ends at once.
    env.insert(QStringLiteral("FAKE_NORVPATCH_CHECK"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKE_NORVPATCH_DOWNLOAD"), QStringLiteral("2"));
    env.insert(QStringLiteral("FAKE_NORVPATCH_PATCH_FILE"), QStringLiteral("/bin/true"));
    process.setProcessEnvironment(env);
    process.start(exe, {QStringLiteral("-download")});
    ASSERT_TRUE(process.waitForFinished(testing_support::kChildProcessSeconds * 1000))
        << "the program started with -download had not ended after "
        << testing_support::kChildProcessSeconds << " s";
    const QString strStdErr = QString::fromLocal8Bit(process.readAllStandardError());
    if (bBroken) {
        EXPECT_NE(process.exitCode(), 0);
        EXPECT_TRUE(strStdErr.contains(folder + QStringLiteral("/libNorvPatch.so")))
            << strStdErr.toStdString();
    } else {
        EXPECT_EQ(process.exitCode(), 0) << strStdErr.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StartUpBeside, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "BrokenLibraryBeside" : "NoLibraryBeside");
});

TEST(Exports, DynamicSymbolTableHasTheCopyAssignmentOfAutoUpdateC) {
    const std::string command =
        std::string("nm -D --defined-only '") + PATCHDRIVER_EXE + "' 2>/dev/null";
    FILE* pPipe = popen(command.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::string strType;
    int nLines = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pPipe)) {
        ++nLines;
        char address[64], type[8], symbol[400];
        if (std::sscanf(line, "%63s %7s %399s", address, type, symbol) == 3 &&
            std::strcmp(symbol, "_ZN11AutoUpdateCaSERKS_") == 0)
            strType = type;
    }
    EXPECT_EQ(pclose(pPipe), 0);
    ASSERT_GT(nLines, 0) << "nm gave nothing";
    EXPECT_EQ(strType, "T") << "AutoUpdateC::operator= is not a defined, exported function";
}

TEST(Exports, CopyAssignmentCopiesTheValueAndReturnsTheTarget) {
    static_assert(sizeof(AutoUpdateC) == 4);
    AutoUpdateC source, target;
    const std::int32_t nValue = -123456789;
    std::memcpy(static_cast<void*>(&source), &nValue, sizeof nValue);
    AutoUpdateC& result = (target = source);
    EXPECT_EQ(&result, &target);
    std::int32_t nCopied = 0;
    std::memcpy(&nCopied, static_cast<const void*>(&target), sizeof nCopied);
    EXPECT_EQ(nCopied, nValue);
}

} // namespace
