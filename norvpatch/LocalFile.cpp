#include "norvpatch/LocalFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvpatch {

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

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error) {
    const QFileInfo info(QString::fromStdString(path));
    const std::string folder = info.absolutePath().toStdString();
    const mode_t old = umask(077);
    const bool made = QDir().mkpath(QString::fromStdString(folder));
    umask(old);
    if (!made) {
        error = "cannot make the folder " + folder;
        return false;
    }
    std::string temp = folder + "/." + info.fileName().toStdString() + ".XXXXXX";
    // mkstemp makes the file 0600 whatever the umask.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool written = done == text.size() && fsync(fd) == 0;
    const int saved = errno;
    if (close(fd) != 0 || !written) {
        error = std::strerror(written ? errno : saved);
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace norvpatch
