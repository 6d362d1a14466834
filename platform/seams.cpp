#include "platform/seams.h"

#include <utility>

namespace {
AfxTestHooks& Hooks() {
    static AfxTestHooks hooks;
    return hooks;
}
} // namespace

const AfxTestHooks& AfxGetTestHooks() {
    return Hooks();
}

void AfxSetDialogShownHook(std::function<void(CDialog&)> hook) {
    Hooks().dialogShown = std::move(hook);
}

void AfxSetMessageBoxHook(std::function<void(const MessageBoxRecord&)> hook) {
    Hooks().messageBox = std::move(hook);
}

void AfxSetFileDialogHook(std::function<bool(const FileDialogRecord&, std::string&)> hook) {
    Hooks().fileDialog = std::move(hook);
}

void AfxSetHelpViewerHook(std::function<bool(const std::string&)> hook) {
    Hooks().helpViewer = std::move(hook);
}
