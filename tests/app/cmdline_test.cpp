// The command line: which arguments select the unattended run, and how the framework's walk
// hands each argument to ParseParam.
#include <gtest/gtest.h>
#include <ostream>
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

void PrintTo(const CmdLineRow& row, std::ostream* out) {
    *out << row.name;
}

const CmdLineRow kCmdLineRows[] = {
    {"NoArguments", {}, false},
    {"SlashDownload", {"/download"}, true},
    {"HyphenDownload", {"-download"}, true},
    {"SlashUpperCase", {"/DOWNLOAD"}, true},
    {"HyphenCapitalised", {"-Download"}, true},
    {"HyphenMixedCase", {"-dOwNlOaD"}, true},
    {"DownloadWithoutAMark", {"download"}, false},
    {"TwoHyphensOneIsTaken", {"--download"}, false},
    {"TwoSlashes", {"//download"}, false},
    {"SlashHyphen", {"/-download"}, false},
    {"WithAValue", {"/download:1"}, false},
    {"Downloads", {"/downloads"}, false},
    {"Down", {"/down"}, false},
    {"ABlankInside", {"/ download"}, false},
    {"ATrailingBlank", {"/download "}, false},
    {"ASlashAlone", {"/"}, false},
    {"AHyphenAlone", {"-"}, false},
    {"AnEmptyArgument", {""}, false},
    {"FirstAmongOthers", {"/download", "file.txt", "-x"}, true},
    {"InTheMiddle", {"/p", "-download", "report.doc"}, true},
    {"Last", {"a", "b", "/Download"}, true},
    {"Twice", {"/download", "-DOWNLOAD"}, true},
    {"Print", {"/p", "file.txt"}, false},
    {"PrintTo", {"/pt", "file.txt", "printer", "driver", "port"}, false},
    {"Dde", {"/dde"}, false},
    {"Embedding", {"/embedding"}, false},
    {"HyphenEmbedding", {"-Embedding"}, false},
    {"Automation", {"/automation"}, false},
    {"UnregServer", {"/unregserver"}, false},
    {"Unregister", {"/unregister"}, false},
    {"ADocument", {"C:\\Patches\\readme.txt"}, false},
    {"AFileNamedDownload", {"./download"}, false},
};

class CommandLineSwitch : public testing::TestWithParam<CmdLineRow> {};

TEST_P(CommandLineSwitch, OnlyTheDownloadSwitchSelectsTheUnattendedRun) {
    EXPECT_EQ(RunParser(GetParam().args), GetParam().bUnattended);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineSwitch, testing::ValuesIn(kCmdLineRows),
                         [](const auto& info) { return std::string(info.param.name); });

// One call of ParseParam: the argument, the switch flag, the last flag.
using Call = std::tuple<std::string, bool, bool>;

// Notes every call the walk makes.
class RecordingCmdLine : public CCommandLineInfo {
public:
    std::vector<Call> calls;
    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override {
        calls.emplace_back(pszParam, bFlag != FALSE, bLast != FALSE);
    }
};

struct WalkRow {
    const char* name;
    std::vector<const char*> args;
    std::vector<Call> calls;
};

void PrintTo(const WalkRow& row, std::ostream* out) {
    *out << row.name;
}

const WalkRow kWalkRows[] = {
    {"None", {}, {}},
    {"OneSwitchIsAlsoTheLast", {"/download"}, {{"download", true, true}}},
    {"OnePlainArgument", {"file"}, {{"file", false, true}}},
    {"Mixed",
     {"/a", "-b", "c", "--d", "/", "", "-/e", "f"},
     {{"a", true, false},
      {"b", true, false},
      {"c", false, false},
      {"-d", true, false},
      {"", true, false},
      {"", false, false},
      {"/e", true, false},
      {"f", false, true}}},
    {"AMarkInsideIsKept", {"a/b", "x-y"}, {{"a/b", false, false}, {"x-y", false, true}}},
};

class CommandLineWalk : public testing::TestWithParam<WalkRow> {};

TEST_P(CommandLineWalk, TakesOneMarkAwayAndFlagsTheLastArgument) {
    std::vector<const char*> argv = {"PatchDriver"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    AfxSetCommandLine(int(argv.size()), argv.data());
    RecordingCmdLine cmdInfo;
    theApp.ParseCommandLine(cmdInfo);
    EXPECT_EQ(cmdInfo.calls, GetParam().calls);
    AfxSetCommandLine(1, argv.data());
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineWalk, testing::ValuesIn(kWalkRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct ParseParamRow {
    const char* name;
    const char* pszParam;
    BOOL bFlag, bLast;
    bool bUnattended;
};

void PrintTo(const ParseParamRow& row, std::ostream* out) {
    *out << row.name;
}

const ParseParamRow kParseParamRows[] = {
    {"SwitchNotLast", "download", TRUE, FALSE, true},
    {"SwitchLast", "DownLoad", TRUE, TRUE, true},
    {"NoSwitchLast", "download", FALSE, TRUE, false},
    {"NoSwitchNotLast", "DOWNLOAD", FALSE, FALSE, false},
};

class ParseParam : public testing::TestWithParam<ParseParamRow> {};

TEST_P(ParseParam, LooksAtTheSwitchFlagNotTheLastFlag) {
    theApp.m_bAutoDownload = false;
    CPatchDriverCmdLine cmdInfo;
    cmdInfo.ParseParam(GetParam().pszParam, GetParam().bFlag, GetParam().bLast);
    EXPECT_EQ(theApp.m_bAutoDownload, GetParam().bUnattended);
    theApp.m_bAutoDownload = false;
}

INSTANTIATE_TEST_SUITE_P(Table, ParseParam, testing::ValuesIn(kParseParamRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
