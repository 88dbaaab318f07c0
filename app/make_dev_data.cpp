// Writes development catalogues and placeholder pictures into a program
// directory: make_dev_data DIR
#include "devdata.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Painting text into the placeholder pictures needs a GUI application;
    // no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: make_dev_data DIR\n";
        return 2;
    }
    QString error;
    if (!korvath::writeDevData(args.at(1), &error)) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
