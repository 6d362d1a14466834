// The platform's process and message-box functions run inside a Qt application, as in the
// program.
#include <QApplication>

#include <gtest/gtest.h>

#include "tests/support/Watchdog.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing_support::Watchdog::Install(); // a child that never ends ends the run, named
    return RUN_ALL_TESTS();
}
