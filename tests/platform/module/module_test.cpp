#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/module.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ExecutablePath, NamesThisTestProgram) {
    const std::string path = ExecutablePath();
    ASSERT_TRUE(path.starts_with('/'));
    EXPECT_EQ(std::filesystem::path(path).filename(), "module_test");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(GetModuleFileName, ReturnsTheLengthWhenThePathFits) {
    const std::string path = ExecutablePath();
    char buffer[MAX_PATH * 16];
    ASSERT_LT(path.size(), sizeof buffer);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, DWORD(path.size() + 1)), path.size());
    EXPECT_EQ(std::string(buffer), path);
}

TEST(GetModuleFileName, CutsAndReturnsTheSizeWhenItDoesNot) {
    const std::string path = ExecutablePath();
    char buffer[MAX_PATH * 16];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, DWORD(path.size())), path.size());
    EXPECT_EQ(std::string(buffer), path.substr(0, path.size() - 1));
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer), path.substr(0, 4));
}

TEST(GetModuleFileName, FailsForOtherModulesAndNoBuffer) {
    char buffer[MAX_PATH] = "untouched";
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 0), 0u);
    EXPECT_EQ(std::string(buffer), "untouched");
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HINSTANCE>(buffer), buffer, MAX_PATH), 0u);
    EXPECT_EQ(std::string(buffer), "");
}

// Run from a copy of itself in a deep folder, the program reports the path in full and cut to a
// fixed buffer (see main).
TEST(ExecutablePath, LongerThanAFixedBuffer) {
    TempFolder folder;
    std::filesystem::path deep = folder.Path();
    while (deep.string().size() < 400)
        deep /= "a-folder-with-a-rather-long-name";
    std::filesystem::create_directories(deep);
    const std::filesystem::path copy = deep / "module_test";
    std::filesystem::copy_file(ExecutablePath(), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

    const std::string command = "'" + copy.string() + "' --print-executable-path";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, n);
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(output, copy.string() + "\n" + copy.string().substr(0, MAX_PATH - 1) + "\n260\n");
}

} // namespace
