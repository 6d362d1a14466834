// DeleteFileA removes exactly the one file named and nothing else.
#include "platform/process.h"

#include "tests/platform/process/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every entry under the folder, relative to it; links are listed, never followed.
std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        found.insert(fs::relative(e.path(), dir).string());
    return found;
}

struct DeleteRow {
    const char* name;
    void (*setup)(const Scratch&);
    const char* target; // relative to the folder; "" and null are passed as they are
    BOOL result;
    std::set<std::string> left;
};

void PrintTo(const DeleteRow& row, std::ostream* os) {
    *os << row.name;
}

void patch_file(const Scratch& s) {
    s.write("patch.exe", "patch");
}
void a_folder(const Scratch& s) {
    fs::create_directory(s.path("folder"));
}

const DeleteRow kRows[] = {
    {"File", patch_file, "patch.exe", TRUE, {}},
    {"FileWithBlanks",
     [](const Scratch& s) { s.write("my patch.exe", "x"); },
     "my patch.exe",
     TRUE,
     {}},
    {"Null", patch_file, nullptr, FALSE, {"patch.exe"}},
    {"Empty", patch_file, "", FALSE, {"patch.exe"}},
    {"Missing", patch_file, "other.exe", FALSE, {"patch.exe"}},
    {"EmptyFolder", a_folder, "folder", FALSE, {"folder"}},
    {"FolderWithTrailingSlash", a_folder, "folder/", FALSE, {"folder"}},
    {"FolderWithFile",
     [](const Scratch& s) {
         a_folder(s);
         s.write("folder/inside", "x");
     },
     "folder",
     FALSE,
     {"folder", "folder/inside"}},
    {"LinkToFile",
     [](const Scratch& s) {
         patch_file(s);
         fs::create_symlink(s.path("patch.exe"), s.path("link"));
     },
     "link",
     TRUE,
     {"patch.exe"}},
    {"LinkToFolder",
     [](const Scratch& s) {
         a_folder(s);
         s.write("folder/inside", "x");
         fs::create_directory_symlink(s.path("folder"), s.path("link"));
     },
     "link",
     TRUE,
     {"folder", "folder/inside"}},
    {"DanglingLink",
     [](const Scratch& s) { fs::create_symlink(s.path("gone"), s.path("link")); },
     "link",
     TRUE,
     {}},
    {"NameWithStar",
     [](const Scratch& s) {
         s.write("patch*", "x");
         s.write("patch1", "x");
         s.write("patch2", "x");
     },
     "patch*",
     TRUE,
     {"patch1", "patch2"}},
    {"PatternMatchingOthersOnly",
     [](const Scratch& s) {
         s.write("patch1", "x");
         s.write("patch2", "x");
     },
     "patch?",
     FALSE,
     {"patch1", "patch2"}},
};

class DeleteFileTest : public testing::TestWithParam<DeleteRow> {};

TEST_P(DeleteFileTest, DeletesOnlyTheNamedFile) {
    const DeleteRow& row = GetParam();
    Scratch scratch;
    row.setup(scratch);
    const std::string target =
        row.target == nullptr || *row.target == '\0' ? "" : scratch.path(row.target);

    const BOOL result = DeleteFileA(row.target == nullptr ? nullptr : target.c_str());

    EXPECT_EQ(result, row.result);
    EXPECT_EQ(entries(scratch.dir()), row.left);
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteFileTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<DeleteRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
