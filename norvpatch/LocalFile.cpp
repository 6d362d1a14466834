#include "norvpatch/LocalFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace norvpatch {

std::string UserBaseFolder(const char* variable, const char* belowHome) {
    const QString base = qEnvironmentVariable(variable);
    // The base directory rules ignore a relative value.
    if (base.isEmpty() || QDir::isRelativePath(base))
        return (QDir::homePath() + "/" + belowHome).toStdString();
    return base.toStdString();
}

LocalRead ReadRegularFile(const std::string& path, std::size_t limit) {
    LocalRead r;
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        if (path.empty() || errno == ENOENT || errno == ENOTDIR)
            r.missing = true;
        else
            r.error = std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = "not a regular file";
        return r;
    }
    // Non-blocking too, in case the name was swapped for something else since the look.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.error = std::strerror(errno);
        return r;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        r.error = "not a regular file";
        return r;
    }
    if (std::uint64_t(st.st_size) > limit) {
        close(fd);
        r.error = "larger than " + std::to_string(limit) + " bytes";
        return r;
    }
    r.text.resize(std::size_t(st.st_size));
    std::size_t have = 0;
    char extra = 0;
    for (;;) {
        // One byte past the size seen: a file that grew since is caught, not cut.
        const bool full = have == r.text.size();
        const ssize_t n =
            full ? read(fd, &extra, 1) : read(fd, r.text.data() + have, r.text.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = std::strerror(errno);
            break;
        }
        if (n == 0) {
            r.text.resize(have);
            r.ok = true;
            break;
        }
        if (full) {
            r.error = "changed while it was read";
            break;
        }
        have += std::size_t(n);
    }
    close(fd);
    if (!r.ok)
        r.text.clear();
    return r;
}

namespace {
std::string Reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Makes folder and the folders above it that are missing, each for its owner only. mkdir's own
// mode rather than a narrower umask: the umask is the whole process's, other threads included.
std::string MakeFolders(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat st {};
        if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot make the folder " + Reason(part, errno);
        if (end == std::string::npos)
            return "";
    }
}

// A temporary file beside the one it replaces, removed on every way out unless it took its name.
class TempFile {
public:
    explicit TempFile(std::string pattern) : m_path(std::move(pattern)) {
        m_fd = mkostemp(m_path.data(), O_CLOEXEC); // 0600 whatever the umask, a name nobody holds
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (m_fd >= 0)
            close(m_fd);
        if (!m_renamed)
            unlink(m_path.c_str());
    }
    bool Opened() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    bool Write(std::string_view text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(m_fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            done += std::size_t(n);
        }
        return fsync(m_fd) == 0;
    }
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }
    // rename() replaces the name itself: a symbolic link there is replaced, not followed.
    bool RenameTo(const std::string& path) {
        m_renamed = rename(m_path.c_str(), path.c_str()) == 0;
        return m_renamed;
    }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_renamed = false;
};
} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error,
                         bool makeFolders) {
    const QFileInfo info(QString::fromStdString(path));
    const std::string folder = info.absolutePath().toStdString();
    if (makeFolders) {
        error = MakeFolders(folder);
        if (!error.empty())
            return false;
    }
    TempFile file(folder + "/." + info.fileName().toStdString() + ".XXXXXX");
    if (!file.Opened())
        error = "cannot make a file in " + Reason(folder, errno);
    else if (!file.Write(text) || !file.Close())
        error = "cannot write " + Reason(file.Path(), errno);
    else if (!file.RenameTo(path))
        error = "cannot replace " + Reason(path, errno);
    else
        return true;
    return false;
}

} // namespace norvpatch
