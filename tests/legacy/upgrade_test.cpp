// The upgrade of version-1 databases, on files laid out byte by byte.
#include "legacy/upgradev1.h"

#include "legacy/vehiclev1.h"

#include "database/database.h"
#include "database/krdfile.h"

#include "core/cp1252.h"
#include "core/errorreport.h"
#include "core/fileio.h"
#include "fighter/editorrules.h"
#include "vehicle/editorrules.h"

#include "legacy_support.h"
#include "../database/asuser.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath::legacy {
namespace {

using test::V1Record;

class UpgradeTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureCoreApp(); }

    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("old.krd"))
    {
        const QString path = tmp.filePath(name);
        EXPECT_TRUE(test::writeFile(path, bytes));
        return path;
    }
    QStringList files() const { return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden); }

    // The errors reported, by their function line.
    QStringList reports() const
    {
        QStringList out;
        for (const auto& s : prompts.fake.shown)
            out << s.title + QLatin1Char('|') + s.text.section(QStringLiteral("Function: "), 1).section(QLatin1Char('\r'), 0, 0);
        return out;
    }

    QTemporaryDir tmp;
    test::PromptScope prompts;
};

V1Record vehicle(const char* name, int16_t techBase, int16_t engine, std::vector<std::array<int16_t, 4>> items)
{
    V1Record r;
    r.name = name;
    r.ints[52] = 40;       // Tonnage
    r.ints[78] = techBase; // TechBase
    r.ints[80] = 2;        // TechLevel
    r.ints[88] = engine;   // EngineType
    r.ints[120] = 11;      // FrontArmor
    r.ints[130] = 5;       // SecTurretArmor
    r.ints[132] = -1;      // HasTurret
    r.ints[328] = 2;       // RotorConfig
    r.doubles[54] = 4.0;   // ISTonnage (a version-1 value, kept as it is)
    r.doubles[358] = 7.25; // WeaponTonnage
    r.items = std::move(items);
    return r;
}

// Upgrade Existing v3 Database and Open Database ask for the database with
// the dialog that passes on a name behind a folder the user may not look
// into (and a link that leads nowhere), so that the command tells what is
// there rather than the dialog's "File not found".
TEST_F(UpgradeTest, TheDatabaseIsAskedForWithTheDialogThatPassesRefusalsOn)
{
    const std::pair<const char*, void (*)(FileDialogs&)> commands[] = {
        {"Upgrade Existing v3 Database", &zUpgradeDBCommand}, {"Open Database", &zOpenDatabaseCommand}};
    for (const auto& [what, command] : commands) {
        SCOPED_TRACE(what);
        test::FakeDialogs dialogs; // no answer: Cancel
        command(dialogs);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].kind, QStringLiteral("database"));
        EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Open Database"));
        EXPECT_EQ(dialogs.asked[0].filter, zDatabaseFilter());
        EXPECT_TRUE(prompts.fake.shown.empty());
    }
}

TEST_F(UpgradeTest, AnEmptyDatabaseBecomesThirtySixBytesAndTheOriginalIsKept)
{
    const QByteArray old = test::v1Database({});
    const QString path = write(old);
    ASSERT_TRUE(zUpgradeV1DB(path));
    QByteArray expected = old;
    expected[30] = 2;
    EXPECT_EQ(test::readFile(path), expected);
    EXPECT_EQ(test::readFile(path + QStringLiteral(".v1.bak")), old);
    EXPECT_EQ(files(), QStringList({QStringLiteral("old.krd"), QStringLiteral("old.krd.v1.bak")}));
    EXPECT_TRUE(prompts.fake.shown.empty());
}

TEST_F(UpgradeTest, ValuesPassUnchangedItemsGoToTheirPlaceAmongTheUsedOnesAndFightersStay)
{
    // A free entry before used ones; free entries after the last used one.
    const V1Record inner = vehicle("Inner", 0, 2, {{0, 0, 0, 0}, {3, 1, 4, -1}, {5, 2, -1, -1}, {0, 0, 0, 0}});
    const V1Record clan = vehicle("Clan", 1, 2, {});
    const V1Record unnamed = vehicle("", 0, 1, {});
    QByteArray fighter;
    {
        Fighter f;
        f.Name = QStringLiteral("Wing");
        f.Tonnage = 30;
        BinWriter w;
        ASSERT_TRUE(f.SaveData(w));
        fighter = w.data();
    }
    const QString path = write(test::v1Database({inner.bytes(), unnamed.bytes(), clan.bytes()}, {fighter}));
    ASSERT_TRUE(zUpgradeV1DB(path));

    test::TestDatabase t;
    auto& [vehicles, fighters, open, db] = t;
    ASSERT_TRUE(db.open(path));
    ASSERT_EQ(vehicles.count(), 2); // the unnamed one is dropped, the named after it kept
    const Vehicle& a = vehicles[0];
    EXPECT_EQ(a.Name, QStringLiteral("Inner"));
    EXPECT_EQ(a.EngineType, 2);
    EXPECT_EQ(a.Tonnage, 40);
    EXPECT_EQ(a.ISTonnage, 4.0);
    EXPECT_EQ(a.HasTurret, -1);
    EXPECT_EQ(a.RotorConfig, 2);
    EXPECT_EQ(a.SecTurretArmor, 5);
    EXPECT_EQ(a.WeaponTonnage, 7.25);
    EXPECT_EQ(a.FrontLeftArmor + a.FrontRightArmor + a.RearLeftArmor + a.RearRightArmor, 0);
    EXPECT_EQ(a.usedItems(), (std::vector<VhlWeaponEntry>{{3, 1, 4, -1}, {5, 2, -1, -1}}));
    EXPECT_EQ(a.itemList().size(), 2u);
    EXPECT_EQ(vehicles[1].Name, QStringLiteral("Clan"));
    EXPECT_EQ(vehicles[1].EngineType, 1); // version 1 counted Clan engines from 1
    ASSERT_EQ(fighters.count(), 1);
    EXPECT_EQ(fighters[0].Name, QStringLiteral("Wing"));
    EXPECT_TRUE(test::readFile(path).endsWith(fighter));
}

TEST_F(UpgradeTest, DamagedFilesAreRefusedAndLeftAsTheyWere)
{
    const QByteArray good = vehicle("A", 0, 1, {{1, 1, 0, -1}}).bytes();
    QByteArray truncated = test::v1Database({good});
    truncated.chop(3); // into the fighter count... and past it
    QByteArray cutRecord = test::v1Database({good});
    cutRecord.truncate(36 + 200);
    QByteArray lowBound = test::v1Database({});
    lowBound[32] = char(0xFE); // vehicle upper bound -2
    QByteArray lowFighterBound = test::v1Database({good});
    lowFighterBound[lowFighterBound.size() - 2] = char(0xFE); // fighter upper bound -2
    QByteArray pastEnd = test::v1Database({good});
    pastEnd[32] = 9; // ten vehicles, one present
    V1Record badItems = vehicle("B", 0, 1, {});
    badItems.overrideUpper = true;
    badItems.upperOverride = -2;
    QByteArray version0 = test::v1Database({good}, {}, 0);
    QByteArray laterVersion = test::v1Database({good}, {}, 3);
    QByteArray notDatabase = QByteArray("Something else entirely, 40 bytes long.");

    const std::pair<const char*, QByteArray> cases[] = {
        {"fighter count cut", truncated}, {"record cut", cutRecord},     {"upper bound below -1", lowBound},
        {"fighter upper bound below -1", lowFighterBound},
        {"count past the end", pastEnd}, {"bad item bound", test::v1Database({badItems.bytes()})},
        {"version 0", version0},         {"version 3", laterVersion}, {"no header", notDatabase},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        prompts.fake.shown.clear();
        const QString path = write(bytes);
        EXPECT_FALSE(zUpgradeV1DB(path));
        EXPECT_EQ(test::readFile(path), bytes);
        EXPECT_EQ(files(), QStringList{QStringLiteral("old.krd")});
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
        EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("zUpgradeV1DB.LoadData")));
    }
}

TEST_F(UpgradeTest, BytesAfterTheLastRecordAreLoggedAndDropped)
{
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {}).bytes()});
    const QString path = write(old + QByteArray("tail"));
    ASSERT_TRUE(zUpgradeV1DB(path));
    const QByteArray now = test::readFile(path);
    EXPECT_EQ(now.size(), old.size() + 8);
    EXPECT_FALSE(now.endsWith("tail"));
}

// A huge version-1 file with junk after its header is refused on its
// counts without being read whole (2 GiB, sparse: no disk space taken).
TEST_F(UpgradeTest, AHugeDamagedFileIsRefusedAtOnce)
{
    QByteArray head = test::v1Database({});
    head.truncate(32);
    head += QByteArray(4096, '\xFE');
    const QString path = tmp.filePath(QStringLiteral("huge.krd"));
    if (!test::writeSparseFile(path, head, qint64(2) << 30))
        GTEST_SKIP() << "no sparse files here";
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(zUpgradeV1DB(path));
    EXPECT_LT(t.elapsed(), test::timeLimitMs(200));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("zUpgradeV1DB.LoadData")))
        << prompts.fake.shown[0].text.toStdString();
    EXPECT_EQ(files(), QStringList{QStringLiteral("huge.krd")});
    QFile::remove(path);
}

TEST_F(UpgradeTest, AClanEngineCodeThatNamesNoEngineRefusesTheUpgrade)
{
    const QByteArray old = test::v1Database({vehicle("Odd Engine", 1, 0, {}).bytes()});
    const QString path = write(old);
    EXPECT_FALSE(zUpgradeV1DB(path));
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(files(), QStringList{QStringLiteral("old.krd")});
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("zUpgradeV1DB.RebuildData")));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Odd Engine")));
}

// An unnamed entry is a deleted one: it is dropped before its values are
// checked, so a deleted Clan vehicle with engine code 0 stops nothing.
TEST_F(UpgradeTest, AnUnnamedVehicleIsDroppedBeforeItIsChecked)
{
    const QString path = write(test::v1Database(
        {vehicle("First", 0, 1, {}).bytes(), vehicle("", 1, 0, {}).bytes(), vehicle("Clan", 1, 2, {}).bytes()}));
    ASSERT_TRUE(zUpgradeV1DB(path));
    EXPECT_TRUE(prompts.fake.shown.empty());
    test::TestDatabase t;
    auto& [vehicles, fighters, open, db] = t;
    ASSERT_TRUE(db.open(path));
    ASSERT_EQ(vehicles.count(), 2);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("First"));
    EXPECT_EQ(vehicles[1].Name, QStringLiteral("Clan"));
    EXPECT_EQ(vehicles[1].EngineType, 1);
}

// The backup holds the version-1 bytes whatever way the path reaches the
// file: through a symbolic link to it (absolute or relative) or through a
// linked folder. The backup lies beside the name the user chose, and the
// link still leads to the upgraded database.
TEST_F(UpgradeTest, ADatabaseReachedThroughASymbolicLinkKeepsItsVersion1BytesInTheBackup)
{
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {}).bytes()});
    QByteArray upgraded;
    {
        const QString plain = write(old, QStringLiteral("plain.krd"));
        ASSERT_TRUE(zUpgradeV1DB(plain));
        upgraded = test::readFile(plain);
        ASSERT_NE(upgraded, old);
    }
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("real")), tmp.filePath(QStringLiteral("linked"))));
    struct Case {
        const char* what;
        QString file;   // where the bytes really are
        QString path;   // the name the upgrade is given
        QByteArray target; // what a link at path holds (empty: no link made)
    };
    const Case cases[] = {
        {"a link to the file", tmp.filePath(QStringLiteral("real/a.krd")), tmp.filePath(QStringLiteral("a.krd")),
         QFile::encodeName(tmp.filePath(QStringLiteral("real/a.krd")))},
        {"a relative link", tmp.filePath(QStringLiteral("real/b.krd")), tmp.filePath(QStringLiteral("b.krd")),
         "real/b.krd"},
        {"a folder reached through a link", tmp.filePath(QStringLiteral("real/c.krd")),
         tmp.filePath(QStringLiteral("linked/c.krd")), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::writeFile(c.file, old));
        if (!c.target.isEmpty()) {
            ASSERT_EQ(::symlink(c.target.constData(), QFile::encodeName(c.path).constData()), 0);
        }
        ASSERT_TRUE(zUpgradeV1DB(c.path));
        const QString backup = c.path + QStringLiteral(".v1.bak");
        EXPECT_FALSE(QFileInfo(backup).isSymLink());
        EXPECT_EQ(test::readFile(backup), old);
        EXPECT_EQ(test::readFile(c.path), upgraded);
        EXPECT_EQ(test::readFile(c.file), upgraded);
        EXPECT_EQ(QFileInfo(c.path).isSymLink(), !c.target.isEmpty());
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

TEST_F(UpgradeTest, ABackupNeverReplacesAnother)
{
    const QString path = write(test::v1Database({}));
    write("first", QStringLiteral("old.krd.v1.bak"));
    write("second", QStringLiteral("old.krd.v1-2.bak"));
    EXPECT_EQ(upgradeBackupPath(path), tmp.filePath(QStringLiteral("old.krd.v1-3.bak")));
    ASSERT_TRUE(zUpgradeV1DB(path));
    EXPECT_EQ(test::readFile(tmp.filePath(QStringLiteral("old.krd.v1.bak"))), QByteArray("first"));
    EXPECT_EQ(test::readFile(tmp.filePath(QStringLiteral("old.krd.v1-3.bak"))), test::v1Database({}));
}

// A folder that will not take the upgraded file: one the user may not make
// files in, or a sticky one where the file is another user's. The upgrade
// says so before it reads the file, naming the file and the folder (not a
// backup; through a symbolic link to the folder, the folder it leads to)
// and that nothing was upgraded, and leaves nothing behind, however often it is tried: no backup
// (".v1.bak", ".v1-2.bak", ... one more a try once), no temporary file. A
// file the user may not write is reported as early, naming the database. The
// upgrade runs as a user without root's rights (root writes anywhere);
// rows with a second user's folder or file need root and run in the test
// labelled root.
void upgradeInEveryFolder(bool twoUsers)
{
    using test::FolderCases;
    using test::FolderSays;
    const bool root = FolderCases::root();
    const uid_t other = test::kTestUserA;
    struct Case {
        const char* what;
        bool needsTwoUsers;
        uid_t folderOwner; // -1: the saver
        gid_t folderGroup; // -1: as made
        mode_t folderMode;
        uid_t fileOwner; // -1: the saver
        gid_t fileGroup;
        mode_t fileMode;
        FolderSays says;
        bool throughLink = false; // the file named through a symbolic link to its folder
    };
    const uid_t saverOwns = uid_t(-1);
    const gid_t asMade = gid_t(-1);
    const Case cases[] = {
        {"the user's own folder", false, saverOwns, asMade, 0755, saverOwns, asMade, 0644, FolderSays::Saved},
        {"the user's own folder, read-only (0555)", false, saverOwns, asMade, 0555, saverOwns, asMade, 0644,
         FolderSays::CannotSave},
        {"a sticky folder (1777) where the file is the user's", false, root ? 0 : saverOwns, asMade, 01777, saverOwns,
         asMade, 0644, FolderSays::Saved},
        {"a folder root made (0755), the file open to all (0666)", true, 0, 0, 0755, 0, 0, 0666,
         FolderSays::CannotSave},
        {"a group's folder the group may not write (2750), the file the group's (0660)", true, other,
         test::kTestGroup, 02750, other, test::kTestGroup, 0660, FolderSays::CannotSave},
        {"a sticky folder (1777) where the file is another user's (0666)", true, 0, 0, 01777, other, 0, 0666,
         FolderSays::CannotReplace},
        {"a sticky group folder (3775) where the file is another member's (0660)", true, 0, test::kTestGroup, 03775,
         other, test::kTestGroup, 0660, FolderSays::CannotReplace},
        {"the user's own folder, the file root's and read-only to the user (0644)", true, saverOwns, asMade, 0755, 0,
         0, 0644, FolderSays::Denied},
        {"a link to the user's own folder", false, saverOwns, asMade, 0755, saverOwns, asMade, 0644, FolderSays::Saved,
         true},
        {"a link to the user's own folder, read-only (0555)", false, saverOwns, asMade, 0555, saverOwns, asMade, 0644,
         FolderSays::CannotSave, true},
        {"a link to a folder root made (0755), the file open to all (0666)", true, 0, 0, 0755, 0, 0, 0666,
         FolderSays::CannotSave, true},
        {"a link to a sticky folder (1777) where the file is another user's (0666)", true, 0, 0, 01777, other, 0, 0666,
         FolderSays::CannotReplace, true},
    };
    // Large enough that reading it shows in the bytes read.
    const QByteArray old = test::v1Database(std::vector<QByteArray>(1000, vehicle("A", 0, 1, {}).bytes()));
    FolderCases scratch(QStringLiteral("korvath-upgrade"));
    ASSERT_TRUE(scratch.valid());
    scratch.forEach(cases, twoUsers, [&](const Case& c, const QString& own) {
        const QString folder = QDir(own).filePath(QStringLiteral("designs"));
        const QString path = QDir(folder).filePath(QStringLiteral("old.krd"));
        // The file as the user names it.
        const QString named = c.throughLink ? QDir(own).filePath(QStringLiteral("link/old.krd")) : path;
        if (c.throughLink) {
            const QByteArray link = QFile::encodeName(QDir(own).filePath(QStringLiteral("link")));
            ASSERT_EQ(::symlink("designs", link.constData()), 0);
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(test::writeFile(path, old));
        ASSERT_TRUE(FolderCases::place(path, c.fileOwner, c.fileGroup, c.fileMode));
        ASSERT_TRUE(FolderCases::place(folder, c.folderOwner, c.folderGroup, c.folderMode));
        const QStringList before = test::treeBelow(own);
        for (int attempt = 1; attempt <= (c.says == FolderSays::Saved ? 1 : 3); ++attempt) {
            SCOPED_TRACE(attempt);
            const test::ChildFindings found = test::unpackMessages(test::runInChild(FolderCases::saver(), [&] {
                test::PromptScope quiet;
                installUpgradeV1();
                test::TestDatabase t;
                const qint64 readBefore = test::bytesReadSoFar();
                const bool upgraded = t.db.upgrade(named, upgradeV1Database);
                const qint64 read = test::bytesReadSoFar() - readBefore;
                return test::packMessages(quiet.fake, {QString::number(upgraded), QString::number(read)});
            }));
            ASSERT_EQ(found.more.size(), 2) << found.more.join(QLatin1Char(' ')).toStdString();
            const bool upgraded = found.more[0] == QLatin1String("1");
            if (c.says == FolderSays::Saved) {
                EXPECT_TRUE(upgraded);
                EXPECT_EQ(test::lines(found.shown), "");
                // The measure of the bytes read sees the reading.
                EXPECT_GE(found.more[1].toLongLong(), old.size()) << "bytes read";
                EXPECT_EQ(test::readFile(path).at(kDatabaseHeaderBytes), 2);
                EXPECT_EQ(test::readFile(path + QStringLiteral(".v1.bak")), old);
                QStringList made = before;
                made << QStringLiteral("designs/old.krd.v1.bak");
                made.sort();
                EXPECT_EQ(test::lines(test::treeBelow(own)), test::lines(made));
                continue;
            }
            EXPECT_FALSE(upgraded);
            // The report names the database, never the backup it would have
            // made.
            const QString told = c.says == FolderSays::Denied
                ? QStringLiteral("Not saved: 'old.krd' cannot be saved in '") + QDir::toNativeSeparators(folder)
                    + QStringLiteral("': the file is read-only for you. Nothing was upgraded; the file is as it was.")
                : test::folderMessage(c.says, QStringLiteral("old.krd"), folder, QStringLiteral("upgraded"));
            EXPECT_EQ(test::lines(found.shown), told.toStdString());
            EXPECT_EQ(test::readFile(path), old);
            EXPECT_EQ(test::lines(test::treeBelow(own)), test::lines(before));
            // Told before the file was read: of its bytes, at most the
            // header that tells its version.
            EXPECT_LT(found.more[1].toLongLong(), old.size() / 2) << "bytes read";
        }
    });
}

TEST_F(UpgradeTest, AFolderThatWillNotTakeTheFileIsToldBeforeAnythingIsReadOrKept)
{
    upgradeInEveryFolder(false);
}

TEST_F(UpgradeTest, AnotherUsersFolderOrStickyFileIsToldBeforeAnythingIsReadOrKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the upgrade as other users; the suite runs it as root";
    upgradeInEveryFolder(true);
}

TEST_F(UpgradeTest, AFailedWriteLeavesTheOriginalAndNoBackup)
{
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {}).bytes()});
    const QString path = write(old);
    bool upgraded = true;
    {
        const test::ScopedFullDisk full(20); // runs out inside the header
        upgraded = zUpgradeV1DB(path);
    }
    EXPECT_FALSE(upgraded);
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(files(), QStringList{QStringLiteral("old.krd")});
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Not saved"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("'old.krd' cannot be saved in '")
                                              + QDir::toNativeSeparators(tmp.path())
                                              + QStringLiteral("': the disk is full. Nothing was upgraded; the file is "
                                                               "as it was."));
}

// The upgrade writes under the database lock, as every writer of a database
// does: while another program saves the file, it waits, and past the wait it
// says so and changes nothing.
TEST_F(UpgradeTest, TheUpgradeTakesTheDatabaseLock)
{
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {}).bytes()});
    const QString path = write(old);
    DatabaseLock::setWaitLimit(150);
    auto held = std::make_unique<DatabaseLock>();
    ASSERT_TRUE(held->acquire(path));
    EXPECT_FALSE(zUpgradeV1DB(path));
    DatabaseLock::setWaitLimit(10000);
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(files(), QStringList{QStringLiteral("old.krd")});
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Database in use"));

    // From the File menu: that message alone (it says nothing was changed),
    // no "Upgrade failed" after it, and the open database stays.
    prompts.fake.shown.clear();
    DatabaseLock::setWaitLimit(150);
    test::TestDatabase t;
    auto& [vehicles, fighters, open, db] = t;
    EXPECT_FALSE(db.upgrade(path, upgradeV1Database));
    DatabaseLock::setWaitLimit(10000);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Database in use"));
    EXPECT_TRUE(open.isEmpty());
    EXPECT_EQ(test::readFile(path), old);

    held.reset();
    EXPECT_TRUE(zUpgradeV1DB(path));
    EXPECT_EQ(files(), QStringList({QStringLiteral("old.krd"), QStringLiteral("old.krd.v1.bak")}));
}

// Runs work once, the first time a wait shows the busy pointer.
class OnFirstWait final : public Indicators {
public:
    explicit OnFirstWait(std::function<void()> work) : work_(std::move(work)) {}
    void mouseBusy() override
    {
        if (work_)
            std::exchange(work_, nullptr)();
    }
private:
    std::function<void()> work_;
};

// Two upgrades of one version-1 file at once: the second read the file
// before the first one wrote it, and waits for the lock meanwhile. Once it
// has the lock it finds the file current: it keeps no second backup (which
// would hold the first upgrade's result, not the version-1 file), writes
// nothing again, and answers that the file is current.
TEST_F(UpgradeTest, TwoUpgradesOfOneFileAtOnceKeepOneBackupOfTheVersionOneFile)
{
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {}).bytes(), vehicle("B", 1, 2, {}).bytes()});
    const QString path = write(old);
    DatabaseLock::setWaitLimit(5000);
    auto held = std::make_unique<DatabaseLock>();
    ASSERT_TRUE(held->acquire(path));
    QByteArray firstResult;
    DatabaseFileStamp firstStamp;
    bool firstUpgraded = false;
    // The first upgrade runs while the second one waits for the lock.
    OnFirstWait first([&] {
        held.reset();
        firstUpgraded = zUpgradeV1DB(path);
        firstResult = test::readFile(path);
        firstStamp = zDatabaseFileStamp(path);
    });
    setIndicators(&first);
    const UpgradeV1Result second = upgradeV1Database(path);
    setIndicators(nullptr);
    DatabaseLock::setWaitLimit(10000);
    ASSERT_TRUE(firstUpgraded);
    EXPECT_EQ(second, UpgradeV1Result::Current);
    EXPECT_EQ(files(), QStringList({QStringLiteral("old.krd"), QStringLiteral("old.krd.v1.bak")}));
    EXPECT_EQ(test::readFile(path + QStringLiteral(".v1.bak")), old);
    EXPECT_EQ(test::readFile(path), firstResult);
    EXPECT_EQ(zDatabaseFileStamp(path), firstStamp) << "written again";
    EXPECT_TRUE(prompts.fake.shown.empty());
}

QByteArray fighterRecord(const char* name)
{
    Fighter f;
    f.Name = QString::fromUtf8(name);
    f.Tonnage = 30;
    BinWriter w;
    EXPECT_TRUE(f.SaveData(w));
    return w.data();
}

// Another program's upgrade of the same version-1 file may finish at any
// moment of this one's: before the command reads the file, between the
// command's reading and the upgrade's, or while the upgrade, having read
// the file, waits for the lock. Whenever it is, the file is not damage: the
// slower upgrade says "No upgrade needed" as for a file that was current
// all along, opens the other's result without writing it again, and keeps
// no second backup.
TEST_F(UpgradeTest, AnUpgradeThatAnotherProgramFinishedFirstSaysNoUpgradeNeeded)
{
    enum class Moment { BeforeTheCommandReads, BetweenTheCommandAndTheUpgrade, WhileTheUpgradeWaitsForTheLock };
    const std::pair<const char*, Moment> moments[] = {
        {"before the command reads the file", Moment::BeforeTheCommandReads},
        {"between the command's reading and the upgrade's", Moment::BetweenTheCommandAndTheUpgrade},
        {"while the upgrade waits for the lock", Moment::WhileTheUpgradeWaitsForTheLock},
    };
    struct Contents {
        const char* what;
        QByteArray bytes;
        int vehicles, fighters;
    };
    const Contents contents[] = {
        {"no units", test::v1Database({}), 0, 0},
        {"vehicles, a deleted one and fighters",
         test::v1Database({vehicle("A", 0, 1, {{1, 1, 0, -1}}).bytes(), vehicle("", 0, 1, {}).bytes(),
                           vehicle("B", 1, 2, {}).bytes()},
                          {fighterRecord("Wing"), fighterRecord("Kite")}),
         2, 2},
    };
    DatabaseLock::setWaitLimit(5000);
    for (const auto& [when, moment] : moments) {
        for (const Contents& c : contents) {
            SCOPED_TRACE(std::string(when) + ", " + c.what);
            for (const QString& name : files())
                QFile::remove(tmp.filePath(name));
            prompts.fake.shown.clear();
            const QString path = write(c.bytes);

            bool otherUpgraded = false;
            QByteArray otherResult;
            DatabaseFileStamp otherStamp;
            const auto otherProgram = [&] {
                otherUpgraded = zUpgradeV1DB(path);
                otherResult = test::readFile(path);
                otherStamp = zDatabaseFileStamp(path);
            };
            UpgradeV1Function upgrade = upgradeV1Database;
            auto held = std::make_unique<DatabaseLock>();
            OnFirstWait whileWaiting([&] {
                held.reset();
                otherProgram();
            });
            switch (moment) {
            case Moment::BeforeTheCommandReads:
                otherProgram();
                break;
            case Moment::BetweenTheCommandAndTheUpgrade:
                upgrade = [&](const QString& p) {
                    otherProgram();
                    return upgradeV1Database(p);
                };
                break;
            case Moment::WhileTheUpgradeWaitsForTheLock:
                ASSERT_TRUE(held->acquire(path));
                setIndicators(&whileWaiting);
                break;
            }
            test::TestDatabase t;
            auto& [vehicles, fighters, open, db] = t;
            const bool opened = db.upgrade(path, upgrade);
            setIndicators(nullptr);

            ASSERT_TRUE(otherUpgraded);
            EXPECT_TRUE(opened);
            EXPECT_EQ(open, path);
            QStringList titles;
            for (const auto& shown : prompts.fake.shown)
                titles << shown.title + QLatin1Char('|') + shown.text.left(60);
            ASSERT_EQ(titles.size(), 1) << titles.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Information);
            EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("No upgrade needed"));
            EXPECT_EQ(test::readFile(path), otherResult);
            EXPECT_EQ(zDatabaseFileStamp(path), otherStamp) << "written again";
            EXPECT_EQ(files(), QStringList({QStringLiteral("old.krd"), QStringLiteral("old.krd.v1.bak")}));
            EXPECT_EQ(test::readFile(path + QStringLiteral(".v1.bak")), c.bytes);
            EXPECT_EQ(vehicles.namedCount(), c.vehicles);
            EXPECT_EQ(fighters.namedCount(), c.fighters);

            // The upgrade alone, given the current file, answers so and
            // leaves it alone.
            prompts.fake.shown.clear();
            EXPECT_EQ(upgradeV1Database(path), UpgradeV1Result::Current);
            EXPECT_TRUE(prompts.fake.shown.empty());
            EXPECT_EQ(zDatabaseFileStamp(path), otherStamp) << "written again";
            EXPECT_EQ(files(), QStringList({QStringLiteral("old.krd"), QStringLiteral("old.krd.v1.bak")}));
        }
    }
    DatabaseLock::setWaitLimit(10000);
}

// A file that was current when the upgrade read it and is version 1 again
// by the time it holds the lock (the user put the backup back meanwhile) is
// read again and upgraded, not refused.
TEST_F(UpgradeTest, AFileThatIsVersionOneAgainUnderTheLockIsReadAgain)
{
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {}).bytes()});
    const QString path = write(old);
    ASSERT_TRUE(zUpgradeV1DB(path));
    const QByteArray upgraded = test::readFile(path);
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".v1.bak")));
    DatabaseLock::setWaitLimit(5000);
    auto held = std::make_unique<DatabaseLock>();
    ASSERT_TRUE(held->acquire(path));
    OnFirstWait putBack([&] {
        held.reset();
        ASSERT_TRUE(test::writeFile(path, old));
    });
    setIndicators(&putBack);
    const UpgradeV1Result result = upgradeV1Database(path);
    setIndicators(nullptr);
    DatabaseLock::setWaitLimit(10000);
    EXPECT_EQ(result, UpgradeV1Result::Converted);
    EXPECT_EQ(test::readFile(path), upgraded);
    EXPECT_EQ(test::readFile(path + QStringLiteral(".v1.bak")), old);
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// The folder is asked again under the lock, right before the backup is
// made: a folder made read-only while the upgrade waited for another
// program's save is told as the folder's refusal, naming the database and
// the folder, as before the reading; no backup is kept and the file is as
// it was. Run as a user without root's rights (root writes anywhere).
TEST_F(UpgradeTest, AFolderShutWhileTheUpgradeWaitsForTheLockIsToldAsTheFoldersRefusal)
{
    using test::FolderCases;
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {}).bytes()});
    FolderCases scratch(QStringLiteral("korvath-upgrade-shut"));
    ASSERT_TRUE(scratch.valid());
    const QString own = scratch.nextCase();
    ASSERT_FALSE(own.isEmpty());
    const QString folder = QDir(own).filePath(QStringLiteral("designs"));
    const QString path = QDir(folder).filePath(QStringLiteral("old.krd"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(test::writeFile(path, old));
    ASSERT_TRUE(FolderCases::place(path, uid_t(-1), gid_t(-1), 0644));
    ASSERT_TRUE(FolderCases::place(folder, uid_t(-1), gid_t(-1), 0755));
    const QStringList before = test::treeBelow(own);
    const test::ChildFindings found = test::unpackMessages(test::runInChild(FolderCases::saver(), [&] {
        test::PromptScope quiet;
        installUpgradeV1();
        DatabaseLock::setWaitLimit(5000);
        auto held = std::make_unique<DatabaseLock>();
        if (!held->acquire(path))
            return QByteArray("!the lock was not taken");
        bool shut = false;
        OnFirstWait shutting([&] {
            shut = ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
            held.reset();
        });
        setIndicators(&shutting);
        const UpgradeV1Result result = upgradeV1Database(path);
        setIndicators(nullptr);
        return test::packMessages(quiet.fake, {QString::number(shut), QString::number(int(result))});
    }));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(found.more.size(), 2) << found.more.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(found.more[0], QStringLiteral("1")) << "the folder was not shut while the upgrade waited";
    EXPECT_EQ(found.more[1], QString::number(int(UpgradeV1Result::Refused)));
    EXPECT_EQ(test::lines(found.shown),
              test::folderMessage(test::FolderSays::CannotSave, QStringLiteral("old.krd"), folder,
                                  QStringLiteral("upgraded"))
                  .toStdString());
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(test::lines(test::treeBelow(own)), test::lines(before));
}

// The upgraded file's write fails at the folder's sync, the last step: where
// the writer puts the version-1 file back, the upgrade fails with the file
// as it was and no backup; where it cannot (the way back refused), the file
// holds the upgraded database, the user is told so, and the backup of the
// version-1 file is kept (the file is not "as it was", so its backup is the
// one copy of the version-1 database the upgrade answers for).
TEST_F(UpgradeTest, AnUpgradeTheDiskDidNotConfirmKeepsTheVersionOneBackup)
{
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {}).bytes()});
    for (const bool backRefused : {false, true}) {
        SCOPED_TRACE(backRefused ? "the way back refused" : "put back");
        const QString path = write(old);
        QFile::remove(path + QStringLiteral(".v1.bak"));
        prompts.fake.shown.clear();
        bool syncFailed = false;
        FileWriteOps ops;
        ops.sync = [&](int fd) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                syncFailed = true;
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        ops.rename = [&](int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
            if (syncFailed && backRefused && flags != RENAME_NOREPLACE) {
                errno = EPERM;
                return -1;
            }
            return flags == 0 ? ::renameat(fromDir, from, toDir, to) : ::renameat2(fromDir, from, toDir, to, flags);
        };
        setFileWriteOps(ops);
        const UpgradeV1Result result = upgradeV1Database(path);
        setFileWriteOps({});
        // Either way the message is the only one: no "Upgrade failed" after
        // it, as the file is as it was, or holds the upgraded database.
        EXPECT_EQ(result, UpgradeV1Result::Refused);
        EXPECT_TRUE(syncFailed);
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        if (!backRefused) {
            EXPECT_EQ(test::readFile(path), old);
            EXPECT_EQ(files(), QStringList{QStringLiteral("old.krd")});
            EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Not saved"));
            EXPECT_TRUE(prompts.fake.shown[0].text.endsWith(
                QStringLiteral("the disk reported an error. Nothing was upgraded; the file is as it was.")))
                << prompts.fake.shown[0].text.toStdString();
            continue;
        }
        EXPECT_EQ(test::readFile(path).at(kDatabaseHeaderBytes), 2) << "not the upgraded database";
        EXPECT_EQ(test::readFile(path + QStringLiteral(".v1.bak")), old);
        EXPECT_EQ(test::readFile(path + QStringLiteral(".korvath-previous")), old);
        EXPECT_EQ(files(), QStringList({QStringLiteral("old.krd"), QStringLiteral("old.krd.korvath-previous"),
                                        QStringLiteral("old.krd.v1.bak")}));
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Saved, not confirmed"));
        EXPECT_TRUE(prompts.fake.shown[0].text.startsWith(QStringLiteral("'old.krd' in '")))
            << prompts.fake.shown[0].text.toStdString();
        QFile::remove(path + QStringLiteral(".korvath-previous"));
        QFile::remove(path + QStringLiteral(".v1.bak"));
    }
}

// The version read again under the lock comes from the file's header
// alone, and so does the command's first look: upgrading a file reads it
// whole once, and the Upgrade command reads it once more to open the
// result, whatever the file's size.
TEST_F(UpgradeTest, TheVersionIsReadFromTheHeaderAlone)
{
    if (test::bytesReadSoFar() < 0)
        GTEST_SKIP() << "the system does not count the bytes read";
    std::vector<QByteArray> records;
    for (int i = 0; i < 2000; ++i)
        records.push_back(vehicle(QByteArray("V" + QByteArray::number(i)).constData(), 0, 1, {{1, 1, 0, -1}}).bytes());
    const QByteArray old = test::v1Database(records);
    struct Case {
        const char* what;
        std::function<bool(const QString&)> upgrade;
        int wholeReads; // of the version-1 file and of the result
    };
    test::TestDatabase t;
    auto& [vehicles, fighters, open, db] = t;
    const Case cases[] = {
        {"the upgrade", [](const QString& p) { return zUpgradeV1DB(p); }, 1},
        {"the Upgrade command", [&t](const QString& p) { return t.db.upgrade(p, upgradeV1Database); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(old);
        QFile::remove(path + QStringLiteral(".v1.bak"));
        const qint64 before = test::bytesReadSoFar();
        ASSERT_TRUE(c.upgrade(path));
        const qint64 read = test::bytesReadSoFar() - before;
        // Room for the headers, the counter's own reads and a few small files.
        EXPECT_LT(read, c.wholeReads * old.size() + old.size() / 2);
    }
    EXPECT_EQ(vehicles.namedCount(), 2000);
}

// The backup's name fits a folder entry whatever the database's name: the
// part taken from the name is cut at the start of a character where the
// whole would pass 255 bytes. Over names of every length near the limit
// (and a few short ones), of characters one to four bytes long (so that the
// cut falls at every place within a character), and with earlier backups in
// the way: each name fits, is made of whole characters, keeps as much of
// the database's name as fits, ends in its own suffix and is free.
TEST_F(UpgradeTest, TheBackupNameFitsAFolderEntryAndIsCutAtACharacter)
{
    const QString characters[] = {QStringLiteral("a"), QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC"),
                                  QString::fromUtf8("\xF0\x9F\x9B\xA1")};
    std::vector<int> lengths = {1, 2, 3, 5, 8, 100, 200};
    for (int n = 235; n <= 255; ++n)
        lengths.push_back(n);
    for (const QString& character : characters) {
        const qsizetype width = QFile::encodeName(character).size();
        for (const int length : lengths) {
            // A name of exactly length bytes: a few "x" and then the
            // character as often as it fits.
            const QString name = QString(int(length % width), QLatin1Char('x')) + character.repeated(length / width);
            const QByteArray nameBytes = QFile::encodeName(name);
            ASSERT_EQ(nameBytes.size(), length);
            SCOPED_TRACE(nameBytes.toStdString());
            const QString path = tmp.filePath(name);
            QStringList made;
            for (int k = 1; k <= 11; ++k) {
                const QString backup = upgradeBackupPath(path);
                const QFileInfo info(backup);
                EXPECT_EQ(info.absolutePath(), QFileInfo(path).absolutePath());
                const QByteArray got = QFile::encodeName(info.fileName());
                const QByteArray suffix = k == 1 ? QByteArray(".v1.bak") : ".v1-" + QByteArray::number(k) + ".bak";
                EXPECT_LE(got.size(), 255);
                ASSERT_TRUE(got.endsWith(suffix)) << got.toStdString();
                const QByteArray kept = got.chopped(suffix.size());
                EXPECT_TRUE(nameBytes.startsWith(kept));
                // Whole characters: the name reads back as the same bytes.
                EXPECT_EQ(QFile::encodeName(QFile::decodeName(got)), got);
                EXPECT_FALSE(info.fileName().contains(QChar::ReplacementCharacter));
                // As much as fits: the next character would not.
                if (kept.size() < nameBytes.size()) {
                    const qsizetype next = nameBytes.at(kept.size()) == 'x' ? 1 : width;
                    EXPECT_GT(kept.size() + next + suffix.size(), 255);
                }
                EXPECT_FALSE(made.contains(backup));
                EXPECT_FALSE(QFileInfo::exists(backup));
                ASSERT_TRUE(test::writeFile(backup, "earlier"));
                made << backup;
            }
            for (const QString& backup : made)
                QFile::remove(backup);
        }
    }
}

// A database whose name is near the longest a folder entry may have is
// upgraded like any other: its backup gets the cut name, holds the
// version-1 bytes, and the log says which name it got.
TEST_F(UpgradeTest, ADatabaseWithALongNameIsUpgradedAndTheLogNamesItsBackup)
{
    const QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("korvath.log"));
    gLogFile() = log;
    const QByteArray old = test::v1Database({vehicle("A", 0, 1, {{1, 1, 0, -1}}).bytes()});
    const QString characters[] = {QStringLiteral("a"), QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC"),
                                  QString::fromUtf8("\xF0\x9F\x9B\xA1")};
    for (const QString& character : characters) {
        const qsizetype width = QFile::encodeName(character).size();
        for (int length = 240; length <= 255; ++length) {
            const QString name = QString(int(length % width), QLatin1Char('x')) + character.repeated(length / width);
            SCOPED_TRACE(QFile::encodeName(name).toStdString());
            for (const QString& file : files())
                QFile::remove(tmp.filePath(file));
            prompts.fake.shown.clear();
            const QString path = write(old, name);
            const QString backup = upgradeBackupPath(path);
            ASSERT_TRUE(zUpgradeV1DB(path));
            EXPECT_TRUE(prompts.fake.shown.empty());
            EXPECT_EQ(test::readFile(backup), old);
            QStringList expected{QFileInfo(path).fileName(), QFileInfo(backup).fileName()};
            QStringList present = files();
            expected.sort();
            present.sort();
            EXPECT_EQ(present, expected);
            const QByteArray logged = test::readFile(log);
            EXPECT_TRUE(logged.contains(toCp1252(QStringLiteral("was kept as '") + QDir::toNativeSeparators(backup)
                                                 + QStringLiteral("'."))))
                << logged.right(600).toStdString();
        }
    }
    gLogFile().clear();
}

// The File menu's road: the database certifies and reads the version, then
// hands a version-1 file to the upgrade and opens the result.
TEST_F(UpgradeTest, TheUpgradeCommandOpensTheResultOrSaysItFailed)
{
    installUpgradeV1();
    ASSERT_TRUE(upgradeAvailable());
    test::TestDatabase t;
    auto& [vehicles, fighters, open, db] = t;

    const QString good = write(test::v1Database({vehicle("A", 0, 1, {}).bytes()}), QStringLiteral("good.krd"));
    ASSERT_TRUE(db.upgrade(good, upgradeV1Database));
    EXPECT_EQ(open, good);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("A"));
    EXPECT_TRUE(prompts.fake.shown.empty());

    const QString bad = write(test::v1Database({vehicle("B", 1, 0, {}).bytes()}), QStringLiteral("bad.krd"));
    EXPECT_FALSE(db.upgrade(bad, upgradeV1Database));
    EXPECT_EQ(open, good);
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[1].icon, UserPrompt::Icon::Information);
    EXPECT_EQ(prompts.fake.shown[1].title, QStringLiteral("Upgrade failed"));
    EXPECT_EQ(prompts.fake.shown[1].text,
              QStringLiteral("The upgrade failed. Please contact Drennick at ") + supportEmail() + QLatin1Char('.'));

    struct Refusal {
        QByteArray bytes;
        QString title, text;
    };
    const Refusal refusals[] = {
        {test::v1Database({}, {}, 3), QStringLiteral("Wrong DB version"),
         QStringLiteral("This database is from a later executable. This is a version 3 database, but this program is "
                        "looking for a version 2 database. Please go to the Drennick website at ")
             + supportWebsite() + QStringLiteral(" to get the latest executable.")},
        {test::v1Database({}, {}, 0), QStringLiteral("Upgrade failed"),
         QStringLiteral("The upgrade failed. Please contact Drennick at ") + supportEmail() + QLatin1Char('.')},
        {QByteArray(40, 'x'), QStringLiteral("Unable to certify"),
         QStringLiteral("The Korvath was unable to certify this database. This is either not a Korvath v3 database, "
                        "or it is corrupt.")},
    };
    for (const Refusal& r : refusals) {
        prompts.fake.shown.clear();
        const QString path = write(r.bytes, QStringLiteral("other.krd"));
        EXPECT_FALSE(db.upgrade(path, upgradeV1Database));
        EXPECT_EQ(test::readFile(path), r.bytes);
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, r.title);
        EXPECT_EQ(prompts.fake.shown[0].text, r.text);
    }

    prompts.fake.shown.clear();
    EXPECT_TRUE(db.upgrade(good, upgradeV1Database));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("No upgrade needed"));
    EXPECT_EQ(prompts.fake.shown[0].text,
              QStringLiteral("This database does not need to upgraded since it is the version this executable is "
                             "looking for. This database will not be opened normally."));
}

// Every upgrade that fails shows one report of what went wrong, then
// "Upgrade failed"; the file stays as it was and nothing is left beside it.
// A fault shows its report and then "Upgrade failed"; a refusal (no room
// for the new file) is told alone, as it says that nothing was upgraded.
TEST_F(UpgradeTest, EveryFailedUpgradeShowsOneReportThenUpgradeFailedButARefusalStandsAlone)
{
    installUpgradeV1();
    test::TestDatabase t;
    auto& [vehicles, fighters, open, db] = t;
    const QByteArray good = test::v1Database({vehicle("A", 0, 1, {}).bytes()});
    QByteArray cutVersion = good.left(kDatabaseHeaderBytes + 1);
    QByteArray cutCount = good.left(kDatabaseHeaderBytes + 3);
    struct Case {
        const char* what;
        QByteArray bytes;
        qint64 diskRoom; // -1: room enough
        QString function;
    };
    const Case cases[] = {
        {"a file cut inside its version", cutVersion, -1, QStringLiteral("zUpgradeDB")},
        {"a file cut inside its vehicle count", cutCount, -1, QStringLiteral("zUpgradeV1DB.LoadData")},
        {"a Clan engine code that names no engine", test::v1Database({vehicle("B", 1, 0, {}).bytes()}), -1,
         QStringLiteral("zUpgradeV1DB.RebuildData")},
        {"no room for the new file", good, 20, QStringLiteral("zUpgradeV1DB.SaveData")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        const QString path = write(c.bytes);
        std::optional<test::ScopedFullDisk> full;
        if (c.diskRoom >= 0)
            full.emplace(c.diskRoom);
        EXPECT_FALSE(db.upgrade(path, upgradeV1Database));
        full.reset();
        EXPECT_EQ(test::readFile(path), c.bytes);
        EXPECT_EQ(files(), QStringList{QStringLiteral("old.krd")});
        if (c.diskRoom >= 0) {
            ASSERT_EQ(reports().size(), 1) << reports().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Not saved"));
            EXPECT_EQ(prompts.fake.shown[0].text,
                      zRefusalText(path, QStringLiteral("saved"), QStringLiteral("the disk is full"), NotDone::Upgraded,
                                   path));
            continue;
        }
        ASSERT_EQ(reports().size(), 2) << reports().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(reports()[0], QStringLiteral("Error|") + c.function);
        EXPECT_EQ(prompts.fake.shown[1].title, QStringLiteral("Upgrade failed"));
    }
    EXPECT_TRUE(open.isEmpty());
}

// The sample database's designs, written as version-1 records, upgrade back
// to the sample's own bytes; every design then passes its editor's checks.
TEST_F(UpgradeTest, TheSampleDatabaseUpgradesBackByteForByte)
{
    test::BuiltProgramDir dir;
    ASSERT_TRUE(dir.loaded);
    test::TestDatabase t;
    auto& [vehicles, fighters, open, db] = t;
    ASSERT_TRUE(db.open(test::builtSampleDatabase()));

    std::vector<QByteArray> current, fighterRecords;
    const QByteArray old = test::asVersion1(vehicles, fighters, &current, &fighterRecords);
    ASSERT_GE(current.size(), 7u);
    ASSERT_LT(current.size(), size_t(vehicles.count())); // the super heavy tank stays out
    const QString path = write(old);
    ASSERT_TRUE(zUpgradeV1DB(path));
    QByteArray expected = test::v1Database(current, fighterRecords);
    expected[30] = 2;
    EXPECT_EQ(test::readFile(path), expected);

    ASSERT_TRUE(db.open(path));
    for (int i = 0; i < vehicles.count(); ++i) {
        auto v = zCopyVehicle(vehicles[i]);
        EXPECT_TRUE(zValidateSaveRule(*v, v->Name, 1, QLocale::c()).ok) << v->Name.toStdString();
    }
    for (int i = 0; i < fighters.count(); ++i) {
        auto f = zCopyFighter(fighters[i]);
        EXPECT_FALSE(ftredit::saveRefusal(*f, f->Name)) << f->Name.toStdString();
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

} // namespace
} // namespace korvath::legacy
