// The Download window: the patch's file and host (and why, when it is not the first host), its
// progress (received, rate, time left, or how long it has waited for data), the configured
// bitmap, Cancel and, when configured, Help. When the download fails, its report takes the
// window's place.
#pragma once

#include "norvpatch/win32/WaitWindow.h"

namespace norvpatch::win32 {

class DownloadWindow : public WaitWindow {
public:
    DownloadWindow(HWND parent, const DialogLook& look, const std::string& displayName,
                   const std::string& file, const std::string& hostName, std::uint64_t size,
                   bool attended);
    void ShowProgress(std::uint64_t received, std::int64_t expected) override;
    void SetStallLimit(long seconds) { m_stallLimitSeconds = seconds; }
    void ShowHost(const std::string& hostName, const std::string& note);

protected:
    DialogTemplate Template() override;
    void Build() override;
    void ResetProgress() override;
    void Command(int id, int code, HWND control) override;
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    std::int64_t Elapsed() const;
    void ShowFileLabel();
    void ShowFigures(std::int64_t msSinceStart);

    DialogLook m_look;
    std::uint64_t m_size;
    std::string m_file;
    std::string m_hostName, m_note; // what the file label says
    std::uint64_t m_received = 0;   // the last progress, for a window not made yet
    std::int64_t m_lastDataMs = 0;  // when m_received last changed, or the host last did
    long m_stallLimitSeconds = 0;
    ULONGLONG m_start;
};

} // namespace norvpatch::win32
