#include "norvpatch/PatchDownload.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "norvpatch/BesideUi.h"
#include "norvpatch/Feed.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"
#include "norvpatch/PartFile.h"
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

// One download into one temporary file, over as many hosts as it takes.
class PatchFetch {
public:
    PatchFetch(const CatalogueEntry& entry, const std::string& destination, PartFile& part)
        : m_entry(entry), m_destination(destination), m_part(part),
          m_writer(std::make_unique<PatchWriter>(part.File())) {}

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
        const std::optional<FileStatus> older = StatusOf(m_destination);
        return m_entry.size <= kSmallWork && (!older || older->size <= kSmallWork);
    }

    // Off the UI thread unless small: makes the verified file executable and renames it over
    // destination.
    bool PutInPlace(const std::atomic<bool>& cancelled) {
        m_writer.reset();
        return m_part.PutInPlace(cancelled);
    }

    // Off the UI thread too unless small: what is left of a download that did not end in place.
    void Discard() {
        m_writer.reset();
        m_part.Discard();
    }

private:
    bool StartAgain() {
        m_writer->Finish();
        m_writer.reset();
        m_stored = 0;
        if (!m_part.File().Empty(m_error))
            return false;
        m_writer = std::make_unique<PatchWriter>(m_part.File());
        return true;
    }

    Attempt StorageFailed(Reason& why) {
        const std::string error = m_writer ? m_writer->Error() : m_error;
        Log("cannot write the patch file: " + error);
        why = {m_destination, "cannot write the patch (" + error + ")"};
        return Attempt::StorageFailed;
    }

    const CatalogueEntry& m_entry;
    const std::string& m_destination;
    PartFile& m_part;
    std::unique_ptr<PatchWriter> m_writer;
    std::string m_error;        // why the part file could not be emptied
    std::uint64_t m_stored = 0; // bytes of the file the writer holds (or has been given)
};
} // namespace

NR_RESULT FetchPatch(const std::vector<Host>& hosts, std::size_t chosen,
                     const CatalogueEntry& entry, const std::string& destination,
                     const NetworkSettings& network, DownloadView& view, VerifiedFile& patchFile,
                     Report& report) {
    RemoveStaleParts(destination);
    PartFile part(destination);
    if (!part.Made()) {
        Log("cannot create a file in the patch folder: " + part.Error());
        const std::string folder = destination.substr(0, destination.rfind('/'));
        report.Add(part.FolderNotWritable()
                       ? Reason{folder, "patch folder is not writable"}
                       : Reason{folder, "cannot create a file there (" + part.Error() + ")"});
        return NR_DOWNLOAD_FAILED;
    }
    const NetworkSettings net = network.ForPatch();
    PatchFetch fetch(entry, destination, part);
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
            RunJob(view, fetch.SmallToPutInPlace(), [&](const std::atomic<bool>& cancelled) {
                placed = fetch.PutInPlace(cancelled);
            });
            if (view.Cancelled() && !placed) {
                result = NR_USER_ABORTED;
                break;
            }
            if (!placed) {
                const std::string& text = part.Error();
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
