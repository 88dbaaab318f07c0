// The Korvath: starts the program and runs its main window until it closes.
#include "programstartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    korvath::ProgramStartup windows;
    // A failed start-up ends the program at once, with no further message.
    if (!korvath::startProgram(windows))
        return 1;
    return korvath::runMainLoop(windows);
}
