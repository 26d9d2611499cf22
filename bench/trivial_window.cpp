// The floor of the start-up benchmark: a Qt 6 window with nothing in it, of the main
// window's default size.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(830, 720);
    window.show();
    return QApplication::exec();
}
