// WinExec against a real program: what it starts, with which arguments, what it never hands to a
// shell, what it answers when nothing can be started, and that nothing is left behind.
#include "platform/process.h"

#include "tests/process/scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// Waits (up to 30 s) for the helper's marker, which appears whole, and reads it.
std::optional<Report> wait_for_report(const std::string& marker) {
    for (int i = 0; i < 3000 && !fs::exists(marker); ++i)
        pause_briefly();
    if (!fs::exists(marker))
        return std::nullopt;
    const std::string content = read_file(marker);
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
        const std::string content = read_file(stat);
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

std::string quoted(const std::string& s) {
    return '"' + s + '"';
}

// Where the table's programs lie.
struct Layout {
    std::string dir;    // holds no blanks
    std::string helper; // as the build left it
    std::string spaced; // a copy at a path with blanks
    std::string odd;    // a copy whose name is full of shell syntax
};

using Argv = std::vector<std::string>;

struct ExecRow {
    const char* name;
    std::optional<std::string> (*command)(const Layout&);
    UINT result;                 // kStarted, or the failure expected
    Argv (*argv)(const Layout&); // what a started program must receive, argv[0] first
};

Argv nothing(const Layout&) {
    return {};
}

const ExecRow kRows[] = {
    {"WholeTextNamesFileWithBlanks",
     [](const Layout& l) -> std::optional<std::string> { return l.spaced; }, kStarted,
     [](const Layout& l) { return Argv{l.spaced}; }},
    {"QuotedProgramWithArguments",
     [](const Layout& l) -> std::optional<std::string> {
         return quoted(l.spaced) + R"( one "two words" "say \"hi\"")";
     },
     kStarted,
     [](const Layout& l) {
         return Argv{l.spaced, "one", "two words", R"(say "hi")"};
     }},
    {"BlanksAndTabsSeparate",
     [](const Layout& l) -> std::optional<std::string> {
         return quoted(l.helper) + "  one\t two   three \t";
     },
     kStarted,
     [](const Layout& l) {
         return Argv{l.helper, "one", "two", "three"};
     }},
    // Backslashes are plain unless they precede a quote; then each pair gives one backslash and
    // an odd one makes the quote a character. "" inside quotes is a quote.
    {"BackslashesAndQuotes",
     [](const Layout& l) -> std::optional<std::string> {
         return quoted(l.helper) + R"( a\\b a\\"b c" a\"b a\\\"b "x""y" "" last\)";
     },
     kStarted,
     [](const Layout& l) {
         return Argv{l.helper,  R"(a\\b)", R"(a\b c)", R"(a"b)",
                     R"(a\"b)", R"(x"y)",  "",         R"(last\)"};
     }},
    {"ShellSyntaxInArguments",
     [](const Layout& l) -> std::optional<std::string> {
         return quoted(l.helper) + " ;touch " + l.dir + "/x $(touch " + l.dir + "/y) `touch " +
                l.dir + "/z` | * ~ $HOME > " + l.dir + "/out && touch " + l.dir + "/pwned";
     },
     kStarted,
     [](const Layout& l) {
         return Argv{l.helper,
                     ";touch",
                     l.dir + "/x",
                     "$(touch",
                     l.dir + "/y)",
                     "`touch",
                     l.dir + "/z`",
                     "|",
                     "*",
                     "~",
                     "$HOME",
                     ">",
                     l.dir + "/out",
                     "&&",
                     "touch",
                     l.dir + "/pwned"};
     }},
    {"ShellSyntaxInFileName", [](const Layout& l) -> std::optional<std::string> { return l.odd; },
     kStarted, [](const Layout& l) { return Argv{l.odd}; }},
    {"ProgramLookedUpOnPath",
     [](const Layout&) -> std::optional<std::string> { return "process_helper one"; }, kStarted,
     [](const Layout&) {
         return Argv{"process_helper", "one"};
     }},
    // "<dir>/with spaces/helper copy" exists, but unquoted the program is "<dir>/with".
    {"UnquotedBlanksAreNotGuessed",
     [](const Layout& l) -> std::optional<std::string> { return l.spaced + " extra"; },
     ERROR_FILE_NOT_FOUND, nothing},
    {"Null", [](const Layout&) -> std::optional<std::string> { return std::nullopt; },
     ERROR_FILE_NOT_FOUND, nothing},
    {"Empty", [](const Layout&) -> std::optional<std::string> { return ""; }, ERROR_FILE_NOT_FOUND,
     nothing},
    {"OnlyBlanks", [](const Layout&) -> std::optional<std::string> { return " \t "; },
     ERROR_FILE_NOT_FOUND, nothing},
    {"EmptyQuotedProgram", [](const Layout&) -> std::optional<std::string> { return R"("" one)"; },
     ERROR_FILE_NOT_FOUND, nothing},
    {"MissingProgram",
     [](const Layout& l) -> std::optional<std::string> { return l.dir + "/missing"; },
     ERROR_FILE_NOT_FOUND, nothing},
    {"MissingOnPath",
     [](const Layout&) -> std::optional<std::string> { return "pd-no-such-program one"; },
     ERROR_FILE_NOT_FOUND, nothing},
    {"MissingFolder",
     [](const Layout& l) -> std::optional<std::string> { return l.dir + "/nowhere/program"; },
     ERROR_PATH_NOT_FOUND, nothing},
    {"FileUsedAsFolder",
     [](const Layout& l) -> std::optional<std::string> { return l.dir + "/notes.txt/program"; },
     ERROR_PATH_NOT_FOUND, nothing},
    {"NotExecutable",
     [](const Layout& l) -> std::optional<std::string> { return l.dir + "/notes.txt"; },
     ERROR_ACCESS_DENIED, nothing},
    {"Folder", [](const Layout& l) -> std::optional<std::string> { return l.dir; },
     ERROR_ACCESS_DENIED, nothing},
    // A shell would run it; the system itself cannot.
    {"ScriptWithoutInterpreterLine",
     [](const Layout& l) -> std::optional<std::string> { return l.dir + "/script"; },
     ERROR_BAD_FORMAT, nothing},
};

class WinExecTest : public testing::TestWithParam<ExecRow> {
public:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<Scratch>();
        layout_.dir = scratch_->dir().string();
        layout_.helper = PROCESS_HELPER;
        fs::create_directory(scratch_->path("with spaces"));
        layout_.spaced = scratch_->path("with spaces/helper copy");
        fs::copy_file(layout_.helper, layout_.spaced);
        layout_.odd = scratch_->path("run;touch pwned|cat $(id)`id`*");
        fs::copy_file(layout_.helper, layout_.odd);
        scratch_->write("notes.txt", "not a program\n");
        scratch_->write("script", "touch " + scratch_->path("ran") + "\n", fs::perms(0755));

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
            if (fs::exists(scratch_->path(name)))
                found += std::string(" ") + name;
        if (fs::exists("pwned"))
            found += " ./pwned";
        return found;
    }

    static inline std::unique_ptr<Scratch> scratch_;
    static inline Layout layout_;
    static inline std::string saved_path_;
};

TEST_P(WinExecTest, StartsExactlyWhatTheTextNames) {
    const ExecRow& row = GetParam();
    const std::string marker = scratch_->path(std::string("marker-") + row.name);
    setenv("PROCESS_HELPER_MARKER", marker.c_str(), 1);

    const auto command = row.command(layout_);
    const UINT result = WinExec(command ? command->c_str() : nullptr, SW_SHOWNORMAL);

    if (row.result == kStarted) {
        EXPECT_GT(result, 31u);
        const auto report = wait_for_report(marker);
        ASSERT_TRUE(report) << "the program did not run";
        EXPECT_EQ(report->argv, row.argv(layout_));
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
    Scratch scratch;
    const std::string marker = scratch.path("marker");
    const std::string release = scratch.path("release");
    setenv("PROCESS_HELPER_MARKER", marker.c_str(), 1);
    setenv("PROCESS_HELPER_RELEASE", release.c_str(), 1);

    const UINT result = WinExec(PROCESS_HELPER, SW_SHOWNORMAL);
    unsetenv("PROCESS_HELPER_RELEASE");
    EXPECT_GT(result, 31u);
    // The helper holds back its marker until released, so a marker here means we waited.
    EXPECT_FALSE(fs::exists(marker)) << "WinExec waited for the program to end";

    scratch.write("release", "");
    const auto report = wait_for_report(marker);
    ASSERT_TRUE(report);
    EXPECT_TRUE(collected(report->pid));
    unsetenv("PROCESS_HELPER_MARKER");
}

TEST(WinExecRun, ProgramGetsNoStrayDescriptorsAndDefaultSignals) {
    Scratch scratch;
    const std::string marker = scratch.path("marker");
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

    EXPECT_GT(result, 31u);
    const auto report = wait_for_report(marker);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->fds, "");
    EXPECT_EQ(report->ignored, "");
    EXPECT_EQ(report->blocked, "");
    EXPECT_TRUE(collected(report->pid));
    unsetenv("PROCESS_HELPER_MARKER");
}

} // namespace
