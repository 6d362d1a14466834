// The small window shown while the library looks for a patch: what it is doing (on one line, a
// long URL shortened in its middle), a busy strip, "Proxy..." and, when the caller allows
// cancelling, Cancel. When the lookup fails, its report takes the window's place.
#pragma once

#include "norvpatch/win32/WaitWindow.h"

namespace norvpatch::win32 {

class ProgressWindow : public WaitWindow {
public:
    ProgressWindow(HWND parent, const std::string& title, bool cancellable, bool attended);
    // before, url and after on one line; when they do not fit, the url loses its middle.
    void SetStatus(const std::string& before, const std::string& url, const std::string& after);

protected:
    DialogTemplate Template() override;
    void Build() override;
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void ShowStatus();
    void DrawBusy(const DRAWITEMSTRUCT& item) const;

    std::wstring m_before, m_url, m_after; // kept for a window not made yet
    std::wstring m_whole;                  // the status unshortened, for its tool tip
    unsigned m_phase = 0;                  // where the busy strip's block is
    HWND m_tip = nullptr;                  // the status line's tool tip, a child of the window
};

} // namespace norvpatch::win32
