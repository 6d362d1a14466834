// A patch program for the unattended run: it leaves a mark beside itself (its own path and
// ".ran") with the command line it was given, and ends.
#include <windows.h>

#include <fstream>

int main(int, char**) {
    char szPath[MAX_PATH];
    GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::ofstream(std::string(szPath) + ".ran") << GetCommandLineA();
    return 0;
}
