// The small window shown while the library looks for a patch: what it is doing (on one line, a
// long URL elided in the middle), a busy bar, "Proxy..." and a Cancel button when the caller
// allows cancelling. When the lookup fails it becomes the failure report.
// objectNames: "NorvPatchProgressDialog", "statusLabel", "busyBar", "proxyButton",
// "cancelButton"; the report's in DialogParts.h.
#pragma once

#include "norvpatch/qt/DialogParts.h"

namespace norvpatch {

class StatusLabel;

class ProgressWindow : public WaitWindow {
public:
    ProgressWindow(QWidget* parent, const std::string& title, bool cancellable, bool attended);
    void SetStatus(const std::string& text);
    // before, url and after on one line; when they do not fit, the url loses its middle.
    void SetStatus(const std::string& before, const std::string& url, const std::string& after);

protected:
    void Build() override;

private:
    bool m_cancellable;
    QString m_before, m_url, m_after; // the status, kept for a window not yet built
    StatusLabel* m_status = nullptr;
};

} // namespace norvpatch
