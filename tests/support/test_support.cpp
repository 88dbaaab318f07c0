#include "test_support.h"

#include "core/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace korvath::test {

UserPrompt::Answer FakePrompt::message(Icon icon, const QString& title, const QString& text, Buttons buttons)
{
    shown.push_back({icon, title, text, buttons});
    if (!answers.empty()) {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes : Answer::Ok;
}

ScratchProgramDir::ScratchProgramDir() { setProgramDir(dir_.path()); }
ScratchProgramDir::~ScratchProgramDir() { setProgramDir(QString()); }

QString ScratchProgramDir::file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

void ScratchProgramDir::write(const QString& name, const QByteArray& data) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

void ensureCoreApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "korvath-tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

} // namespace korvath::test
