#pragma once
// For the screenshot programs: lets a window settle on the (virtual) screen
// and has it grabbed by an outside command into a PNG file.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace korvath::test {

// Lets window events run for about ms milliseconds.
inline void settle(int ms)
{
    for (int i = 0; i < ms / 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

class ScreenGrabber {
public:
    // command (default "import -window root") gets "-crop", the window's
    // geometry and the output file as its last arguments.
    ScreenGrabber(QString outDir, QString command)
        : outDir_(std::move(outDir)), command_(command.isEmpty() ? QStringLiteral("import -window root") : command)
    {
        QDir().mkpath(outDir_);
    }

    // Grabs window into outDir/file and prints the path; a failed grab is
    // counted.
    void grab(QWidget* window, const QString& file)
    {
        settle(400);
        const QRect g = window->frameGeometry();
        QStringList args = QProcess::splitCommand(command_);
        const QString program = args.takeFirst();
        const QString path = QDir(outDir_).filePath(file);
        args << QStringLiteral("-crop")
             << QStringLiteral("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y()) << path;
        if (QProcess::execute(program, args) != 0) {
            std::fprintf(stderr, "grab failed: %s\n", qPrintable(file));
            ++failures_;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }

    int failures() const { return failures_; }

private:
    QString outDir_;
    QString command_;
    int failures_ = 0;
};

} // namespace korvath::test
