// The small window shown while the library looks for a patch: what it is doing, a busy bar,
// and a Cancel button when the caller allows cancelling.
// objectNames: "NorvPatchProgressDialog", "statusLabel", "cancelButton".
#pragma once

#include "norvpatch/DialogParts.h"

class QLabel;

namespace norvpatch {

class ProgressWindow : public WaitWindow {
public:
    ProgressWindow(QWidget* parent, const std::string& title, bool cancellable);
    void SetStatus(const std::string& text);

private:
    QLabel* m_status;
};

} // namespace norvpatch
