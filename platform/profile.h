// The profile (INI) file functions: one value of one key in one section, read or written.
// The file format and its fine points are those of platform/qt/profiletext.h. None of the name,
// value or path arguments may be null.
#pragma once

#include "platform/wintypes.h"

// Copies the value of key in section of file into buffer (size bytes), or def when the file,
// the section or the key is missing or the file cannot be read. A present key with nothing
// after its '=' gives "", not def. The text is cut to at most size - 1 bytes, never inside a
// UTF-8 character, and zero-terminated. Returns the number of bytes copied without the zero;
// 0 and nothing written when size is 0.
//
// A file is parsed once and its parse serves every later call while the file keeps its stamp
// (device, inode, size, modification and change times), so a run of reads costs about one
// read of the file.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size,
                               LPCSTR file);

// Gives key in section of file the value value, creating the file, the section or the key as
// needed and leaving every other byte of the file as it was (see ProfileText::Set); a CR or LF
// in value is written as a space. When the key already has that value the file is not touched.
// The file is replaced atomically (a crash leaves the old file or the new one), keeps its
// permission bits, and a symbolic link is written through to its target. Writers of the same
// file in this and other processes take turns, so that no write is lost.
// Returns TRUE on success; FALSE when the file cannot be read and replaced (it is read-only or
// no regular file, its folder is missing or not writable, the disk is full), the existing file
// then being unchanged.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
