// The limits a failure reason names ("no data within 15 s") are the ones the library's README
// and the driver's help page promise: each default, in the reason's own words, in both.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "norvpatch/Transfer.h"

namespace {

std::string Read(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Limit {
    const char* name;
    std::string (*reason)(const norvpatch::NetworkSettings& defaults);
};

const Limit kLimits[] = {
    {"Answer",
     [](const norvpatch::NetworkSettings& n) {
         return "no answer within " + std::to_string(n.connectTimeoutSeconds) + " s";
     }},
    {"Stall",
     [](const norvpatch::NetworkSettings& n) {
         return "no data within " + std::to_string(n.stallTimeoutSeconds) + " s";
     }},
    {"SmallFileDeadline",
     [](const norvpatch::NetworkSettings& n) {
         return "not complete within " + std::to_string(n.ForSmallFile().deadlineSeconds) + " s";
     }},
    {"PatchRate",
     [](const norvpatch::NetworkSettings& n) {
         const norvpatch::NetworkSettings patch = n.ForPatch();
         return "slower than " + std::to_string(patch.minBytesPerSecond) + " bytes/s over " +
                std::to_string(patch.rateWindowSeconds) + " s";
     }},
};

class DocumentedLimit : public ::testing::TestWithParam<Limit> {
protected:
    void SetUp() override {
        for (const char* name :
             {"NORVPATCH_CONNECT_TIMEOUT", "NORVPATCH_STALL_TIMEOUT", "NORVPATCH_DEADLINE",
              "NORVPATCH_MIN_RATE", "NORVPATCH_RATE_WINDOW"})
            unsetenv(name);
    }
};

TEST_P(DocumentedLimit, IsTheDefaultInTheReadmeAndTheHelpPage) {
    const std::string reason = GetParam().reason(norvpatch::NetworkSettings::FromEnvironment({}));
    const std::string quoted = "\"" + reason + "\"";
    const std::string readme = Read(NORVPATCH_README);
    const std::string help = Read(PATCHDRIVER_HELP_PAGE);
    ASSERT_FALSE(readme.empty()) << NORVPATCH_README;
    ASSERT_FALSE(help.empty()) << PATCHDRIVER_HELP_PAGE;
    // Either document may break its line inside the quotation.
    auto flat = [](std::string text) {
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        std::string single;
        for (char c : text)
            if (!(c == ' ' && !single.empty() && single.back() == ' '))
                single += c;
        return single;
    };
    EXPECT_NE(flat(readme).find(quoted), std::string::npos) << quoted << " in " << NORVPATCH_README;
    EXPECT_NE(flat(help).find(quoted), std::string::npos)
        << quoted << " in " << PATCHDRIVER_HELP_PAGE;
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentedLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
