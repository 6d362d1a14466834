// The demo patch for the products NorvDemo and NorvBigDemo (the same program, padded): it
// changes nothing and says so in a window, so that a tester sees that the downloaded file
// really was started. The product is read from the program's own name ("NorvBigDemoPatch").
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString product = QFileInfo(QApplication::applicationFilePath()).fileName();
    if (product.endsWith("Patch") && product.size() > 5)
        product.chop(5);
    else
        product = "NorvDemo";
    QMessageBox box(QMessageBox::Information, product + " Patch 1.1",
                    "The " + product +
                        " 1.1 demo patch was applied.\n\n"
                        "(It is a demonstration: nothing on this computer was changed.)",
                    QMessageBox::Ok);
    box.setObjectName("NorvDemoPatchWindow");
    return box.exec() == QMessageBox::Ok ? 0 : 1;
}
