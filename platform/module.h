// The path of the running executable.
#pragma once

#include <string>

#include "platform/wintypes.h"

// How the system writes paths: Posix ('/' between folders, case matters) or Windows ('\' or '/',
// drives and shares, case does not matter).
enum class PathStyle { Posix, Windows };
#ifdef _WIN32
constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif
// The characters that end a folder's name in a native path.
constexpr const char* kNativeSeparators = kNativePathStyle == PathStyle::Windows ? "\\/" : "/";

#ifndef _WIN32 // on Windows: the system's own
// Writes the full path of the running executable into filename (size bytes) when module is null;
// any other module handle is not known here and fails.
// Result: the path's length without the terminating zero when the path fits; size when it does
// not, with the path cut to size - 1 bytes (never inside a UTF-8 character) and zero-terminated;
// 0 when the path cannot be found out, module is not null, filename is null or size is 0 (the
// buffer then holds an empty string where it has room for one).
DWORD GetModuleFileNameA(HINSTANCE module, LPSTR filename, DWORD size);
#endif

// The full path of the running executable of any length, for the callers that must not be cut
// at a fixed buffer's size; empty when it cannot be found out.
std::string ExecutablePath();
