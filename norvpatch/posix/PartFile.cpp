#include "norvpatch/PartFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "norvpatch/posix/UniqueFd.h"

namespace norvpatch {

namespace {
// The pages of the copy about to be replaced are of no more use; dropping them first keeps one
// copy in the page cache instead of two and makes its release in rename() cheap.
void DropCachedPages(const std::string& path) {
    const posix::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid())
        return;
    struct stat st {};
    if (fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode))
        posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_DONTNEED);
}
} // namespace

PartFile::PartFile(const std::string& destination)
    : m_destination(destination),
      m_name(destination + ".part-" + std::to_string(getpid()) + "-XXXXXX") {
    const int fd = mkostemp(m_name.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        m_notWritable = error == EACCES || error == EPERM || error == EROFS;
        m_error = std::strerror(error);
        return;
    }
    m_file = OpenFile(fd);
    m_made = true;
}

PartFile::~PartFile() {
    Discard();
}

void PartFile::Discard() {
    m_file = OpenFile();
    if (m_made && !m_placed)
        unlink(m_name.c_str());
    m_made = false;
}

bool PartFile::PutInPlace(const std::atomic<bool>& cancelled) {
    const bool executable = fchmod(int(m_file.Native()), S_IRWXU) == 0;
    const int chmodError = errno;
    std::string closeError;
    const bool closed = m_file.Close(closeError);
    if (!executable || !closed) {
        m_error = executable ? closeError : std::strerror(chmodError);
        return false;
    }
    if (cancelled)
        return false;
    DropCachedPages(m_destination);
    if (rename(m_name.c_str(), m_destination.c_str()) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    m_placed = true;
    return true;
}

bool ProcessGone(std::uint64_t pid) {
    if (pid == 0 || pid > std::uint64_t(INT_MAX))
        return false;
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace norvpatch
