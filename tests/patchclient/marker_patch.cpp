// A stand-in for a downloaded patch: it writes its arguments, one per line, into the file named
// by MARKER_FILE, so a test can see that it was started and with what.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* pszMarker = std::getenv("MARKER_FILE");
    if (!pszMarker)
        return 1;
    FILE* pFile = std::fopen(pszMarker, "w");
    if (!pFile)
        return 1;
    std::fprintf(pFile, "started\n");
    for (int i = 1; i < argc; ++i)
        std::fprintf(pFile, "%s\n", argv[i]);
    std::fclose(pFile);
    return 0;
}
