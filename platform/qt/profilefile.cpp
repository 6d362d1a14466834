#include "platform/qt/profilefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

FileStamp StampFrom(const struct stat& st) {
    FileStamp s;
    s.device = std::uint64_t(st.st_dev);
    s.inode = std::uint64_t(st.st_ino);
    s.size = std::uint64_t(st.st_size);
    s.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

std::optional<FileStamp> StampOfDescriptor(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampFrom(st);
}

// The folder part of path with its trailing slash ("" for a bare name), and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The hidden helper file of target with the given suffix, in target's folder.
std::string Beside(const std::string& target, const char* suffix) {
    auto [folder, name] = SplitPath(target);
    return folder + "." + name + suffix;
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// Reads from the start of the file up to its end, expecting sizeHint bytes: a file that grows
// while it is read shows in its stamp, which the caller compares.
bool ReadAll(int fd, std::uint64_t sizeHint, std::string& out) {
    out.resize(std::size_t(sizeHint));
    std::size_t have = 0;
    while (have < out.size()) {
        const ssize_t n = pread(fd, out.data() + have, out.size() - have, off_t(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    out.resize(have);
    return true;
}

} // namespace

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

OpenFile::~OpenFile() {
    if (fd_ >= 0)
        close(fd_);
}

PathKind KindOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? PathKind::Missing : PathKind::Other;
    return S_ISREG(st.st_mode) ? PathKind::Regular : PathKind::Other;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampFrom(st);
}

OpenResult OpenRegular(const std::string& path, bool forWriting, StampedFile& out) {
    // Not blocking on open keeps a FIFO or device under the settings file's name from hanging
    // the program; such a file is refused as soon as its type is seen.
    const int flags = (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    const int fd = open(path.c_str(), flags);
    if (fd < 0)
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Failed;
    OpenFile file(fd);
    const auto stamp = StampOfDescriptor(fd);
    if (!stamp)
        return OpenResult::Failed;
    out.file = std::move(file);
    out.stamp = *stamp;
    out.stable = true;
    return OpenResult::Opened;
}

bool ReadWhole(StampedFile& file, std::string& bytes) {
    const int fd = file.file.Descriptor();
    if (!ReadAll(fd, file.stamp.size, bytes))
        return false;
    const auto after = StampOfDescriptor(fd);
    if (!after)
        return false;
    file.stable = *after == file.stamp && after->size == bytes.size();
    file.stamp = *after;
    return true;
}

std::optional<unsigned> PermissionsOf(const OpenFile& file) {
    struct stat st;
    if (fstat(file.Descriptor(), &st) != 0)
        return std::nullopt;
    return unsigned(st.st_mode & 07777);
}

std::string FinalTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current; // what is not a link is the target; the caller's calls judge the rest
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || std::size_t(n) >= link.size())
            return {};
        link.resize(std::size_t(n));
        current = link.starts_with('/') ? link : SplitPath(current).first + link;
    }
    return {};
}

std::optional<WriterLock> WriterLock::Acquire(const std::string& target) {
    return Take(target, true);
}

std::optional<WriterLock> WriterLock::TryAcquire(const std::string& target) {
    return Take(target, false);
}

std::optional<WriterLock> WriterLock::Take(const std::string& target, bool wait) {
    const std::string path = Beside(target, ".lock");
    for (;;) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EACCES) // made by another user: reading is enough to lock
            fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        OpenFile file(fd);
        int locked;
        do
            locked = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)
            return std::nullopt;
        // The holder before us removes the lock file when it is done, so the file we waited on
        // may no longer be the one under the name: only a lock on the file the name still
        // gives is the lock.
        struct stat held, named;
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return WriterLock(path, std::move(file));
    }
}

WriterLock::WriterLock(WriterLock&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)) {
    other.path_.clear();
}

WriterLock::~WriterLock() {
    if (!file_.IsOpen())
        return;
    // Removed while still locked, so that a waiter on this file sees that it is stale.
    unlink(path_.c_str());
}

void ClearStaleHelpers(const std::string& target) {
    struct stat st;
    const std::string temp = Beside(target, ".tmp");
    if (target.empty() ||
        (lstat(Beside(target, ".lock").c_str(), &st) != 0 && lstat(temp.c_str(), &st) != 0))
        return;
    // Writers make and rename the temporary file only while they hold the lock, and give the
    // lock up by removing its file: with the lock held here, whatever is left is stale.
    if (auto lock = WriterLock::TryAcquire(target))
        unlink(temp.c_str());
}

std::optional<StampedFile> ReplaceContents(const std::string& target, const std::string& bytes,
                                           std::optional<unsigned> mode) {
    // The name is fixed, since the writers of target take turns: the leftover of a writer that
    // was killed is removed here rather than piling up. O_EXCL also refuses a link planted there.
    const std::string temp = Beside(target, ".tmp");
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::nullopt;
    OpenFile file(fd);
    const bool written = (!mode || fchmod(fd, mode_t(*mode)) == 0) && WriteAll(fd, bytes) &&
                         fdatasync(fd) == 0 && rename(temp.c_str(), target.c_str()) == 0;
    if (!written) {
        unlink(temp.c_str());
        return std::nullopt;
    }
    // Taken after the rename, which changes the file's ctime.
    const auto stamp = StampOfDescriptor(fd);
    StampedFile result;
    result.file = std::move(file);
    result.stable = stamp.has_value();
    if (stamp)
        result.stamp = *stamp;
    return result;
}
