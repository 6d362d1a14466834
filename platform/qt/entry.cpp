// The process's entry point: the Qt application, then the framework's start-up.
#include <QApplication>

#include "platform/winapp.h"

int main(int argc, char** argv) {
    AfxSetCommandLine(argc, argv);
    // Qt sees no argument of the user's: every argument belongs to the program, and none may
    // change how the toolkit behaves (-style, -reverse, -platform ...).
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // The program's windows come and go inside InitInstance; the last one closing must not end
    // the nested loops still running.
    QApplication::setQuitOnLastWindowClosed(false);
    return AfxWinMain();
}
