// main() of the suites that need nothing set up but the watchdog: a test that blocks (on a
// child it waits for, say) ends the run within seconds, naming itself.
#include <gtest/gtest.h>

#include "tests/support/Watchdog.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::Watchdog::Install();
    return RUN_ALL_TESTS();
}
