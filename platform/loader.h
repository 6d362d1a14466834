// Binding a shared library's functions by name at start-up, as the system loader binds an
// executable's imports before the program runs.
#pragma once

#include <span>
#include <string>

#include "platform/wintypes.h"

struct AFX_IMPORT {
    LPCSTR pszName;
    void* ppfn; // the address of the function pointer that receives the function
};

struct AFX_IMPORT_MODULE {
    LPCSTR pszFile; // a file name such as "libNorvPatch.so"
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
