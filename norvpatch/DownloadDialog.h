// The Download dialog: the patch's progress (bytes, rate, time left) and Cancel; when the
// download fails it becomes the failure report (DialogParts.h).
// objectNames: "NorvPatchDownloadDialog", "fileLabel", "progressBar", "bytesLabel",
// "rateLabel", "timeLeftLabel", "cancelButton", and when configured "imageLabel", "helpButton".
#pragma once

#include <QElapsedTimer>

#include "norvpatch/DialogParts.h"

class QLabel;
class QProgressBar;

namespace norvpatch {

class DownloadDialog : public WaitWindow {
public:
    DownloadDialog(QWidget* parent, const DialogLook& look, const std::string& displayName,
                   const std::string& file, const std::string& hostName, std::uint64_t size,
                   bool attended);
    void ShowProgress(std::uint64_t received, std::int64_t expected) override;
    // The host the patch now comes from, and a line saying why when it is not the first.
    void ShowHost(const std::string& hostName, const std::string& note);

protected:
    void ResetProgress() override;

private:
    std::uint64_t m_size;
    std::string m_file;
    QLabel* m_what;
    QElapsedTimer m_clock;
    QProgressBar* m_bar;
    QLabel* m_bytes;
    QLabel* m_rate;
    QLabel* m_timeLeft;
};

// "12.3 MB" and the like, for the dialog (1 MB = 10^6 bytes).
std::string FormatBytes(double bytes);

} // namespace norvpatch
