// The build writes the sample database, never the default database beside
// it, which holds the user's designs: a rebuild after the sample's inputs
// changed leaves the default database byte for byte as the user saved it.
#include "database/database.h"
#include "database/sampledb.h"

#include "core/globals.h"
#include "core/loaders.h"
#include "core/userfiles.h"

#include "gui_app.h"
#include "test_support.h"
#include "../database/filebytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvath;

namespace {


// Runs a build tool; its output, and whether it ended well.
bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ended = p.waitForFinished(test::timeLimitMs(120000));
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    const bool ok = ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << program.toStdString() << ' ' << args.join(' ').toStdString() << ":\n" << text.toStdString();
    return ok;
}

bool holdsUnit(const QString& path, const QString& name)
{
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString open;
    KorvathDatabase db{vehicles, fighters, open};
    if (!db.open(path))
        return false;
    for (int i = 0; i < vehicles.count(); ++i)
        if (!vehicles.isBlank(i) && vehicles[i].Name == name)
            return true;
    return false;
}

TEST(SampleDatabaseBuild, RebuildLeavesTheUsersDefaultDatabaseAlone)
{
    test::ensureGuiApp();
    test::PromptScope prompts;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir prog(tmp.filePath(QStringLiteral("bin")));
    ASSERT_TRUE(prog.mkpath(QStringLiteral(".")));
    const QString weapons = prog.filePath(QStringLiteral("weapons.bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVATH_PROGRAM_DIR "/weapons.bin"), weapons));
    const QString build = tmp.filePath(QStringLiteral("build"));
    ASSERT_TRUE(run(QStringLiteral(KORVATH_CMAKE),
                    {QStringLiteral("-S"), QStringLiteral(KORVATH_SOURCE_DIR "/tests/sampledb/rebuild"),
                     QStringLiteral("-B"), build, QStringLiteral("-G"), QStringLiteral(KORVATH_GENERATOR),
                     QStringLiteral("-DCMAKE_MAKE_PROGRAM=" KORVATH_MAKE_PROGRAM),
                     QStringLiteral("-DKORVATH_SOURCE_DIR=" KORVATH_SOURCE_DIR),
                     QStringLiteral("-DGENERATOR=" KORVATH_MKSAMPLEDB), QStringLiteral("-DPROGRAM_DIR=") + prog.path()}));
    const QStringList buildArgs{QStringLiteral("--build"), build};
    ASSERT_TRUE(run(QStringLiteral(KORVATH_CMAKE), buildArgs));
    const QString sample = prog.filePath(QStringLiteral("sample/Korvath.KRD"));
    ASSERT_TRUE(QFile::exists(sample));

    // The program makes the default database from the sample; the user then
    // saves a design of their own into it.
    setProgramDir(prog.path());
    ASSERT_EQ(zLoadWeapons(), kTrue);
    ErrorInfo error;
    ASSERT_TRUE(zMakeDefaultDatabase(&error)) << error.description.toStdString();
    const QString defaultDb = prog.filePath(QStringLiteral("Korvath.KRD"));
    ASSERT_EQ(test::readFile(defaultDb), test::readFile(sample));
    {
        UnitList<Vehicle> vehicles;
        UnitList<Fighter> fighters;
        QString open;
        KorvathDatabase db{vehicles, fighters, open};
        ASSERT_TRUE(db.open(defaultDb));
        auto mine = std::move(zSampleVehicles(nullptr).front());
        mine->Name = QStringLiteral("My own design");
        ASSERT_TRUE(db.store(*mine));
    }
    const QByteArray saved = test::readFile(defaultDb);
    ASSERT_TRUE(holdsUnit(defaultDb, QStringLiteral("My own design")));

    // The sample's input changes (a newer weapon catalogue): the rebuild
    // writes the sample again and leaves the user's database alone.
    struct stat built {};
    ASSERT_EQ(::stat(QFile::encodeName(sample).constData(), &built), 0);
    const struct timespec newer[2] = {{built.st_mtim.tv_sec + 10, 0}, {built.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(weapons).constData(), newer, 0), 0);
    QString output;
    ASSERT_TRUE(run(QStringLiteral(KORVATH_CMAKE), buildArgs, &output));
    EXPECT_TRUE(output.contains(QStringLiteral("Building the sample database"))) << output.toStdString();
    EXPECT_EQ(test::readFile(defaultDb), saved) << "the rebuild changed the user's default database";
    EXPECT_TRUE(holdsUnit(defaultDb, QStringLiteral("My own design")));
    EXPECT_FALSE(holdsUnit(sample, QStringLiteral("My own design")));
    EXPECT_TRUE(prompts.fake.shown.empty());
    setProgramDir(QString());
}

// The program's own build has no rule at all for the default database: only
// the sample is a build output.
TEST(SampleDatabaseBuild, NoBuildRuleWritesTheDefaultDatabase)
{
    if (QStringLiteral(KORVATH_GENERATOR) != QLatin1String("Ninja"))
        GTEST_SKIP() << "the build graph is read with ninja";
    QString targets;
    ASSERT_TRUE(run(QStringLiteral(KORVATH_MAKE_PROGRAM),
                    {QStringLiteral("-C"), QStringLiteral(KORVATH_BINARY_DIR), QStringLiteral("-t"),
                     QStringLiteral("targets"), QStringLiteral("all")},
                    &targets));
    const QString programDir = QDir(QStringLiteral(KORVATH_BINARY_DIR)).relativeFilePath(QStringLiteral(KORVATH_PROGRAM_DIR));
    bool sampleFound = false;
    for (const QString& line : targets.split(QLatin1Char('\n'))) {
        const QString output = line.section(QStringLiteral(": "), 0, 0).trimmed();
        EXPECT_NE(output.compare(programDir + QStringLiteral("/Korvath.KRD"), Qt::CaseInsensitive), 0) << line.toStdString();
        sampleFound = sampleFound || output == programDir + QStringLiteral("/sample/Korvath.KRD");
    }
    EXPECT_TRUE(sampleFound);
}

} // namespace
