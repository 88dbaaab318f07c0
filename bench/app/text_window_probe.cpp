// A second baseline: the empty main window with one line of text in it. It
// pays the font system's one-time set-up, which every window that shows text
// pays and the empty window never does; comparing against it shows how much of
// the program's start-up is its own work.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("text"));
    w.setCentralWidget(new QLabel(QStringLiteral("Loading data..."), &w));
    w.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
