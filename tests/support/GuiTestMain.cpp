// main() of the driver's tests: Qt's application first, then the patch library's imports bound
// as the program binds them (here they find the recording fake beside the test executable). A
// test that blocks ends the run within seconds, naming itself.
#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "platform/loader.h"
#include "tests/support/Watchdog.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::Watchdog::Install();
    std::string strError;
    if (!AfxLoadImports(strError)) {
        std::fprintf(stderr, "%s\n", strError.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
