// The Windows settings path rule, checked here on Linux as well as natively under Wine.
#include <gtest/gtest.h>

#include "settings/SettingsPath.h"
#include "tests/shared/WindowsSettingsPaths.h"

namespace {

class WindowsSettingsPath : public testing::TestWithParam<windows_paths::PathCase> {};

TEST_P(WindowsSettingsPath, FollowsTheRule) {
    EXPECT_EQ(SettingsPathFor(GetParam().executable, PathStyle::Windows), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsSettingsPath, testing::ValuesIn(windows_paths::kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
