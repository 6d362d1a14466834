#include "norvpatch/PatchDownload.h"

#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "norvpatch/BesideUi.h"
#include "norvpatch/Feed.h"
#include "norvpatch/Log.h"
#include "norvpatch/PatchWriter.h"
#include "norvpatch/Report.h"
#include "norvpatch/Transfer.h"
#include "norvpatch/UserInterface.h"
#include "norvpatch/VerifiedFile.h"

namespace norvpatch {

namespace {
// Work on files of at most this many bytes is done on the calling thread: it takes well under a
// millisecond, less than a thread of its own and the hand-overs would.
constexpr std::uint64_t kSmallWork = 256 * 1024;

// "<file>.part-<pid>-" of a process that no longer exists: left by a process that was killed.
// A live process, even an unrelated one that got the pid again, keeps its files.
// The pid in the rest of a part file's name ("<pid>-XXXXXX"), as this library writes it: plain
// decimal digits without a leading zero that fit a pid. Anything else gives 0, so that a name the
// library did not make (a sign, a blank, a number cut down to some other process's) is left
// alone rather than read leniently into the pid of a process that is gone.
pid_t PidOfPartName(std::string_view rest) {
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || rest.size() - dash - 1 != 6 ||
        rest[0] == '0')
        return 0;
    long long pid = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
        if (pid > std::numeric_limits<pid_t>::max())
            return 0;
    }
    return pid_t(pid);
}

void RemoveStaleParts(const std::string& destination) {
    const QFileInfo info(QString::fromStdString(destination));
    const std::string folder = info.absolutePath().toStdString();
    const std::string prefix = info.fileName().toStdString() + ".part-";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const pid_t pid = PidOfPartName(std::string_view(name).substr(prefix.size()));
        if (pid <= 0)
            continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (unlinkat(dirfd(dir), name.c_str(), 0) == 0)
            Log("removed " + Quoted(name) + ", left by process " + std::to_string(pid));
    }
    closedir(dir);
}

// The pages of the copy about to be replaced are of no more use; dropping them first keeps one
// copy in the page cache instead of two and makes its release in rename() cheap.
void DropCachedPages(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// One download into one temporary file, over as many hosts as it takes.
class PatchFetch {
public:
    PatchFetch(const CatalogueEntry& entry, const std::string& destination, std::string tmpName,
               int fd)
        : m_entry(entry), m_destination(destination), m_tmpName(std::move(tmpName)), m_fd(fd),
          m_writer(std::make_unique<PatchWriter>(fd)) {}

    enum class Attempt { Verified, HostFailed, Cancelled, StorageFailed };

    Attempt From(const Host& host, const NetworkSettings& net, DownloadView& view, Reason& why) {
        const std::string url = FileUrl(host.url, m_entry.file);
        Transfer t(url, net, [this](const char* data, std::size_t n) {
            m_stored += n;
            return m_stored <= m_entry.size && m_writer->Write(data, n);
        });
        if (m_stored > 0 && m_stored < m_entry.size)
            t.ResumeFrom(m_stored, m_entry.size, [this](std::uint64_t offset) {
                if (offset == 0) {
                    Log("the host sends the whole file; starting again");
                    m_stored = 0;
                    return m_writer->Restart();
                }
                return true;
            });
        else if (m_stored > 0 && !StartAgain())
            return StorageFailed(why);
        if (!RunTransfer(t, view))
            return Attempt::Cancelled;

        const TransferOutcome& out = t.Outcome();
        bool stored = false, complete = false;
        RunJob(view, m_entry.size <= kSmallWork, [&](const std::atomic<bool>&) {
            complete = out.ok && m_stored == m_entry.size;
            stored = complete ? m_writer->Finish() : m_writer->Drain();
        });
        if (!stored)
            return StorageFailed(why);
        const std::uint64_t offered = m_stored;
        m_stored = m_writer->Written();
        if (offered > m_entry.size) {
            // The sink refused the byte beyond the announced size; none of them can be trusted
            // for a resume.
            Log("more than the catalogue's " + std::to_string(m_entry.size) + " bytes");
            why = {url, "size differs from the catalogue"};
            m_stored = m_entry.size;
            return Attempt::HostFailed;
        }
        if (!out.ok) {
            why = TransferReason(url, out); // the transfer logged its error
            return Attempt::HostFailed;
        }
        if (!complete) {
            Log("size " + std::to_string(m_stored) + " differs from the catalogue's " +
                std::to_string(m_entry.size));
            why = {url, "size differs from the catalogue"};
        } else if (m_writer->HexDigest() != m_entry.sha256) {
            Log("sha256 " + m_writer->HexDigest() + " differs from the catalogue's " +
                m_entry.sha256);
            why = {url, "SHA-256 differs from the catalogue"};
        } else {
            return Attempt::Verified;
        }
        // Nothing of these bytes can be trusted for a resume.
        m_stored = m_entry.size;
        return Attempt::HostFailed;
    }

    // Whether PutInPlace is cheap: renaming over an older copy frees that copy's blocks.
    bool SmallToPutInPlace() const {
        struct stat st {};
        return m_entry.size <= kSmallWork &&
               (lstat(m_destination.c_str(), &st) != 0 || std::uint64_t(st.st_size) <= kSmallWork);
    }

    // Off the UI thread unless small: makes the verified file executable and renames it over
    // destination.
    bool PutInPlace(const std::atomic<bool>& cancelled) {
        // The driver starts the patch itself, so its owner must be able to execute it.
        bool ok = fchmod(m_fd, S_IRWXU) == 0;
        ok = close(m_fd) == 0 && ok;
        m_fd = -1;
        if (!ok || cancelled)
            return false;
        DropCachedPages(m_destination);
        return rename(m_tmpName.c_str(), m_destination.c_str()) == 0;
    }

    // Off the UI thread too unless small: what is left of a download that did not end in place.
    void Discard() {
        m_writer.reset();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        unlink(m_tmpName.c_str());
    }

private:
    bool StartAgain() {
        m_writer->Finish();
        m_writer.reset();
        m_stored = 0;
        if (ftruncate(m_fd, 0) != 0 || lseek(m_fd, 0, SEEK_SET) != 0)
            return false;
        m_writer = std::make_unique<PatchWriter>(m_fd);
        return true;
    }

    Attempt StorageFailed(Reason& why) {
        const std::string error = std::strerror(m_writer ? m_writer->Error() : errno);
        Log("cannot write the patch file: " + error);
        why = {m_destination, "cannot write the patch (" + error + ")"};
        return Attempt::StorageFailed;
    }

    const CatalogueEntry& m_entry;
    const std::string& m_destination;
    std::string m_tmpName;
    int m_fd;
    std::unique_ptr<PatchWriter> m_writer;
    std::uint64_t m_stored = 0; // bytes of the file the writer holds (or has been given)
};
} // namespace

NR_RESULT FetchPatch(const std::vector<Host>& hosts, std::size_t chosen,
                     const CatalogueEntry& entry, const std::string& destination,
                     const NetworkSettings& network, DownloadView& view, VerifiedFile& patchFile,
                     Report& report) {
    RemoveStaleParts(destination);
    std::string tmpName = destination + ".part-" + std::to_string(getpid()) + "-XXXXXX";
    const int fd = mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Log("cannot create a file in the patch folder: " + std::string(std::strerror(error)));
        const std::string folder = destination.substr(0, destination.rfind('/'));
        report.Add(error == EACCES || error == EPERM || error == EROFS
                       ? Reason{folder, "patch folder is not writable"}
                       : Reason{folder, "cannot create a file there (" +
                                            std::string(std::strerror(error)) + ")"});
        return NR_DOWNLOAD_FAILED;
    }
    const NetworkSettings net = network.ForPatch();
    PatchFetch fetch(entry, destination, tmpName, fd);
    view.SetStallLimit(net.stallTimeoutSeconds);
    view.ShowHost(hosts[chosen].name, "");

    NR_RESULT result = NR_DOWNLOAD_FAILED;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const Host& host = hosts[(chosen + i) % hosts.size()];
        Reason why;
        const PatchFetch::Attempt a = fetch.From(host, net, view, why);
        if (a == PatchFetch::Attempt::Cancelled) {
            result = NR_USER_ABORTED;
            break;
        }
        if (a == PatchFetch::Attempt::StorageFailed) {
            report.Add(why);
            break;
        }
        if (a == PatchFetch::Attempt::Verified) {
            bool placed = false;
            int error = 0;
            RunJob(view, fetch.SmallToPutInPlace(), [&](const std::atomic<bool>& cancelled) {
                placed = fetch.PutInPlace(cancelled);
                error = errno;
            });
            if (view.Cancelled() && !placed) {
                result = NR_USER_ABORTED;
                break;
            }
            if (!placed) {
                const std::string text = std::strerror(error);
                Log("cannot put the patch file in place: " + text);
                report.Add(destination, "cannot put the patch in place (" + text + ")");
                break;
            }
            Log("patch verified: " + Quoted(destination));
            patchFile.Set(destination, entry.size, entry.sha256);
            return NR_PATCH_DOWNLOADED;
        }
        report.Add(why);
        if (i + 1 < hosts.size()) {
            const Host& next = hosts[(chosen + i + 1) % hosts.size()];
            Log("host " + Quoted(host.name) +
                " failed; trying the next host: " + Quoted(next.name));
            view.ShowHost(next.name, host.name + ": " + why.happened + "; trying the next host");
        }
    }
    RunJob(view, entry.size <= kSmallWork, [&](const std::atomic<bool>&) { fetch.Discard(); });
    return result;
}

} // namespace norvpatch
