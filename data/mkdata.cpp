// Build step: turns the reference data sources of this folder into the files
// the program reads from its directory, with the same authoring code the
// Special menu runs:
//
//   korvath_mkdata <weapons source> <program directory>
//                  [<naval weapons source> <naval items source>]
//
// writes new/data2.txt (the source without its comment lines, CR LF line
// ends), weapons.bin (imported from new/data2.txt), armorloc.bin, intloc.bin,
// krp/*.krp, convdata.bin (from convdata.tsv beside the weapons source) and
// sample.vdt (from the file of that name there); with the naval sources also
// new/naval weapons.txt and new/naval items.txt (copied the same way),
// nvlwpns.bin and nvlitems.bin. Exit status 1 when any of them fails.
#include "authoring/catalogueauthoring.h"
#include "authoring/conversiontable.h"
#include "authoring/navalauthoring.h"
#include "authoring/sheetpictures.h"
#include "core/fileio.h"
#include "core/globals.h"
#include "database/krdfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

using namespace korvath;

namespace {

int fail(const QString& what)
{
    QTextStream(stderr) << "korvath_mkdata: " << what << '\n';
    return 1;
}

// Copies a source to target without its comment lines ("#" first) and blank
// lines, with CR LF line ends.
bool copySource(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray text;
    for (QByteArray line : in.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        text += line + "\r\n";
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    ErrorInfo error;
    return zWriteFileAtomically(target, text, &error);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 5)
        return fail(QStringLiteral("usage: korvath_mkdata <weapons source> <program directory> "
                                   "[<naval weapons source> <naval items source>]"));
    const QString source = args.at(1);
    const QString dir = args.at(2);
    setProgramDir(dir);

    if (!copySource(source, authoring::tabbedDataPath(dir)))
        return fail(QStringLiteral("cannot copy ") + source + QStringLiteral(" to ") + authoring::tabbedDataPath(dir));
    if (!authoring::importTabbedData(dir, false) || !authoring::writeNewDatafile(dir))
        return fail(QStringLiteral("weapon catalogue not built"));
    if (!authoring::createArmorFile(dir) || !authoring::createInternalFile(dir))
        return fail(QStringLiteral("circle catalogues not built"));
    if (args.size() == 5) {
        if (!copySource(args.at(3), authoring::navalWeaponsSourcePath(dir))
            || !copySource(args.at(4), authoring::navalItemsSourcePath(dir)))
            return fail(QStringLiteral("cannot copy the naval sources"));
        if (!authoring::mnuSpecialNavalWeapons_Click(dir, false) || !authoring::mnuSpecialNavalItems_Click(dir, false))
            return fail(QStringLiteral("naval catalogues not built"));
    }
    // The conversion table of older databases, built by the Special menu's
    // own command, and a sample older database with CR LF line ends; both
    // sources lie beside the weapons source.
    const QDir sources = QFileInfo(source).absoluteDir();
    if (!authoring::createConversionTable(dir, sources.filePath(QStringLiteral("convdata.tsv"))))
        return fail(QStringLiteral("conversion table not built"));
    QFile sample(sources.filePath(QStringLiteral("sample.vdt")));
    if (!sample.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + sample.fileName());
    QByteArray vdt;
    for (QByteArray line : sample.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            vdt += line + "\r\n";
    }
    ErrorInfo written;
    if (!zWriteFileAtomically(QDir(dir).filePath(QStringLiteral("sample.vdt")), vdt, &written))
        return fail(QStringLiteral("cannot write sample.vdt: ") + written.description);

    QString failed;
    if (!authoring::writeSheetPictures(QDir(dir).filePath(QStringLiteral("krp")), &failed))
        return fail(QStringLiteral("cannot write ") + failed);
    return 0;
}
