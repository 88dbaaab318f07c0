// Runs the program's own start-up (splash, log, catalogues, pictures, main
// window, settings) from the directory it lies in, and quits as soon as the
// main window has been shown and its first events handled.
#include "programstartup.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    korvath::ProgramStartup windows;
    if (!korvath::startProgram(windows))
        return 1;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
