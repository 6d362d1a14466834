// norvpatch_probe SERVER...: one unattended NR_CheckForPatch in a process of its own, for what the
// library does once per process (it reads the user's proxy choice at its first operation).
// Prints the result code; the environment (XDG_CONFIG_HOME, NORVPATCH_LOG) is the caller's.
#include <QApplication>
#include <cstdio>

#include "tests/norvpatch/Support.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing_support::LibraryConfig s;
    s.parent = nullptr;
    s.servers.assign(argv + 1, argv + argc);
    testing_support::Configure(s);
    std::printf("%d\n", NR_CheckForPatch(false));
    return 0;
}
