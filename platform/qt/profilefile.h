// The file side of the profile functions: reading a whole file together with a stamp that tells
// whether it has changed since, taking turns with other writers, and replacing a file's contents
// atomically. Every call reports failure as a value and changes nothing it cannot finish.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What identifies a file's state without reading it. Two equal stamps taken while one of them
// is held open (see OpenFile) mean the same file, unchanged unless it was rewritten in place
// within the file system's time stamp granularity keeping its size.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// An open file. Holding it keeps the file's inode from being reused for another file, which is
// what makes a stamp compare safely against later ones.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    int Descriptor() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

enum class PathKind { Regular, Missing, Other };

// What path names (links followed): a regular file, nothing (in an existing folder or not), or
// something else or nothing that can be looked at.
PathKind KindOf(const std::string& path);

// The stamp of the file path names (links followed); nullopt when it is no regular file.
std::optional<FileStamp> StampOf(const std::string& path);

// An open file with the stamp it had when it was opened, read or written.
struct StampedFile {
    OpenFile file;
    FileStamp stamp;
    bool stable = true; // false when the file changed while it was read: the stamp says nothing
};

enum class OpenResult { Opened, Missing, Failed };

// Opens path (links followed) for reading, or for reading and writing when forWriting, and
// stamps it. Missing when no file has that name; Failed when it cannot be opened so or is no
// regular file.
OpenResult OpenRegular(const std::string& path, bool forWriting, StampedFile& out);

// The whole contents of an opened file, its stamp renewed; false when it cannot be read.
bool ReadWhole(StampedFile& file, std::string& bytes);

// The file a write through path must replace: path with every symbolic link at its end
// followed (a link to a missing file gives that file's path). Empty when the links loop.
std::string FinalTarget(const std::string& path);

// An exclusive advisory lock held by the writers of one file while alive. It lies on a lock file
// beside the target, never on the target itself, which is renamed over by every write; the lock
// file is removed when the lock is given up.
class WriterLock {
public:
    // Waits for the lock of target. nullopt when the lock file cannot be made (missing folder,
    // no rights) or locked.
    static std::optional<WriterLock> Acquire(const std::string& target);
    // The lock of target if nobody holds it now; nullopt at once otherwise.
    static std::optional<WriterLock> TryAcquire(const std::string& target);

    WriterLock(WriterLock&&) noexcept;
    WriterLock& operator=(WriterLock&&) = delete;
    ~WriterLock();

private:
    static std::optional<WriterLock> Take(const std::string& target, bool wait);
    WriterLock(std::string path, OpenFile file) : path_(std::move(path)), file_(std::move(file)) {}
    std::string path_;
    OpenFile file_;
};

// Replaces target's contents with bytes: a temporary file beside it gets the bytes and, when
// mode is given, those permission bits (else the usual ones for a new file), is flushed to the
// disk and renamed over target. The caller holds target's WriterLock. On success the new file is
// returned open with its stamp; on failure target is as it was and no temporary file is left.
std::optional<StampedFile> ReplaceContents(const std::string& target, const std::string& bytes,
                                           std::optional<unsigned> mode);

// Removes the lock and temporary files a killed writer of target left beside it, when they are
// provably stale: nobody holds their lock. Touches nothing when there are none.
void ClearStaleHelpers(const std::string& target);

// The permission bits of an open file; nullopt when they cannot be read.
std::optional<unsigned> PermissionsOf(const OpenFile& file);
