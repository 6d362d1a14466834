// The Select Host dialog: the mirrors the patch can come from, OK, Cancel, "Proxy..." (opens
// the Proxy Configuration dialog on the library's proxy settings) and, when configured, Help.
// objectNames: "NorvPatchSelectHostDialog", "hostList", "okButton", "cancelButton",
// "proxyButton", and when configured "imageLabel", "helpButton".
#pragma once

#include <vector>

#include "norvpatch/DialogParts.h"
#include "norvpatch/Feed.h"
#include "norvpatch/Proxy.h"

class QListWidget;

namespace norvpatch {

class SelectHostDialog : public QDialog {
public:
    SelectHostDialog(QWidget* parent, const DialogLook& look, const DialogLook& proxyLook,
                     const std::string& displayName, const std::string& version,
                     const std::vector<Host>& hosts, ProxySettings& proxy);
    // The chosen host's index; valid after exec() gave Accepted.
    int Chosen() const;

private:
    QListWidget* m_list;
};

} // namespace norvpatch
