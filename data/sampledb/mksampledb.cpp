// Writes the sample database "sample/Korvath.KRD" into a program directory
// that already holds the weapon catalogue. The user's default database
// "Korvath.KRD" beside it is never touched. Run by the build; fails (exit 1) when
// a design cannot be built as a complete, legal design, or when a stored
// design, opened in its editor (offscreen), is changed by touching the
// editor's controls or refused by the editor's save checks.
//
//   korvath_mksampledb <program directory>
#include "database/database.h"
#include "database/sampledb.h"
#include "sampledbeditorcheck.h"

#include "core/loaders.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {

using namespace korvath;

// Answers the questions that building and storing the designs ask (locking
// an omni fighter's base, replacing the earlier sample) and keeps every
// other message as a problem.
class BuildPrompt final : public UserPrompt {
public:
    QStringList unexpected;
    Answer message(Icon, const QString& title, const QString& text, Buttons buttons) override
    {
        if (title == QLatin1String("Lock Base Configuration?") || title == QLatin1String("Overwrite?"))
            return Answer::Yes;
        unexpected << title + QStringLiteral(": ") + text;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The editors are opened without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only this program's own report goes to the build's output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            QTextStream(stderr) << text << '\n';
    });
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: korvath_mksampledb <program directory>\n";
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    setProgramDir(dir);
    BuildPrompt messages;
    ScopedPrompt scope(&messages);
    if (zLoadWeapons() != kTrue) {
        err << "korvath_mksampledb: cannot read the weapon catalogue in " << dir << '\n';
        for (const QString& m : messages.unexpected)
            err << "  " << m << '\n';
        return 1;
    }

    QStringList problems;
    auto vehicles = zSampleVehicles(&problems);
    auto fighters = zSampleFighters(&problems);

    UnitList<Vehicle> vehicleList;
    UnitList<Fighter> fighterList;
    QString path;
    KorvathDatabase db(vehicleList, fighterList, path);
    const QDir sampleDir(QDir(dir).filePath(QStringLiteral("sample")));
    if (!sampleDir.mkpath(QStringLiteral("."))) {
        err << "korvath_mksampledb: cannot make " << sampleDir.path() << '\n';
        return 1;
    }
    bool stored = db.create(sampleDir.filePath(QStringLiteral("Korvath.KRD")));
    for (const auto& v : vehicles)
        stored = stored && db.store(*v);
    for (const auto& f : fighters)
        stored = stored && db.store(*f);

    problems << messages.unexpected;
    if (!stored)
        problems << QStringLiteral("the database could not be written");

    // What was stored, read back and opened in the editors.
    if (problems.isEmpty()) {
        if (!zDatabase().open(path)) {
            problems << QStringLiteral("the database written cannot be opened");
        } else {
            for (int i = 0; i < gVehicles.count(); ++i)
                if (!gVehicles.isBlank(i))
                    problems << zCheckInEditor(gVehicles[i]);
            for (int i = 0; i < gFighters.count(); ++i)
                if (!gFighters.isBlank(i))
                    problems << zCheckInEditor(gFighters[i]);
        }
        problems << messages.unexpected;
    }
    if (!problems.isEmpty()) {
        err << "korvath_mksampledb: the sample database is not right:\n";
        for (const QString& p : problems)
            err << "  " << p << '\n';
        QFile::remove(path);
        return 1;
    }
    QTextStream(stdout) << "Wrote " << QDir::toNativeSeparators(path) << " (" << vehicles.size() << " vehicles, "
                        << fighters.size() << " fighters)\n";
    return 0;
}
