// Binding a shared library's functions by name at start-up, as the system loader binds an
// executable's imports before the program runs.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/wintypes.h"

struct AFX_IMPORT {
    LPCSTR pszName;
    void* ppfn; // the address of the function pointer that receives the function
};

struct AFX_IMPORT_MODULE {
    LPCSTR pszFile; // a file name such as "libNorvPatch.so" or "NorvPatch.dll"
    std::span<const AFX_IMPORT> imports;
};

// Registers a module for AfxLoadImports; call it from a static object's constructor.
struct AfxImportRegistration {
    explicit AfxImportRegistration(const AFX_IMPORT_MODULE& module);
};

// Loads every registered module - from the executable's own folder first, then through the
// system's library path - and fills every function pointer. On the first failure returns FALSE
// with error naming the file or function and where it was looked for.
BOOL AfxLoadImports(std::string& error);

// For the system's half, which binds the modules: those registered, in order, and the two
// failures' texts - a library that could not be loaded from folder or the system's path (why:
// the system's own words), and a function missing from the library at where.
const std::vector<const AFX_IMPORT_MODULE*>& AfxRegisteredImports();
std::string AfxLibraryNotLoaded(LPCSTR file, const std::string& folder, const std::string& why);
std::string AfxFunctionNotFound(LPCSTR function, const std::string& where);
// A library that was found but would not load: why says what is wrong with it.
std::string AfxLibraryFoundNotLoaded(LPCSTR file, const std::string& why);
// A library built for the other processor width than the running program (32 or 64), named by
// its file, with which of the package's folders has the program that loads it: "NorvPatch.dll is
// a 32-bit library; this is the 64-bit PatchDriver. Use the one in the x86 folder."
std::string AfxLibraryOfOtherWidth(LPCSTR file, int libraryBits, int programBits,
                                   const std::string& program);
// A system message with its inserts (%1 up to %99, each with or without a !format! after it)
// filled with insert, as the system would fill them had the caller passed insert for each.
std::string AfxFillMessageInserts(const std::string& message, const std::string& insert);
// The folder the executable lies in, without a separator at its end; the first place looked in.
std::string AfxExecutableFolder();
