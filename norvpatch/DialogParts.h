// Pieces every library dialog shares: the configured bitmap, the optional Help button, and
// the window that a transfer runs under.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "norvpatch/NorvPatch.h"

class QBoxLayout;
class QDialogButtonBox;
class QPushButton;

namespace norvpatch {

struct DialogLook {
    std::string imageFile;          // "" for none
    NR_HelpCallback help = nullptr; // null for no Help button
};

// Adds the bitmap (objectName "imageLabel") to layout when file is set and loads; otherwise
// adds nothing. Returns whether it was added.
bool AddImage(QBoxLayout* layout, const std::string& file);

// Adds a "Help" button (objectName "helpButton") that calls help, when help is set.
QPushButton* AddHelpButton(QDialogButtonBox* buttons, NR_HelpCallback help);

// A modal window shown while a transfer runs. The user's cancel (button, Escape, close box)
// reaches the handler set with OnCancel; a window that may not be cancelled ignores all three.
class WaitWindow : public QDialog {
public:
    WaitWindow(QWidget* parent, bool cancellable);

    bool Cancelled() const { return m_cancelled; }
    void OnCancel(std::function<void()> handler) { m_onCancel = std::move(handler); }
    // Called about ten times a second while a transfer runs.
    virtual void ShowProgress(std::uint64_t received, std::int64_t expected);

    void reject() override;

protected:
    void RequestCancel();

private:
    bool m_cancellable;
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
};

class Transfer;

// Starts t and keeps the calling (UI) thread's events flowing until it has ended or the user
// cancelled in window; then waits for the worker. Returns false when the user cancelled.
bool RunResponsive(Transfer& t, WaitWindow& window);

} // namespace norvpatch
