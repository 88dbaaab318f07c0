// Runs the program's own start-up from the directory it lies in, then File
// -> Open V2 Database as the main window offers it: the program's own file
// dialogs, each given the file's name and accepted, its message boxes
// answered with their default button, its progress dialogs and the opening
// of the new database as the program does them. Prints the processor time
// (user and system) of the command, of the whole run and its peak resident
// size, then quits.
//   korvath_import_probe SOURCE.vdt TARGET.krd
// scripts/bench-import.sh runs it from a program directory with the build's
// catalogues and conversion table.
#include "programstartup.h"

#include "database/ui/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double processorSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.vdt TARGET.krd\n", argv[0]);
        return 2;
    }
    const QString source = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    korvath::ProgramStartup windows;
    if (!korvath::startProgram(windows))
        return 1;

    // The open dialog asks for the source, the save dialog for the target.
    // Each modal window is answered once, and again if it still stands a
    // second later.
    bool askedSource = false, askedTarget = false;
    int messages = 0;
    QPointer<QMessageBox> lastMessage;
    QPointer<QWidget> answered;
    QElapsedTimer answeredAt;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || (w == answered && answeredAt.elapsed() < 1000))
            return;
        answered = w;
        answeredAt.start();
        if (auto* d = qobject_cast<QFileDialog*>(w)) {
            const bool open = d->acceptMode() == QFileDialog::AcceptOpen;
            (open ? askedSource : askedTarget) = true;
            // The file's folder first, then its name typed into the name
            // box: a name selected is dropped again where the dialog is
            // still reading the folder.
            const QFileInfo file(open ? source : target);
            d->setDirectory(file.absolutePath());
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(file.fileName());
            else
                d->selectFile(file.fileName());
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        } else if (auto* m = qobject_cast<QMessageBox*>(w)) {
            if (m != lastMessage) {
                lastMessage = m;
                ++messages;
                std::fprintf(stderr, "message: %s: %s\n", qPrintable(m->windowTitle()), qPrintable(m->text()));
            }
            if (QAbstractButton* b = m->defaultButton())
                QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection);
        }
    });
    answer.start();

    double command = 0;
    QTimer::singleShot(0, &app, [&] {
        const double started = processorSeconds();
        windows.mainWindow()->command(QStringLiteral("mnuFileOpenV2"))->trigger();
        command = processorSeconds() - started;
        QCoreApplication::quit();
    });
    app.exec();
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    std::printf("command_processor_s %.3f\nprocess_processor_s %.3f\npeak_MB %.1f\nfile_dialogs %d\nmessages %d\n",
                command, seconds(u.ru_utime) + seconds(u.ru_stime), static_cast<double>(u.ru_maxrss) / 1024.0,
                int(askedSource) + int(askedTarget), messages);
    return askedSource && askedTarget ? 0 : 1;
}
