// Starting a program and deleting a file, in the Windows API's terms, on POSIX.
#pragma once

#include "platform/wintypes.h"

#ifndef _WIN32 // on Windows: the system's own
// Windows' failure results of WinExec (any value up to 31 is a failure).
constexpr UINT ERROR_FILE_NOT_FOUND = 2;
constexpr UINT ERROR_PATH_NOT_FOUND = 3;
constexpr UINT ERROR_ACCESS_DENIED = 5;
constexpr UINT ERROR_BAD_FORMAT = 11;
constexpr UINT ERROR_GEN_FAILURE = 31;

// Starts the program that lpCmdLine names, with the arguments it gives, and returns at once
// without waiting for it. No command interpreter ever sees the text: ';', '|', "$()", backquotes,
// '*' and the like reach the program as plain characters.
//
// A text that starts with '/' and holds no double quote is one path, blanks and all, started
// with no arguments or not at all; any other text is split into words, the first being the
// program, looked up on PATH when it holds no '/' (the rules in full: CommandWords, in the POSIX
// half's commandline.h). No shorter or longer prefix of a path with blanks is ever tried.
//
// The program inherits the environment, the working folder and the standard streams, no other
// open file, and starts with every signal at its default and none blocked. uCmdShow is accepted
// for the caller's sake and has no effect: the program chooses how to show itself.
//
// Result: 33 when the program was started (any value above 31 means started);
// ERROR_FILE_NOT_FOUND for a null or blank text or a program that does not exist;
// ERROR_PATH_NOT_FOUND when a folder on the program's path is missing or is not a folder;
// ERROR_ACCESS_DENIED when the program may not be run (no permission, or it is a folder);
// ERROR_BAD_FORMAT when the file is not a program this system can run; 0 when the system is out of
// resources; ERROR_GEN_FAILURE for any other failure. Nothing is reported beyond the result.
// The program's end is collected in the background, so it never lingers as a zombie; other
// code that waits for its own children is not disturbed.
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

// Deletes the one file that lpFileName names, exactly that path: no pattern is expanded, a
// folder is never deleted (not even an empty one), and a symbolic link is removed itself, not
// what it points to. Result: TRUE when the file was deleted; FALSE for a null or empty name, a
// missing file, a folder, or a file that may not be deleted. Nothing else is reported.
BOOL DeleteFileA(LPCSTR lpFileName);
#endif
