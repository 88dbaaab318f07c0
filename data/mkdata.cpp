// Build step: turns the reference data sources of this folder into the files
// the program reads from its directory, with the same authoring code the
// Special menu runs:
//
//   korvath_mkdata <weapons source> <program directory>
//
// writes new/data2.txt (the source without its comment lines, CR LF line
// ends), weapons.bin (imported from new/data2.txt), armorloc.bin, intloc.bin
// and krp/*.krp. Exit status 1 when any of them fails.
#include "authoring/catalogueauthoring.h"
#include "authoring/sheetpictures.h"
#include "core/fileio.h"
#include "core/globals.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

using namespace korvath;

namespace {

int fail(const QString& what)
{
    QTextStream(stderr) << "korvath_mkdata: " << what << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: korvath_mkdata <weapons source> <program directory>"));
    const QString source = args.at(1);
    const QString dir = args.at(2);
    setProgramDir(dir);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + source);
    QByteArray data2;
    for (QByteArray line : in.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        data2 += line + "\r\n";
    }
    QDir().mkpath(QDir(dir).filePath(QStringLiteral("new")));
    ErrorInfo error;
    if (!zWriteFileAtomically(authoring::tabbedDataPath(dir), data2, &error))
        return fail(QStringLiteral("cannot write: ") + error.description);

    if (!authoring::importTabbedData(dir, false) || !authoring::writeNewDatafile(dir))
        return fail(QStringLiteral("weapon catalogue not built"));
    if (!authoring::createArmorFile(dir) || !authoring::createInternalFile(dir))
        return fail(QStringLiteral("circle catalogues not built"));
    QString failed;
    if (!authoring::writeSheetPictures(QDir(dir).filePath(QStringLiteral("krp")), &failed))
        return fail(QStringLiteral("cannot write ") + failed);
    return 0;
}
