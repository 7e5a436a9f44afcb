// The floor for start-up and memory: a Qt Widgets program that shows one empty window of
// the main window's size and runs its event loop, nothing more.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(225, 184);
    window.show();
    return app.exec();
}
