// The window one step of an operation runs under: the Win32 side of a WaitView
// (UserInterface.h), which WindowsUserInterface.h forwards to it. It is modal the way the
// library's windows are: its owner, the caller's window, takes no input while it shows. The
// user's cancel (Cancel, Escape, the close box) reaches the work it waits for; a window that may
// not be cancelled has no Cancel and no close box, and ignores Escape. A failed step's report
// (ReportDialog.h) takes the window's place until the user chose.
//
// An unattended window (no visible owner: nobody is there to answer it) shows itself only once
// it has been wanted for about half a second, so that quick steps open nothing; the window
// itself is made only when it first shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "norvpatch/UserInterface.h"
#include "norvpatch/win32/Dialog.h"

namespace norvpatch::win32 {

class Bitmap;

class WaitWindow : public Dialog {
public:
    // imageFile: the bitmap shown beside the window's parts and its report ("" for none).
    WaitWindow(HWND parent, const std::string& title, bool cancellable, bool attended,
               const std::string& imageFile);
    ~WaitWindow() override;

    void Appear();
    bool Cancelled() const { return m_stop != Stop::None; }
    bool TakeRestart();
    void SetProxyChooser(WaitView::ProxyChooser chooser) { m_chooseProxy = std::move(chooser); }
    virtual void ShowProgress(std::uint64_t, std::int64_t) {}
    // Pumps this thread's messages (this window's keys through the dialog manager) until work
    // has called finished, showing its progress about ten times a second; the user's cancel, or
    // new proxy settings, meanwhile call work.cancel.
    void WaitFor(const BesideWork& work);
    WaitView::Choice ShowReport(const std::string& headline,
                                const std::vector<std::string>& reasons,
                                const std::vector<std::string>& trace);
    void ShowWorking();

protected:
    bool Init() override;
    void Command(int id, int code, HWND control) override;
    // The subclass's parts, laid out once the window is made: Init calls it.
    virtual void Build() {}
    virtual void ResetProgress() {}
    void RequestCancel();
    const Bitmap& Picture();
    bool Cancellable() const { return m_cancellable; }
    std::wstring Title() const;
    // The window's style, for the templates: without a close box when it may not be cancelled.
    DWORD Style() const;

private:
    enum class Stop { None, Cancel, Restart };
    void StopWith(Stop why);
    void Show();
    void Hide();
    void AppearWhenDue();

    HWND m_parent;
    std::string m_title;
    bool m_cancellable;
    bool m_attended;
    std::string m_imageFile;
    std::unique_ptr<Bitmap> m_picture; // loaded when first needed
    Stop m_stop = Stop::None;
    std::function<void()> m_onCancel; // the running work's cancel, while WaitFor waits
    WaitView::ProxyChooser m_chooseProxy;
    ULONGLONG m_wantedSince = 0;  // when an unattended window was first asked to appear
    bool m_ownerDisabled = false; // by this window, while it shows
    bool m_placed = false;        // centred over its owner once
};

} // namespace norvpatch::win32
