// WinExec against a real program: what it starts, with which arguments, what it never hands to a
// shell, what it answers when nothing can be started, and that nothing is left behind.
#include "platform/process.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr UINT kStarted = 33;

// What the helper wrote about how it was started.
struct Report {
    pid_t pid = 0;
    std::string fds, ignored, blocked;
    std::vector<std::string> argv;
};

void pause_briefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// Whether a thread of this process has a child, running or not yet collected. Read from /proc
// only: waiting for a child here would take it from the platform, which collects its own.
bool has_children() {
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ignored))
        if (!trimmed(ReadBytes((task.path() / "children").string()).value_or("")).empty())
            return true;
    return false;
}

// Waits (up to 30 s) for the helper's marker, which appears whole, and reads it. A helper that
// has ended without one will not write it: then there is nothing to wait for.
std::optional<Report> wait_for_report(const std::string& marker) {
    for (int i = 0; i < 3000 && !fs::exists(marker); ++i) {
        if (!has_children() && !fs::exists(marker))
            return std::nullopt;
        pause_briefly();
    }
    if (!fs::exists(marker))
        return std::nullopt;
    const std::string content = ReadBytes(marker).value_or("");
    const auto body = content.find("argv\n");
    if (body == std::string::npos)
        return std::nullopt;

    Report report;
    std::istringstream header(content.substr(0, body));
    for (std::string line; std::getline(header, line);) {
        const auto blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? "" : trimmed(line.substr(blank));
        if (key == "pid")
            report.pid = std::stoi(value);
        else if (key == "fds")
            report.fds = value;
        else if (key == "ignored")
            report.ignored = value;
        else if (key == "blocked")
            report.blocked = value;
    }
    for (std::size_t i = body + 5; i < content.size();) {
        const auto end = content.find('\0', i);
        report.argv.push_back(content.substr(i, end - i));
        i = end + 1;
    }
    return report;
}

// True once pid has ended and been collected (up to 30 s): gone, or no longer our child. A
// zombie stays our child.
bool collected(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    for (int i = 0; i < 3000; ++i) {
        const std::string content = ReadBytes(stat).value_or("");
        if (content.empty())
            return true;
        std::istringstream rest(content.substr(content.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent != getpid())
            return true;
        pause_briefly();
    }
    return false;
}

bool no_children() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// Where the table's programs lie; rows name them as {dir}, {helper}, {spaced} and {odd}.
struct Layout {
    std::string dir;    // holds no blanks
    std::string helper; // as the build left it
    std::string spaced; // a copy at a path with blanks
    std::string odd;    // a copy whose name is full of shell syntax

    std::string expand(std::string text) const {
        for (const auto& [key, value] :
             {std::pair{"{dir}", dir}, {"{helper}", helper}, {"{spaced}", spaced}, {"{odd}", odd}})
            for (auto at = text.find(key); at != std::string::npos;
                 at = text.find(key, at + value.size()))
                text.replace(at, std::strlen(key), value);
        return text;
    }
};

struct ExecRow {
    const char* name;
    const char* command;           // null is passed as null
    UINT result;                   // kStarted, or the failure expected
    std::vector<std::string> argv; // what a started program receives, argv[0] first
};

void PrintTo(const ExecRow& row, std::ostream* os) {
    *os << row.name;
}

const ExecRow kRows[] = {
    {"WholeTextNamesFileWithBlanks", "{spaced}", kStarted, {"{spaced}"}},
    {"QuotedProgramWithArguments",
     R"("{spaced}" one "two words" "say \"hi\"")",
     kStarted,
     {"{spaced}", "one", "two words", R"(say "hi")"}},
    {"BlanksAndTabsSeparate",
     "\"{helper}\"  one\t two   three \t",
     kStarted,
     {"{helper}", "one", "two", "three"}},
    // Backslashes are plain unless they precede a quote; then each pair gives one backslash and
    // an odd one makes the quote a character. "" inside quotes is a quote.
    {"BackslashesAndQuotes",
     R"("{helper}" a\\b a\\"b c" a\"b a\\\"b "x""y" "" last\)",
     kStarted,
     {"{helper}", R"(a\\b)", R"(a\b c)", R"(a"b)", R"(a\"b)", R"(x"y)", "", R"(last\)"}},
    {"ShellSyntaxInArguments",
     R"("{helper}" ;touch {dir}/x $(touch {dir}/y) `touch {dir}/z` | * ~ $HOME > {dir}/out && touch {dir}/pwned)",
     kStarted,
     {"{helper}", ";touch", "{dir}/x", "$(touch", "{dir}/y)", "`touch", "{dir}/z`", "|", "*", "~",
      "$HOME", ">", "{dir}/out", "&&", "touch", "{dir}/pwned"}},
    {"ShellSyntaxInFileName", "{odd}", kStarted, {"{odd}"}},
    {"ProgramLookedUpOnPath", "process_helper one", kStarted, {"process_helper", "one"}},
    // "{dir}/with spaces/helper copy" exists, but unquoted the program is "{dir}/with".
    {"UnquotedBlanksAreNotGuessed", "{spaced} extra", ERROR_FILE_NOT_FOUND, {}},
    // A path without quotes is one path, even when a program lies at a shorter name: that one
    // ("{dir}/prefix") must not start with the rest as its arguments.
    {"PathWithoutQuotesIsOnePath", "{dir}/prefix is missing here", ERROR_FILE_NOT_FOUND, {}},
    {"PathWithoutQuotesToAFolder", "{dir}/with spaces", ERROR_ACCESS_DENIED, {}},
    {"Null", nullptr, ERROR_FILE_NOT_FOUND, {}},
    {"Empty", "", ERROR_FILE_NOT_FOUND, {}},
    {"OnlyBlanks", " \t ", ERROR_FILE_NOT_FOUND, {}},
    {"EmptyQuotedProgram", R"("" one)", ERROR_FILE_NOT_FOUND, {}},
    {"MissingProgram", "{dir}/missing", ERROR_FILE_NOT_FOUND, {}},
    {"MissingOnPath", "pd-no-such-program one", ERROR_FILE_NOT_FOUND, {}},
    {"MissingFolder", "{dir}/nowhere/program", ERROR_PATH_NOT_FOUND, {}},
    {"FileUsedAsFolder", "{dir}/notes.txt/program", ERROR_PATH_NOT_FOUND, {}},
    {"NotExecutable", "{dir}/notes.txt", ERROR_ACCESS_DENIED, {}},
    {"Folder", "{dir}", ERROR_ACCESS_DENIED, {}},
    // A shell would run it; the system itself cannot.
    {"ScriptWithoutInterpreterLine", "{dir}/script", ERROR_BAD_FORMAT, {}},
};

class WinExecTest : public testing::TestWithParam<ExecRow> {
public:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<TempFolder>();
        layout_.dir = scratch_->Path().string();
        layout_.helper = PROCESS_HELPER;
        fs::create_directory(*scratch_ / "with spaces");
        layout_.spaced = *scratch_ / "with spaces/helper copy";
        fs::copy_file(layout_.helper, layout_.spaced);
        layout_.odd = *scratch_ / "run;touch pwned|cat $(id)`id`*";
        fs::copy_file(layout_.helper, layout_.odd);
        fs::copy_file(layout_.helper, *scratch_ / "prefix");
        scratch_->Write("notes.txt", "not a program\n");
        scratch_->Write("script", "touch " + (*scratch_ / "ran") + "\n", fs::perms(0755));

        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        const std::string helper_dir = fs::path(layout_.helper).parent_path().string();
        setenv("PATH", (helper_dir + ":" + saved_path_).c_str(), 1);
    }
    static void TearDownTestSuite() {
        setenv("PATH", saved_path_.c_str(), 1);
        unsetenv("PROCESS_HELPER_MARKER");
        scratch_.reset();
    }

protected:
    // Files that would exist had any shell seen a command line.
    static std::string shell_traces() {
        std::string found;
        for (const char* name : {"x", "y", "z", "out", "pwned", "ran"})
            if (fs::exists(*scratch_ / name))
                found += std::string(" ") + name;
        if (fs::exists("pwned"))
            found += " ./pwned";
        return found;
    }

    static inline std::unique_ptr<TempFolder> scratch_;
    static inline Layout layout_;
    static inline std::string saved_path_;
};

TEST_P(WinExecTest, StartsExactlyWhatTheTextNames) {
    const ExecRow& row = GetParam();
    const std::string marker = *scratch_ / (std::string("marker-") + row.name);
    setenv("PROCESS_HELPER_MARKER", marker.c_str(), 1);

    const std::string command = layout_.expand(row.command ? row.command : "");
    const UINT result = WinExec(row.command ? command.c_str() : nullptr, SW_SHOWNORMAL);

    if (row.result == kStarted) {
        ASSERT_GT(result, 31u) << "not started: nothing to wait for";
        const auto report = wait_for_report(marker);
        ASSERT_TRUE(report) << "the program did not run";
        std::vector<std::string> expected;
        for (const auto& word : row.argv)
            expected.push_back(layout_.expand(word));
        EXPECT_EQ(report->argv, expected);
        EXPECT_TRUE(collected(report->pid)) << "the ended program was left as a zombie";
    } else {
        EXPECT_EQ(result, row.result);
        EXPECT_TRUE(no_children()) << "a program was started";
    }
    EXPECT_EQ(shell_traces(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, WinExecTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<ExecRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(WinExecRun, ReturnsWhileTheProgramStillRuns) {
    TempFolder scratch;
    const std::string marker = scratch / "marker";
    const std::string release = scratch / "release";
    setenv("PROCESS_HELPER_MARKER", marker.c_str(), 1);
    setenv("PROCESS_HELPER_RELEASE", release.c_str(), 1);

    const UINT result = WinExec(PROCESS_HELPER, SW_SHOWNORMAL);
    unsetenv("PROCESS_HELPER_RELEASE");
    ASSERT_GT(result, 31u) << "not started: nothing to wait for";
    // The helper holds back its marker until released, so a marker here means we waited.
    EXPECT_FALSE(fs::exists(marker)) << "WinExec waited for the program to end";

    scratch.Write("release", "");
    const auto report = wait_for_report(marker);
    ASSERT_TRUE(report);
    EXPECT_TRUE(collected(report->pid));
    unsetenv("PROCESS_HELPER_MARKER");
}

TEST(WinExecRun, ProgramGetsNoStrayDescriptorsAndDefaultSignals) {
    TempFolder scratch;
    const std::string marker = scratch / "marker";
    setenv("PROCESS_HELPER_MARKER", marker.c_str(), 1);

    // A descriptor left inheritable by mistake, a signal ignored and one blocked in this thread:
    // none of them is the started program's business.
    const int stray = open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 3);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &ignore, &previous);
    sigset_t usr2, mask;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &usr2, &mask);

    const UINT result = WinExec(PROCESS_HELPER, SW_SHOWNORMAL);

    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGUSR1, &previous, nullptr);
    close(stray);

    ASSERT_GT(result, 31u) << "not started: nothing to wait for";
    const auto report = wait_for_report(marker);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->fds, "");
    EXPECT_EQ(report->ignored, "");
    EXPECT_EQ(report->blocked, "");
    EXPECT_TRUE(collected(report->pid));
    unsetenv("PROCESS_HELPER_MARKER");
}

} // namespace
