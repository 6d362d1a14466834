// The temporary file a patch is downloaded into, "<patch>.part-<process id>-XXXXXX" beside the
// patch's place: one owner, which removes it on every way out unless it was put in place. The
// process id in the name lets a later run remove the part files of a process that was killed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "norvpatch/OpenFile.h"

namespace norvpatch {

class PartFile {
public:
    // Makes a new part file for destination (an absolute path whose folder exists).
    explicit PartFile(const std::string& destination);
    ~PartFile(); // closes it, and removes it unless it was put in place
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool Made() const { return m_made; }
    // When not made: whether the folder refuses new files (permissions, a read-only disk), and
    // the system's words.
    bool FolderNotWritable() const { return m_notWritable; }
    const std::string& Error() const { return m_error; }
    const std::string& Name() const { return m_name; }
    OpenFile& File() { return m_file; }

    // Makes it executable by its owner (the driver starts the patch), closes it and renames it
    // over the destination. False (Error() says why) when that failed or cancelled was set
    // before the rename.
    bool PutInPlace(const std::atomic<bool>& cancelled);
    // Closes and removes it now, unless it was put in place (as the owner's end would, but at
    // a time and on a thread of the caller's choosing: removing a large file takes a while).
    void Discard();

private:
    std::string m_destination;
    std::string m_name;
    OpenFile m_file;
    bool m_made = false;
    bool m_placed = false;
    bool m_notWritable = false;
    std::string m_error;
};

// Removes the part files of destination that processes which no longer exist left behind. A
// live process, even an unrelated one that got the id again, keeps its files, and so does a
// name the library did not make.
void RemoveStaleParts(const std::string& destination);

// The process id a part file's name holds after "<file>.part-" ("<id>-XXXXXX"), as this library
// writes it: plain decimal digits without a leading zero, then six characters. 0 for anything
// else, so that a name the library did not make (a sign, a blank, a number cut down to some
// other process's) is left alone rather than read leniently into some process's id.
std::uint64_t ProcessIdOfPartName(std::string_view rest);

// The system's side: whether a process id names no running process (false too for an id the
// system cannot have given, or one it will not say about).
bool ProcessGone(std::uint64_t pid);

} // namespace norvpatch
