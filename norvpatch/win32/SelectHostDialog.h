// The Select Host dialog: the mirrors the patch can come from (the first one chosen), OK (also
// Enter, and a double click on a host), Cancel (also Escape), "Proxy..." (opens Proxy
// Configuration on the library's proxy settings) and, when configured, the bitmap and Help.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "norvpatch/Feed.h"
#include "norvpatch/UserInterface.h"
#include "norvpatch/win32/Dialog.h"
#include "norvpatch/win32/DialogParts.h"

namespace norvpatch::win32 {

class SelectHostDialog : public Dialog {
public:
    SelectHostDialog(const DialogLook& look, const std::string& displayName,
                     const std::string& version, const std::vector<Host>& hosts,
                     const std::function<void()>& chooseProxy);
    // The chosen host's index, or nullopt when cancelled.
    std::optional<std::size_t> Ask(HWND owner);

protected:
    DialogTemplate Template() override;
    bool Init() override;
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    void Command(int id, int code, HWND control) override;

private:
    const DialogLook& m_look;
    Bitmap m_picture;
    std::wstring m_prompt;
    const std::vector<Host>& m_hosts;
    const std::function<void()>& m_chooseProxy;
    int m_chosen = -1;
};

} // namespace norvpatch::win32
