// The numbers an environment limit takes: on both sides of its range's ends, and nothing but
// plain digits, however many.
#include <gtest/gtest.h>

#include "norvpatch/Limits.h"

namespace {

struct NumberCase {
    const char* name;
    const char* text;
    std::optional<std::int64_t> value; // within 1 to 86400
};
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << "\"";
}

class WholeNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumber, IsTakenOnlyWithinItsRange) {
    EXPECT_EQ(norvpatch::ParseWholeNumber(GetParam().text, 1, 86400), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WholeNumber,
    ::testing::Values(NumberCase{"Lowest", "1", 1}, NumberCase{"BelowTheLowest", "0", {}},
                      NumberCase{"Highest", "86400", 86400},
                      NumberCase{"AboveTheHighest", "86401", {}},
                      NumberCase{"LeadingZeros", "00000000000000000000000060", 60},
                      NumberCase{"MoreDigitsThan64Bits", "99999999999999999999", {}},
                      NumberCase{"FarMoreDigits", "184467440737095516161844674407370955161", {}},
                      NumberCase{"Empty", "", {}}, NumberCase{"Negative", "-5", {}},
                      NumberCase{"PlusSign", "+5", {}}, NumberCase{"LeadingBlank", " 5", {}},
                      NumberCase{"TrailingBlank", "5 ", {}}, NumberCase{"Unit", "5s", {}},
                      NumberCase{"Fraction", "1.5", {}}, NumberCase{"Hexadecimal", "0x10", {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
