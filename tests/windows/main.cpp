// main() of the Windows tests: the patch library's imports bound as the program binds them
// (here they find the recording fake beside the test executable), then every test, under the
// watchdog that ends a blocked run naming the test.
#include "platform/loader.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::Watchdog::Install();
    std::string strError;
    if (!AfxLoadImports(strError)) {
        std::fprintf(stderr, "%s\n", strError.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
