// The floor of the start-up benchmark: a Qt Widgets program that shows one empty main window of
// the program's size and ends as soon as it is on screen.

#include "ShownReport.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(784, 562);
    window.show();
    startup_bench::reportWhenShown(window, [] { QCoreApplication::quit(); });
    return QApplication::exec();
}
