// The driver dialog reduced to its form, for tests of the form and the keyboard: its
// initialisation only binds the wrappers (no settings are loaded, so every control starts as the
// template creates it), and Cancel only ends it (nothing is saved or deleted on the way out).
#pragma once

#include <vector>

#include "ui/PatchDriverDlg.h"

class FormDlg : public CPatchDriverDlg {
public:
    BOOL OnInitDialog() override { return CDialog::OnInitDialog(); }

protected:
    void OnCancel() override { CDialog::OnCancel(); }
};

// FormDlg with a recorder in front of its message map: every button click that reaches the
// dialog is noted, and so is each run of OnOK and OnCancel.
class RecordingDlg : public FormDlg {
public:
    // Identifiers of the BN_CLICKED commands that reached the dialog, in order.
    std::vector<int> clicks;
    int nOnOK = 0;
    int nOnCancel = 0;

    LRESULT WindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) override {
        if (nMessage == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            const int nID = LOWORD(wParam);
            clicks.push_back(nID);
            // The keyboard is under test, not the operations behind the buttons: only the two
            // commands that end the dialog go on, so that no handler opens a box of its own.
            if (nID != IDOK && nID != IDCANCEL)
                return 0;
        }
        return FormDlg::WindowProc(nMessage, wParam, lParam);
    }

protected:
    void OnOK() override {
        ++nOnOK;
        FormDlg::OnOK();
    }
    void OnCancel() override {
        ++nOnCancel;
        FormDlg::OnCancel();
    }
};
