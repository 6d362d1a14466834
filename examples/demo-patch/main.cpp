// The demo patch for the product NorvDemo: it changes nothing and says so in a window, so that
// a tester sees that the downloaded file really was started.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Information, "NorvDemo Patch 1.1",
                    "The NorvDemo 1.1 demo patch was applied.\n\n"
                    "(It is a demonstration: nothing on this computer was changed.)",
                    QMessageBox::Ok);
    box.setObjectName("NorvDemoPatchWindow");
    return box.exec() == QMessageBox::Ok ? 0 : 1;
}
