// DeleteFileA removes exactly the one file named and nothing else.
#include "platform/process.h"

#include "tests/support/TempFolder.h"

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
    void (*setup)(const TempFolder&);
    const char* target; // relative to the folder; "" and null are passed as they are
    BOOL result;
    std::set<std::string> left;
};

void PrintTo(const DeleteRow& row, std::ostream* os) {
    *os << row.name;
}

void patch_file(const TempFolder& s) {
    s.Write("patch.exe", "patch");
}
void a_folder(const TempFolder& s) {
    fs::create_directory(s / "folder");
}

const DeleteRow kRows[] = {
    {"File", patch_file, "patch.exe", TRUE, {}},
    {"FileWithBlanks",
     [](const TempFolder& s) { s.Write("my patch.exe", "x"); },
     "my patch.exe",
     TRUE,
     {}},
    {"Null", patch_file, nullptr, FALSE, {"patch.exe"}},
    {"Empty", patch_file, "", FALSE, {"patch.exe"}},
    {"Missing", patch_file, "other.exe", FALSE, {"patch.exe"}},
    {"EmptyFolder", a_folder, "folder", FALSE, {"folder"}},
    {"FolderWithTrailingSlash", a_folder, "folder/", FALSE, {"folder"}},
    {"FolderWithFile",
     [](const TempFolder& s) {
         a_folder(s);
         s.Write("folder/inside", "x");
     },
     "folder",
     FALSE,
     {"folder", "folder/inside"}},
    {"LinkToFile",
     [](const TempFolder& s) {
         patch_file(s);
         fs::create_symlink(s / "patch.exe", s / "link");
     },
     "link",
     TRUE,
     {"patch.exe"}},
    {"LinkToFolder",
     [](const TempFolder& s) {
         a_folder(s);
         s.Write("folder/inside", "x");
         fs::create_directory_symlink(s / "folder", s / "link");
     },
     "link",
     TRUE,
     {"folder", "folder/inside"}},
    {"DanglingLink",
     [](const TempFolder& s) { fs::create_symlink(s / "gone", s / "link"); },
     "link",
     TRUE,
     {}},
    {"NameWithStar",
     [](const TempFolder& s) {
         s.Write("patch*", "x");
         s.Write("patch1", "x");
         s.Write("patch2", "x");
     },
     "patch*",
     TRUE,
     {"patch1", "patch2"}},
    {"PatternMatchingOthersOnly",
     [](const TempFolder& s) {
         s.Write("patch1", "x");
         s.Write("patch2", "x");
     },
     "patch?",
     FALSE,
     {"patch1", "patch2"}},
};

class DeleteFileTest : public testing::TestWithParam<DeleteRow> {};

TEST_P(DeleteFileTest, DeletesOnlyTheNamedFile) {
    const DeleteRow& row = GetParam();
    TempFolder scratch;
    row.setup(scratch);
    const std::string target =
        row.target == nullptr || *row.target == '\0' ? "" : scratch / row.target;

    const BOOL result = DeleteFileA(row.target == nullptr ? nullptr : target.c_str());

    EXPECT_EQ(result, row.result);
    EXPECT_EQ(entries(scratch.Path()), row.left);
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteFileTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<DeleteRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
