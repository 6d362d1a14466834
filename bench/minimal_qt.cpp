// The floor the driver's start-up is measured against: a Qt application that creates and
// destroys one empty dialog, as little as a Qt Widgets program can do.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    {
        QDialog dialog;
        dialog.winId(); // created, as the driver's window is, though never shown
    }
    return 0;
}
