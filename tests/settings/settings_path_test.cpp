#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsPath.h"

namespace {

struct PathCase {
    const char* name;
    std::string executable;
    std::string settings;
};

const PathCase kPathCases[] = {
    {"BesideTheExecutable", "/opt/patch-tools/bin/PatchDriver",
     "/opt/patch-tools/bin/PatchDriver.ini"},
    {"DebugBuildSharesTheProjectFile", "/home/ana/src/driver/build/Debug/patchdriver",
     "/home/ana/src/driver/build.ini"},
    {"ReleaseBuildSharesTheProjectFile", "/home/ana/src/driver/build/Release/patchdriver",
     "/home/ana/src/driver/build.ini"},
    {"DotInAFolderIsNoExtension", "/home/ana/.local/bin/patchdriver",
     "/home/ana/.local/bin/patchdriver.ini"},
    {"LastDotOfTheNameEndsIt", "/opt/tools-1.2/patchdriver.bin", "/opt/tools-1.2/patchdriver.ini"},
    {"DebugOnlyAsAWholeName", "/srv/debugger/patchdriver", "/srv/debugger/patchdriver.ini"},
    {"ReleaseOnlyAsAWholeName", "/srv/Releases/patchdriver", "/srv/Releases/patchdriver.ini"},
    {"FileNamedDebugIsCut", "/x/DEBUG", "/x.ini"},
    {"NoCutThatLeavesNoFolder", "/Debug/patchdriver", "/Debug/patchdriver.ini"},
    {"FileNamedDebugAfterItsExtension", "/x/Debug.bin", "/x.ini"},
    {"DebugCutFirstThenRelease", "/p/Release/Debug/patchdriver", "/p.ini"},
    {"OnlyTheFirstDebugCounts", "/p/debug/q/DEBUG/patchdriver", "/p.ini"},
    {"NoFolderLeftForDebugButForRelease", "/Debug/Release/patchdriver", "/Debug.ini"},
    {"CaseOfThePathIsKept", "/Home/Ana/Build/DeBuG/PatchDriver.EXE", "/Home/Ana/Build.ini"},
    {"EmptyStaysEmpty", "", ""},
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsPath : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, FollowsTheRule) {
    EXPECT_EQ(SettingsPathFor(GetParam().executable), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsPath, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsPathLength, LongerThanAFixedBufferIsNotCut) {
    std::string folder = "/srv";
    while (folder.size() < 400)
        folder += "/a-rather-long-folder-name";
    EXPECT_EQ(SettingsPathFor(folder + "/patchdriver.bin"), folder + "/patchdriver.ini");
}

} // namespace
