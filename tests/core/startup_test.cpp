/*
 * Runs zMain against a FakeWindows that records each window step as text, then checks the order of
 * those steps, the catalogue tables filled in the globals, the log, and the point where start-up
 * stops after a failure. Each test gets a scratch program folder, scoped settings and a
 * PromptScope that captures every message shown instead of displaying it. writeCatalogues builds a
 * folder that starts cleanly, and a test then breaks it by removing or cutting one file. TearDown
 * clears the global log path and all three tables, which would otherwise carry over into the next
 * test.
 */
#include "catalogue_files.h"
#include "core/errorreport.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/startup.h"
#include "settings_scope.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Records the window steps of start-up in order.
class FakeWindows : public StartupWindows {
public:
    // Every call except setLoadPosition adds an entry here, so a whole start-up can be compared
    // with one expected list.
    QStringList steps;
    // Kept apart from steps because there is one position per record loaded, which would swamp the
    // step list.
    std::vector<int> positions;
    // Stays -1 until setLoadMaximum runs, so a position checked against it before then would fail.
    int maximum = -1;
    void showSplash() override { steps << "showSplash"; }
    // The comma operator stores the maximum first and then records the step.
    void setLoadMaximum(int m) override { maximum = m, steps << "setLoadMaximum"; }
    void setLoadPosition(int p) override { positions.push_back(p); }
    void loadPictureWindow() override { steps << "loadPictureWindow"; }
    void loadMainWindow() override { steps << "loadMainWindow"; }
    void closeSplash() override { steps << "closeSplash"; }
    void showMainWindow() override { steps << "showMainWindow"; }
    // The path goes into the step text so a test can check which database was opened.
    void openStartupDatabase(const QString& path) override { steps << "open " + path; }
};

class Startup : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApp(); }
    void TearDown() override
    {
        // These globals outlive the fixture, so clearing them stops one test's loaded tables from
        // passing the next test's size checks.
        gLogFile().clear();
        gWeapons.clear();
        gArmorLoc.clear();
        gIntLoc.clear();
    }
    void writeCatalogues()
    {
        // 5 weapons plus 6 armor and 6 internal rows make the 17 records that RunsEveryStepInOrder
        // expects as bar positions.
        dir.write("weapons.bin", catalogueBytes(QStringLiteral("Korvath 3 Weapon Database"), 2, sampleWeapons(5)));
        dir.write("armorloc.bin", catalogueBytes(QStringLiteral("Korvath 3 Armor Database"), 1, sampleDotTable(6)));
        dir.write("intloc.bin", catalogueBytes(QStringLiteral("Korvath 3 Internal Database"), 1, sampleDotTable(6)));
        QDir(dir.path()).mkdir("krp");
        // One file for every name krpNames gives, so removing any single one brings up "Missing
        // KRP files".
        for (const QString& n : krpNames())
            dir.write("krp/" + n + ".krp", "pic");
    }
    QString log() const
    {
        QFile f(dir.file("Korvath.Log"));
        // A missing or unreadable log gives an empty string, so the content checks fail instead of
        // the test stopping.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    ScratchProgramDir dir;
    SettingsScope settings;
    PromptScope prompt;
    FakeWindows windows;
};

TEST_F(Startup, RunsEveryStepInOrder)
{
    writeCatalogues();
    // The old log holds one CR LF line. If exactly one CR LF is left afterwards, the file was
    // emptied before the new run wrote its line.
    dir.write("Korvath.Log", "an earlier run\r\n");
    ASSERT_TRUE(zMain(windows));
    const QStringList expected{"showSplash",     "setLoadMaximum", "loadPictureWindow",
                               "loadMainWindow", "closeSplash",    "showMainWindow",
                               "open " + QDir(dir.path()).filePath("Korvath.KRD")};
    EXPECT_EQ(windows.steps, expected);
    EXPECT_EQ(gWeapons.size(), 5u);
    EXPECT_EQ(gArmorLoc.size(), 6u);
    EXPECT_EQ(gIntLoc.size(), 6u);
    // 5 + 6 + 6 = 17, one position for each record read from the three catalogues.
    EXPECT_EQ(windows.positions.size(), 17u) << "one bar position per record";
    for (int p : windows.positions)
        EXPECT_LE(p, windows.maximum);
    EXPECT_TRUE(prompt.fake.shown.empty());
    EXPECT_TRUE(log().startsWith("Logging initialized for The Korvath v3.0.18 on "));
    EXPECT_EQ(log().count("\r\n"), 1) << "the earlier run's log is emptied";
}

// A program folder the user may write, in which no log name can be used
// (each a symbolic link here): the log goes to the user's state folder, and
// none of the files the links lead to is touched.
TEST_F(Startup, WhereNoLogBesideTheProgramCanBeUsedTheLogGoesToTheStateFolder)
{
    UserFoldersScope folders;
    writeCatalogues();
    dir.write("notes.txt", "notes");
    // Every log name the start-up may try, from Korvath.Log up to Korvath-<kMaxLogs>.Log (n = 2
    // gives Korvath-2.Log), is made a link to notes.txt.
    for (int n = 1; n <= kMaxLogs; ++n) {
        const QString name = n == 1 ? QStringLiteral("Korvath.Log") : QStringLiteral("Korvath-%1.Log").arg(n);
        ASSERT_TRUE(QFile::link(dir.file("notes.txt"), dir.file(name)));
    }
    ASSERT_TRUE(zMain(windows));
    EXPECT_EQ(gLogFile(), QDir(folders.stateFolder()).filePath("Korvath.Log"));
    QFile state(gLogFile());
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_TRUE(state.readAll().startsWith("Logging initialized for The Korvath v3.0.18 on "));
    QFile notes(dir.file("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    // notes.txt still holding only "notes" shows that no link was written through.
    EXPECT_EQ(notes.readAll(), "notes");
    EXPECT_EQ(windows.steps.last(), "open " + QDir(dir.path()).filePath("Korvath.KRD")) << "the database stays";
}

TEST_F(Startup, OpensTheLastDatabaseWhenAsked)
{
    writeCatalogues();
    // With OpenLast set to "1", the final step opens LastDB instead of the default database beside
    // the program.
    SettingsScope::set("General/OpenLast", "1");
    SettingsScope::set("General/LastDB", "/srv/units/mine.krd");
    ASSERT_TRUE(zMain(windows));
    EXPECT_EQ(windows.steps.last(), "open /srv/units/mine.krd");
}

TEST_F(Startup, FailedStepEndsStartupAtOnce)
{
    struct Case {
        const char* what;
        const char* remove;
        const char* title;
    };
    const Case cases[] = {
        {"weapons missing", "weapons.bin", "Unable to find file"},
        {"armor missing", "armorloc.bin", "Unable to find file"},
        {"internal missing", "intloc.bin", "Unable to find file"},
        {"a picture missing", "krp/dt003.krp", "Missing KRP files"},
    };
    // The fixture carries over between iterations, so each case rebuilds the catalogues, removes
    // one file and clears the recorded steps and prompts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeCatalogues();
        QFile::remove(dir.file(c.remove));
        windows.steps.clear();
        prompt.fake.shown.clear();
        EXPECT_FALSE(zMain(windows));
        // The failure comes after setLoadMaximum, and no step after that point runs.
        EXPECT_EQ(windows.steps, QStringList({"showSplash", "setLoadMaximum"})) << "the main window is never loaded";
        ASSERT_EQ(prompt.fake.shown.size(), 1u) << "no further message";
        EXPECT_EQ(prompt.fake.shown[0].title, c.title);
    }
}

TEST_F(Startup, TruncatedCatalogueEndsStartup)
{
    writeCatalogues();
    const QByteArray armor = catalogueBytes(QStringLiteral("Korvath 3 Armor Database"), 1, sampleDotTable(6));
    // Cutting 5 bytes from the end makes the armor catalogue short. The error report names
    // zLoadArmor both in the prompt and in the log.
    dir.write("armorloc.bin", armor.left(armor.size() - 5));
    EXPECT_FALSE(zMain(windows));
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_TRUE(prompt.fake.shown[0].text.contains("\tFunction: zLoadArmor\r\n"));
    EXPECT_TRUE(log().contains("\tFunction: zLoadArmor\r\n"));
}

TEST_F(Startup, IgnoreVersionGoesOnAfterEveryFailure)
{
    // No catalogues are written. With IGNORE VERSION, each failure shows its message and start-up
    // goes on: three missing catalogues, then the missing KRP directory, and the default database
    // still opens.
    dir.write("parm.txt", "IGNORE VERSION\r\n");
    ASSERT_TRUE(zMain(windows));
    EXPECT_EQ(windows.steps.last(), "open " + QDir(dir.path()).filePath("Korvath.KRD"));
    QStringList titles;
    for (const auto& s : prompt.fake.shown)
        titles << s.title;
    EXPECT_EQ(titles, QStringList({"Unable to find file", "Unable to find file", "Unable to find file",
                                   "Missing KRP directory"}));
    EXPECT_TRUE(gWeapons.empty());
}

} // namespace
