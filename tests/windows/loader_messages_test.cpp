// The start-up messages' parts that the loader builds from the system's texts: inserts filled
// as the system would fill them with the library's path, whatever form the insert takes.
#include "platform/loader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct InsertRow {
    const char* name;
    const char* pszMessage;
    const char* pszFilled;
};

class WindowsMessageInserts : public testing::TestWithParam<InsertRow> {};

TEST_P(WindowsMessageInserts, AreFilledWithTheLibrarysPath) {
    EXPECT_EQ(AfxFillMessageInserts(GetParam().pszMessage, "C:\\x\\NorvPatch.dll"),
              GetParam().pszFilled);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, WindowsMessageInserts,
    testing::Values(
        InsertRow{"Leading", "%1 is not a valid Win32 application.",
                  "C:\\x\\NorvPatch.dll is not a valid Win32 application."},
        InsertRow{"Trailing", "Bad EXE format for %1.", "Bad EXE format for C:\\x\\NorvPatch.dll."},
        InsertRow{"WithAFormat", "%1!s! needs %2!u!.",
                  "C:\\x\\NorvPatch.dll needs C:\\x\\NorvPatch.dll."},
        InsertRow{"TwoDigits", "[%12]", "[C:\\x\\NorvPatch.dll]"},
        InsertRow{"NoInsert", "Module not found.", "Module not found."},
        InsertRow{"APercentThatIsNoInsert", "100% or %0 or %a or %", "100% or %0 or %a or %"},
        InsertRow{"AnUnclosedFormatStaysText", "%1!s", "C:\\x\\NorvPatch.dll!s"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
