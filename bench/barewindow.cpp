// A bare Qt window with a menu bar: what the start of a Qt program with a window costs before it
// does anything of its own, for the start-up line of the peers benchmark.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open..."));
    file->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
    window.resize(640, 480);
    window.show();
    return app.exec();
}
