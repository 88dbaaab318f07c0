/*
 * Tests that zReadSettings fills the program's startup globals from the settings store, and that
 * zStoreLastDB and zGetSettingChecked behave as the store expects. Each test runs in the Settings
 * fixture, which holds a ScratchProgramDir and a SettingsScope for its lifetime. Before every test
 * the fixture sets each global to 7, so a key the read skips shows up as a wrong value rather than
 * a leftover match. Table-driven cases run through SCOPED_TRACE, so a failure names the input that
 * caused it.
 */
#include "core/globals.h"
#include "core/settings.h"
#include "settings_scope.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCoreApp();
        // Values left by an earlier read must not hide a missing default.
        gOpenLast = gGiftMessage = gAeroPrintHeader = gExpandSel = 7;
        gDefVhlType = gDefVhlBase = gDefVhlLevel = gDefFtrType = gDefFtrBase = gDefFtrLevel = 7;
        gActiveEditColor = gDeActiveEditColor = gActiveTextColor = gDeActiveTextColor = 7;
        // Cleared so that the expected default path must come from the read itself.
        gStartupDBFile.clear();
    }
    // The path the read is expected to fall back to; the lookup ignores letter case, as
    // DefaultDatabaseIsFoundWhateverItsLetterCase shows.
    QString defaultDb() const { return QDir(dir.path()).filePath("Korvath.KRD"); }

    // Its path is the directory where the default database is looked for.
    ScratchProgramDir dir;
    SettingsScope settings;
};

TEST_F(Settings, EmptyStoreGivesTheDefaults)
{
    zReadSettings();
    EXPECT_EQ(gOpenLast, 0);
    EXPECT_EQ(gGiftMessage, 0);
    EXPECT_EQ(gAeroPrintHeader, 0);
    EXPECT_EQ(gExpandSel, 0);
    EXPECT_EQ(gStartupDBFile, defaultDb());
    EXPECT_EQ(gDefVhlType, 0);
    EXPECT_EQ(gDefVhlBase, 0);
    EXPECT_EQ(gDefVhlLevel, 1);
    EXPECT_EQ(gDefFtrType, 0);
    EXPECT_EQ(gDefFtrBase, 0);
    EXPECT_EQ(gDefFtrLevel, 1);
    EXPECT_EQ(gActiveEditColor, 16777215);
    EXPECT_EQ(gDeActiveEditColor, 16777215);
    EXPECT_EQ(gActiveTextColor, 0);
    EXPECT_EQ(gDeActiveTextColor, 0);
    EXPECT_TRUE(SettingsScope::get("General/OpenLast").isNull()) << "reading never writes the store";
}

TEST_F(Settings, StartupDatabaseFollowsOpenLastAndLastDB)
{
    struct Case {
        const char* openLast;
        const char* lastDb;
        bool usesLast;
    };
    // The last database is used only when OpenLast reads as exactly 1 and LastDB is non-empty;
    // every other row expects defaultDb().
    const Case cases[] = {
        {"1", "/srv/units/mine.krd", true},
        {"1", "", false},   // an empty LastDB: the default database
        {"2", "/srv/units/mine.krd", false}, // only 1 counts
        {"0", "/srv/units/mine.krd", false},
        {"yes", "/srv/units/mine.krd", false}, // not a number: OpenLast 0
    };
    for (const Case& c : cases) {
        // Joins both inputs, e.g. "1 /srv/units/mine.krd", so a failing row can be identified.
        SCOPED_TRACE(std::string(c.openLast) + " " + c.lastDb);
        // Both keys are set on every pass, so no row inherits the previous row's LastDB.
        SettingsScope::set("General/OpenLast", c.openLast);
        SettingsScope::set("General/LastDB", c.lastDb);
        zReadSettings();
        EXPECT_EQ(gStartupDBFile, c.usesLast ? QString::fromLatin1(c.lastDb) : defaultDb());
    }
}

TEST_F(Settings, DefaultDatabaseIsFoundWhateverItsLetterCase)
{
    // Only the lowercase file exists, so the read must return the name found on disk, not
    // defaultDb()'s "Korvath.KRD" spelling.
    dir.write("korvath.krd", "x");
    zReadSettings();
    EXPECT_EQ(gStartupDBFile, QDir(dir.path()).filePath("korvath.krd"));
}

TEST_F(Settings, StoredTextsThatAreNoNumberFallBackToTheirDefault)
{
    SettingsScope::set("General/GiftMessage", "1");
    SettingsScope::set("General/ExpandSel", "lots");
    SettingsScope::set("Vehicle/Type", "70000"); // beyond 16 bits
    SettingsScope::set("Vehicle/Level", "three");
    // Surrounding spaces are accepted: " 1 " reads as 1.
    SettingsScope::set("Fighter/Base", " 1 ");
    SettingsScope::set("Fighter/Level", "2.5"); // whole number, half to even
    SettingsScope::set("General/ActiveEdit", "255");
    SettingsScope::set("General/DeActiveEdit", "red");
    SettingsScope::set("General/ActiveText", "");
    zReadSettings();
    EXPECT_EQ(gGiftMessage, 1);
    EXPECT_EQ(gExpandSel, 0);
    // 70000 does not fit in 16 bits, so Type falls back to 0 instead of keeping a wrapped value
    // such as 4464.
    EXPECT_EQ(gDefVhlType, 0);
    EXPECT_EQ(gDefVhlLevel, 1);
    EXPECT_EQ(gDefFtrBase, 1);
    // With half-to-even rounding, "2.5" becomes 2, not 3.
    EXPECT_EQ(gDefFtrLevel, 2);
    EXPECT_EQ(gActiveEditColor, 255) << "focused editor boxes get a red background";
    EXPECT_EQ(gDeActiveEditColor, 16777215);
    EXPECT_EQ(gActiveTextColor, 0);
}

// With the last argument false, the stored text comes back unchecked, even "red". With true, the
// non-numeric "red" is replaced by the default. A missing key yields the default either way.
TEST_F(Settings, GetSettingCheckedFallsBackOnlyWhenAsked)
{
    SettingsScope::set("General/ActiveEdit", "red");
    EXPECT_EQ(zGetSettingChecked("General", "ActiveEdit", "16777215", false), "red");
    EXPECT_EQ(zGetSettingChecked("General", "ActiveEdit", "16777215", true), "16777215");
    EXPECT_EQ(zGetSettingChecked("General", "Missing", "5", false), "5");
}

// A settings file written by hand with "[General]" (as Qt reads it: keys
// without a section) counts as much as the "[%General]" the program writes.
TEST_F(Settings, HandWrittenGeneralSectionIsRead)
{
    // Path of the file behind the same organization and application names that the program's store
    // uses.
    const QString file = QSettings(QString::fromLatin1(kSettingsOrganization),
                                   QString::fromLatin1(kSettingsApplication)).fileName();
    // Each hand edit gets a later time: the store notices a changed file by
    // its time and size, and these edits follow one another within a second.
    QDateTime edited = QDateTime::currentDateTime();
    // Rewrites the whole file, then moves its modification time 2 seconds past the previous edit.
    auto writeFile = [&](const QByteArray& text) {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        ASSERT_TRUE(f.flush());
        edited = edited.addSecs(2);
        ASSERT_TRUE(f.setFileTime(edited, QFileDevice::FileModificationTime));
    };
    // A null startup means the read must fall back to defaultDb(), as it does with OpenLast=0.
    const struct {
        const char* text;
        const char* startup;
    } cases[] = {
        {"[General]\nOpenLast=1\nLastDB=/srv/units/hand.krd\n", "/srv/units/hand.krd"},
        {"[%General]\nOpenLast=1\nLastDB=/srv/units/qt.krd\n", "/srv/units/qt.krd"},
        // Both: the program's own section wins.
        {"[General]\nOpenLast=1\nLastDB=/srv/units/hand.krd\n[%General]\nLastDB=/srv/units/qt.krd\n",
         "/srv/units/qt.krd"},
        {"[General]\nOpenLast=0\nLastDB=/srv/units/hand.krd\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(c.text);
        zReadSettings();
        EXPECT_EQ(gStartupDBFile, c.startup ? QString::fromLatin1(c.startup) : defaultDb());
    }

    // Storing writes the program's spelling and leaves one LastDB in the file.
    writeFile("[General]\nOpenLast=1\nLastDB=/srv/units/hand.krd\n");
    // The store runs against the hand-written "[General]" file written just above.
    ASSERT_TRUE(zStoreLastDB(QStringLiteral("/srv/units/new.krd")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_TRUE(written.contains("[%General]\nLastDB=/srv/units/new.krd")) << written.toStdString();
    // A count of 1 shows that the hand-written LastDB was dropped rather than left beside the new
    // one.
    EXPECT_EQ(written.count("LastDB"), 1) << written.toStdString();
    zReadSettings();
    // Per the OpenLast rule, this result needs OpenLast=1 to have survived the rewrite.
    EXPECT_EQ(gStartupDBFile, QStringLiteral("/srv/units/new.krd"));
}

TEST_F(Settings, LastDBIsStoredUnderGeneral)
{
    EXPECT_TRUE(zStoreLastDB("/srv/units/mine.krd"));
    EXPECT_EQ(SettingsScope::get("General/LastDB").toString(), "/srv/units/mine.krd");
    // An empty path keeps the key with an empty value instead of removing it; a later read then
    // falls back to the default database.
    EXPECT_TRUE(zStoreLastDB(QString()));
    EXPECT_TRUE(SettingsScope::has("General/LastDB"));
    EXPECT_EQ(SettingsScope::get("General/LastDB").toString(), "");
}

} // namespace
