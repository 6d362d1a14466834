// The settings path for Windows paths: the rule as it stands for drives, backslashes and the
// debug and release folders, and the rows where it is mended (a dot in a folder, "debug" or
// "release" inside a longer name, a cut that would leave only the drive or the share).
#pragma once

#include <ostream>
#include <string>

namespace windows_paths {

struct PathCase {
    const char* name;
    std::string executable;
    std::string settings;
};

inline void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

inline const PathCase kPathCases[] = {
    {"BesideTheExecutableLowerCased", "C:\\Program Files\\Patch Tools\\Driver.exe",
     "c:\\program files\\patch tools\\driver.ini"},
    {"DebugBuildSharesTheProjectFile", "D:\\Src\\Driver\\Debug\\Driver.exe", "d:\\src\\driver.ini"},
    {"ReleaseBuildSharesTheProjectFile", "D:\\Src\\Driver\\Release\\Driver.exe",
     "d:\\src\\driver.ini"},
    {"FileNamedDebugIsCut", "C:\\x\\DEBUG.EXE", "c:\\x.ini"},
    {"DotInAFolderIsHarmless", "C:\\Tools\\Build.7\\Driver.exe", "c:\\tools\\build.7\\driver.ini"},
    // Mended: the cut would fall on the folder's dot, giving c:\tools\build.ini.
    {"DotInAFolderIsNoExtension", "C:\\Tools\\Build.7\\Driver", "c:\\tools\\build.7\\driver.ini"},
    // Mended: "\debug" inside a longer name would leave c:.ini, a path relative to the drive's
    // current folder.
    {"DebugOnlyAsAWholeName", "C:\\Debugger\\Driver.exe", "c:\\debugger\\driver.ini"},
    {"ReleaseOnlyAsAWholeName", "E:\\Releases\\Driver.exe", "e:\\releases\\driver.ini"},
    // Mended: no cut that leaves only the drive or the share.
    {"NoCutToTheDrive", "C:\\Debug\\Driver.exe", "c:\\debug\\driver.ini"},
    {"NoCutToTheShare", "\\\\Server\\Share\\Release\\Driver.exe",
     "\\\\server\\share\\release\\driver.ini"},
    {"ShareKeepsItsFolders", "\\\\Server\\Share\\Src\\Debug\\Driver.exe",
     "\\\\server\\share\\src.ini"},
    {"ForwardSlashesSeparateToo", "C:/Src/Driver/Debug/Driver.exe", "c:/src/driver.ini"},
    {"DebugCutFirstThenRelease", "C:\\p\\Release\\Debug\\Driver.exe", "c:\\p.ini"},
};

} // namespace windows_paths
