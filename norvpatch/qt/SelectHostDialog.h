// The Select Host dialog: the mirrors the patch can come from, OK, Cancel, "Proxy..." (opens
// the Proxy Configuration dialog on the library's proxy settings) and, when configured, Help.
// objectNames: "NorvPatchSelectHostDialog", "hostList", "okButton", "cancelButton",
// "proxyButton", and when configured "imageLabel", "helpButton".
#pragma once

#include <functional>
#include <vector>

#include "norvpatch/Feed.h"
#include "norvpatch/qt/DialogParts.h"

class QListWidget;

namespace norvpatch {

class SelectHostDialog : public QDialog {
public:
    // chooseProxy is what "Proxy..." does.
    SelectHostDialog(QWidget* parent, const DialogLook& look, const std::string& displayName,
                     const std::string& version, const std::vector<Host>& hosts,
                     std::function<void()> chooseProxy);
    // The chosen host's index; valid after exec() gave Accepted.
    int Chosen() const;

private:
    QListWidget* m_list;
};

} // namespace norvpatch
