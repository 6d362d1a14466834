// Opening a file that must be a regular one, on POSIX systems: for the library's own files and
// for folder and file:// feeds. The name is looked at before it is opened, since opening a FIFO
// or a device can block or have effects of its own; it is opened non-blocking and checked again
// once open, in case it was swapped for something else since the look.
#pragma once

#include <string>
#include <sys/stat.h>

namespace norvpatch {

struct OpenedRegularFile {
    int fd = -1;             // open for reading when >= 0; the caller closes it
    bool missing = false;    // no such file, nor folder on the way (fd < 0, error empty)
    bool notRegular = false; // a folder, FIFO, device... (fd < 0, error says so)
    std::string error;       // why fd < 0 otherwise, in words (the system's, for a failed call)
    struct stat st {};       // the open file's status
};

OpenedRegularFile OpenRegularFile(const std::string& path);

} // namespace norvpatch
