// The failure report: the headline, one line per reason (each wrapped to the list's width, a
// word too wide for a line shortened in its middle; the whole line stays the item's text), the
// operation's trace behind Details (whose text becomes "Hide Details"), and Retry (the default
// button), "Proxy..." (only with a chooser) and Close (also Escape and the close box).
#pragma once

#include <string>
#include <vector>

#include "norvpatch/UserInterface.h"
#include "norvpatch/win32/Dialog.h"

namespace norvpatch::win32 {

class Bitmap;

class ReportDialog : public Dialog {
public:
    // bitmap: the window's own, shown at the left (may have none); near: the window the report
    // takes the place of (nullptr for none).
    ReportDialog(const std::string& title, const Bitmap& bitmap, const std::string& headline,
                 const std::vector<std::string>& reasons, const std::vector<std::string>& trace,
                 const WaitView::ProxyChooser& chooseProxy, const RECT* near);

    // Runs the report over owner and returns the user's choice.
    WaitView::Choice Ask(HWND owner);

protected:
    DialogTemplate Template() override;
    bool Init() override;
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    void Command(int id, int code, HWND control) override;

private:
    void Layout();
    void FillReasons();
    int ReasonTextWidth() const;

    std::wstring m_title;
    const Bitmap& m_bitmap;
    std::wstring m_headline;
    std::vector<std::wstring> m_reasons;
    std::wstring m_trace;
    const WaitView::ProxyChooser& m_chooseProxy;
    const RECT* m_near;
    bool m_detailsShown = false;
};

} // namespace norvpatch::win32
