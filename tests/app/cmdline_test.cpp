// The command line: which arguments select the unattended run, and how the framework's walk
// hands each argument to ParseParam.
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "app/PatchDriverApp.h"
#include "app/PatchDriverCmdLine.h"

namespace {

// Parses a command line (the program's name comes first) as InitInstance does and gives
// m_bAutoDownload; also checks that no argument left anything in the base class's fields.
bool RunParser(const std::vector<const char*>& args) {
    std::vector<const char*> argv = {"/opt/patchdriver/PatchDriver"};
    argv.insert(argv.end(), args.begin(), args.end());
    AfxSetCommandLine(int(argv.size()), argv.data());
    theApp.m_bAutoDownload = false;
    CPatchDriverCmdLine cmdInfo;
    theApp.ParseCommandLine(cmdInfo);
    EXPECT_EQ(cmdInfo.m_nShellCommand, CCommandLineInfo::FileNew);
    EXPECT_TRUE(cmdInfo.m_strFileName.IsEmpty());
    const bool bAuto = theApp.m_bAutoDownload;
    theApp.m_bAutoDownload = false;
    AfxSetCommandLine(1, argv.data());
    return bAuto;
}

// First in the file, so that it sees the flag as the process's start-up left it.
TEST(CommandLine, FlagIsOneByteAndFalseAtStartUp) {
    EXPECT_FALSE(theApp.m_bAutoDownload);
    EXPECT_EQ(sizeof theApp.m_bAutoDownload, 1u);
}

struct CmdLineRow {
    const char* name;
    std::vector<const char*> args;
    bool bUnattended;
};

TEST(CommandLine, OnlyTheDownloadSwitchSelectsTheUnattendedRun) {
    const CmdLineRow rows[] = {
        {"no arguments", {}, false},
        {"/download", {"/download"}, true},
        {"-download", {"-download"}, true},
        {"/DOWNLOAD", {"/DOWNLOAD"}, true},
        {"-Download", {"-Download"}, true},
        {"-dOwNlOaD", {"-dOwNlOaD"}, true},
        {"download without a mark", {"download"}, false},
        {"--download: one hyphen is taken", {"--download"}, false},
        {"//download", {"//download"}, false},
        {"/-download", {"/-download"}, false},
        {"/download:1", {"/download:1"}, false},
        {"/downloads", {"/downloads"}, false},
        {"/down", {"/down"}, false},
        {"/ download, a blank inside", {"/ download"}, false},
        {"/download with a trailing blank", {"/download "}, false},
        {"a slash alone", {"/"}, false},
        {"a hyphen alone", {"-"}, false},
        {"an empty argument", {""}, false},
        {"first among others", {"/download", "file.txt", "-x"}, true},
        {"in the middle", {"/p", "-download", "report.doc"}, true},
        {"last", {"a", "b", "/Download"}, true},
        {"twice", {"/download", "-DOWNLOAD"}, true},
        {"print", {"/p", "file.txt"}, false},
        {"print to", {"/pt", "file.txt", "printer", "driver", "port"}, false},
        {"DDE", {"/dde"}, false},
        {"embedding", {"/embedding"}, false},
        {"-Embedding", {"-Embedding"}, false},
        {"automation", {"/automation"}, false},
        {"unregserver", {"/unregserver"}, false},
        {"unregister", {"/unregister"}, false},
        {"a document", {"C:\\Patches\\readme.txt"}, false},
        {"a file named download", {"./download"}, false},
    };
    for (const CmdLineRow& row : rows)
        EXPECT_EQ(RunParser(row.args), row.bUnattended) << row.name;
}

// Notes every call the walk makes.
class RecordingCmdLine : public CCommandLineInfo {
public:
    std::vector<std::tuple<std::string, bool, bool>> calls;
    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override {
        calls.emplace_back(pszParam, bFlag != FALSE, bLast != FALSE);
    }
};

TEST(CommandLine, WalkTakesOneMarkAwayAndFlagsTheLastArgument) {
    using Call = std::tuple<std::string, bool, bool>;
    const struct {
        const char* name;
        std::vector<const char*> args;
        std::vector<Call> calls;
    } rows[] = {
        {"none", {}, {}},
        {"one switch is also the last", {"/download"}, {{"download", true, true}}},
        {"one plain argument", {"file"}, {{"file", false, true}}},
        {"mixed",
         {"/a", "-b", "c", "--d", "/", "", "-/e", "f"},
         {{"a", true, false},
          {"b", true, false},
          {"c", false, false},
          {"-d", true, false},
          {"", true, false},
          {"", false, false},
          {"/e", true, false},
          {"f", false, true}}},
        {"a mark inside is kept", {"a/b", "x-y"}, {{"a/b", false, false}, {"x-y", false, true}}},
    };
    for (const auto& row : rows) {
        std::vector<const char*> argv = {"PatchDriver"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        AfxSetCommandLine(int(argv.size()), argv.data());
        RecordingCmdLine cmdInfo;
        theApp.ParseCommandLine(cmdInfo);
        EXPECT_EQ(cmdInfo.calls, row.calls) << row.name;
    }
    AfxSetCommandLine(1, std::vector<const char*>{"PatchDriver"}.data());
}

TEST(CommandLine, ParseParamLooksAtTheSwitchFlagNotTheLastFlag) {
    const struct {
        const char* name;
        const char* pszParam;
        BOOL bFlag, bLast;
        bool bUnattended;
    } rows[] = {
        {"switch, not last", "download", TRUE, FALSE, true},
        {"switch, last", "DownLoad", TRUE, TRUE, true},
        {"no switch, last", "download", FALSE, TRUE, false},
        {"no switch, not last", "DOWNLOAD", FALSE, FALSE, false},
    };
    for (const auto& row : rows) {
        theApp.m_bAutoDownload = false;
        CPatchDriverCmdLine cmdInfo;
        cmdInfo.ParseParam(row.pszParam, row.bFlag, row.bLast);
        EXPECT_EQ(theApp.m_bAutoDownload, row.bUnattended) << row.name;
    }
    theApp.m_bAutoDownload = false;
}

} // namespace
