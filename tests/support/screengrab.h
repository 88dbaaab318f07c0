#pragma once
// Screen grabs for the screenshot programs: a window's frame is cut out of
// the screen by a grab command ("import -window root" by default), which
// gets "-crop", the geometry and the output file as its last arguments.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace korvath::test {

// Lets the windows paint for about ms milliseconds.
inline void settle(int ms)
{
    for (int i = 0; i < ms / 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

class ScreenGrabber {
public:
    ScreenGrabber(QString command, QString outDir) : command_(std::move(command)), outDir_(std::move(outDir)) {}

    // Grabs window into file in the output directory and prints its path;
    // a failed grab is counted.
    void grab(QWidget* window, const QString& file)
    {
        settle(400);
        const QRect g = window->frameGeometry();
        QStringList args = QProcess::splitCommand(command_);
        const QString program = args.takeFirst();
        args << QStringLiteral("-crop")
             << QStringLiteral("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y())
             << QDir(outDir_).filePath(file);
        if (QProcess::execute(program, args) != 0) {
            std::fprintf(stderr, "grab failed: %s\n", qPrintable(file));
            ++failures_;
        } else {
            std::printf("%s\n", qPrintable(QDir(outDir_).filePath(file)));
        }
    }

    int failures() const { return failures_; }

private:
    QString command_;
    QString outDir_;
    int failures_ = 0;
};

} // namespace korvath::test
