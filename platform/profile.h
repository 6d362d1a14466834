// The profile (INI) file functions: one value of one key in one section, read or written.
// The file format and its fine points are those of platform/qt/profiletext.h.
#pragma once

#include "platform/wintypes.h"

#ifndef _WIN32 // on Windows: the system's own
// Copies the value of key in section of file into buffer (size bytes), or def without its
// trailing blanks when the file, the section or the key is missing or the file cannot be read
// (a null def is ""; a null file is one that cannot be read). A present key with nothing after
// its '=' gives "", not def. A null section or key asks for a list of names, which is not
// offered here: the buffer gets "" and the result is 0. The text is cut to at most size - 1 bytes,
// never inside a UTF-8 character, and zero-terminated. Returns the number of bytes copied without
// the zero; 0 and nothing written when size is 0.
//
// A file is parsed once and its parse serves every later call while the file keeps its stamp
// (device, inode, size, modification and change times), so a run of reads costs about one
// read of the file.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size,
                               LPCSTR file);

// Gives key in section of file the value value, creating the file, the section or the key as
// needed and leaving every other byte of the file as it was (see ProfileText::Set); a CR or LF
// in value is written as a space. A null value removes the key's line, a null key the whole
// section. When a read already gives what the write would make (the same value after trimming,
// a key or section already absent) the file is not touched; the leftovers of a killed save
// beside it are cleared then, once no writer holds their lock.
// The file is replaced atomically (a crash leaves the old file or the new one), keeps its
// permission bits, and a symbolic link is written through to its target. Writers of the same
// file in this and other processes take turns, so that no write is lost.
// Returns TRUE on success; FALSE, writing nothing, for a null section or file, or a name that
// would not read back as written (ProfileText::IsWritableSection and IsWritableKey: a CR or LF,
// an '=' in a key, a key starting with ';' or '['); FALSE also when the file cannot be read and
// replaced (it is read-only or no regular file, its folder is missing or not writable, the disk
// is full), the existing file then being unchanged.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
#endif
