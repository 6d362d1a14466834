// The browse buttons' Open dialog: opened without OFN_FILEMUSTEXIST, it takes the name a user
// types even when no such file exists yet.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/filedialog.h"
#include "platform/seams.h"
#include "tests/support/TempFolder.h"

namespace {

// Qt's file dialog refuses a name with a warning box of its own, from inside the dialog's
// accept; the box and then the dialog are closed here, so that the test reports the refusal
// instead of waiting for a user. The box appears a turn of the event loop after the answer.
void CloseRefusal(std::string& refusal, int turnsLeft = 2) {
    QTimer::singleShot(0, qApp, [&refusal, turnsLeft] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            refusal = box->text().toStdString();
            box->reject();
            QTimer::singleShot(0, qApp, [] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
        } else if (turnsLeft > 0) {
            CloseRefusal(refusal, turnsLeft - 1);
        }
    });
}

TEST(OpenFileDialog, TakesATypedNameThatDoesNotExistYet) {
    TempFolder folder;
    const std::string typed = folder / "new image.bmp";
    std::string refusal;
    AfxSetFileDialogHook([&](const FileDialogRecord& record, std::string& chosen) {
        EXPECT_TRUE(record.openMode);
        chosen = typed;
        CloseRefusal(refusal);
        return true;
    });
    CFileDialog dialog(TRUE, "bmp", folder.Path().c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Bitmap Files (*.bmp)\0*.bmp\0\0");
    const INT_PTR result = dialog.DoModal();
    AfxSetFileDialogHook(nullptr);

    EXPECT_EQ(result, IDOK) << "refused: " << refusal;
    EXPECT_EQ(dialog.GetPathName().str(), typed);
    EXPECT_STREQ(dialog.m_ofn.lpstrFile, typed.c_str());
    EXPECT_FALSE(std::filesystem::exists(typed)) << "choosing a name creates no file";
}

} // namespace
