// The Download dialog: the patch's progress (bytes, rate, time left) and Cancel; when the
// download fails it becomes the failure report (DialogParts.h).
// objectNames: "NorvPatchDownloadDialog", "fileLabel", "progressBar", "bytesLabel",
// "rateLabel", "timeLeftLabel", "cancelButton", and when configured "imageLabel", "helpButton".
#pragma once

#include <QElapsedTimer>

#include "norvpatch/DownloadFigures.h"
#include "norvpatch/qt/DialogParts.h"

class QLabel;
class QProgressBar;

namespace norvpatch {

class DownloadDialog : public WaitWindow {
public:
    DownloadDialog(QWidget* parent, const DialogLook& look, const std::string& displayName,
                   const std::string& file, const std::string& hostName, std::uint64_t size,
                   bool attended);
    void ShowProgress(std::uint64_t received, std::int64_t expected) override;
    // The same, msSinceStart milliseconds after the download (or the attempt) began. Once no
    // byte has come for kWaitShownMs, the rate says that it waits and for how long instead of
    // the last figures, until bytes come again or another host is tried.
    void ShowProgressAt(std::uint64_t received, std::int64_t msSinceStart);
    static constexpr std::int64_t kWaitShownMs = DownloadFigures::kWaitShownMs;
    // How long a host may send nothing before the next is tried, for the waiting line; 0 when
    // not known.
    void SetStallLimit(long seconds) { m_stallLimitSeconds = seconds; }
    // The host the patch now comes from, and a line saying why when it is not the first.
    void ShowHost(const std::string& hostName, const std::string& note);

protected:
    void ResetProgress() override;
    // The widgets are made only when the window is first shown: an unattended download that
    // ends within the half second before it appears builds none of them.
    void Build() override;

private:
    void ShowFileLabel();

    DialogLook m_look;
    std::uint64_t m_size;
    std::string m_file;
    std::string m_hostName, m_note; // what the file label says
    std::uint64_t m_received = 0;   // the last progress, for a window not yet built
    std::int64_t m_lastDataMs = 0;  // when m_received last changed, or the host last did
    long m_stallLimitSeconds = 0;
    QElapsedTimer m_clock;
    QLabel* m_what = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_bytes = nullptr;
    QLabel* m_rate = nullptr;
    QLabel* m_timeLeft = nullptr;
};

} // namespace norvpatch
