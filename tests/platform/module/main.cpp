#include <gtest/gtest.h>

#include <iostream>

#include "platform/module.h"
#include "tests/support/Watchdog.h"

int main(int argc, char** argv) {
    // The helper mode of ExecutablePath.LongerThanAFixedBuffer: the path in full, then as a
    // 260-byte buffer gets it, then what that call returned.
    if (argc == 2 && std::string(argv[1]) == "--print-executable-path") {
        char buffer[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
        std::cout << ExecutablePath() << '\n' << buffer << '\n' << n << '\n';
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    testing_support::Watchdog::Install(); // the copy it runs from a deep folder included
    return RUN_ALL_TESTS();
}
