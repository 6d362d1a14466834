// The process's entry point. The run-time library has split the command line into arguments
// by the system's rules.
#include "platform/winapp.h"

int main(int argc, char** argv) {
    AfxSetCommandLine(argc, argv);
    return AfxWinMain();
}
