// The network limits set through the environment, in a whole check and download from a folder
// (whose reads the limits watch block by block, as they watch a network transfer): a value at
// the top of its range is taken, one past it (or one no transfer could use) keeps the default and
// the trace says so, and none of them can overflow into a failed transfer.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/norvpatch/Support.h"

using namespace testing_support;

namespace {

// More than one block of a local read, so that the limits are looked at during the transfer.
const std::string kPatch = "#!/bin/sh\necho limits\n" + std::string(600000, '#') + "\n";

struct LimitCase {
    const char* name;
    const char* variable;
    const char* value;
    const char* refusal; // what the trace says after NAME="value", or null when it is taken
};
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name << ": " << c.variable << "=" << c.value;
}

class EnvironmentLimit : public ::testing::TestWithParam<LimitCase> {
protected:
    QTemporaryDir dir;
    std::string log = QDir(dir.path()).filePath("trace.log").toStdString();

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    void SetUp() override {
        WriteFile(Path("feed/catalogue.ini"), CatalogueSection("NorvDemo", "1.1", "P", kPatch));
        WriteFile(Path("feed/hosts.ini"), "[Here]\nurl=" + Path("host") + "/\n");
        WriteFile(Path("host/P"), kPatch);
    }
};

TEST_P(EnvironmentLimit, IsTakenWithinItsRangeAndOtherwiseKeepsTheDefault) {
    const LimitCase& c = GetParam();
    ScopedEnv limit(c.variable, c.value);
    LibraryConfig s;
    s.parent = nullptr;
    s.servers = {Path("feed")};
    s.patchFolder = Path("patches");
    {
        ScopedEnv trace("NORVPATCH_LOG", log.c_str());
        Configure(s);
        ASSERT_EQ(NR_DownloadPatch(), NR_PATCH_DOWNLOADED) << ReadFile(log);
    }
    EXPECT_EQ(ReadFile(PatchFile()), kPatch);
    const std::string trace = ReadFile(log);
    const std::string named = std::string(c.variable) + "=";
    if (c.refusal)
        EXPECT_NE(trace.find(named + "\"" + c.value + "\" " + c.refusal), std::string::npos)
            << trace;
    else
        EXPECT_EQ(trace.find(named), std::string::npos) << trace;
}

constexpr const char* k20Digits = "99999999999999999999";

INSTANTIATE_TEST_SUITE_P(
    Table, EnvironmentLimit,
    ::testing::Values(
        LimitCase{"ConnectTimeoutHighest", "NORVPATCH_CONNECT_TIMEOUT", "3600", nullptr},
        LimitCase{"ConnectTimeoutPastHighest", "NORVPATCH_CONNECT_TIMEOUT", "3601",
                  "is not a whole number from 1 to 3600; the default, 10 s, is used"},
        LimitCase{"ConnectTimeoutOverflowing", "NORVPATCH_CONNECT_TIMEOUT", k20Digits,
                  "is not a whole number from 1 to 3600; the default, 10 s, is used"},
        LimitCase{"StallTimeoutHighest", "NORVPATCH_STALL_TIMEOUT", "3600", nullptr},
        LimitCase{"StallTimeoutPastHighest", "NORVPATCH_STALL_TIMEOUT", "3601",
                  "is not a whole number from 1 to 3600; the default, 15 s, is used"},
        LimitCase{"StallTimeoutOverflowing", "NORVPATCH_STALL_TIMEOUT", k20Digits,
                  "is not a whole number from 1 to 3600; the default, 15 s, is used"},
        LimitCase{"DeadlineHighest", "NORVPATCH_DEADLINE", "86400", nullptr},
        LimitCase{"DeadlinePastHighest", "NORVPATCH_DEADLINE", "86401",
                  "is not a whole number from 1 to 86400; the default, 60 s, is used"},
        LimitCase{"DeadlineOverflowing", "NORVPATCH_DEADLINE", k20Digits,
                  "is not a whole number from 1 to 86400; the default, 60 s, is used"},
        LimitCase{"DeadlineNegative", "NORVPATCH_DEADLINE", "-1",
                  "is not a whole number from 1 to 86400; the default, 60 s, is used"},
        LimitCase{"RateWindowHighest", "NORVPATCH_RATE_WINDOW", "86400", nullptr},
        LimitCase{"RateWindowPastHighest", "NORVPATCH_RATE_WINDOW", "86401",
                  "is not a whole number from 1 to 86400; the default, 30 s, is used"},
        LimitCase{"RateWindowOverflowing", "NORVPATCH_RATE_WINDOW", k20Digits,
                  "is not a whole number from 1 to 86400; the default, 30 s, is used"},
        LimitCase{"MinRateHighest", "NORVPATCH_MIN_RATE", "1073741824", nullptr},
        LimitCase{"MinRatePastHighest", "NORVPATCH_MIN_RATE", "1073741825",
                  "is not a whole number from 1 to 1073741824; the default, 1024 bytes/s, is "
                  "used"},
        LimitCase{"MinRateOverflowing", "NORVPATCH_MIN_RATE", k20Digits,
                  "is not a whole number from 1 to 1073741824; the default, 1024 bytes/s, is "
                  "used"},
        LimitCase{"MinRateZero", "NORVPATCH_MIN_RATE", "0",
                  "is not a whole number from 1 to 1073741824; the default, 1024 bytes/s, is "
                  "used"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
