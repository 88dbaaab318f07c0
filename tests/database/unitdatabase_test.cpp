// The database container, compaction, store, delete, open refusals and the
// atomic save, on two small stand-in unit kinds whose records are easy to
// build by hand. The real vehicle and fighter records are covered in
// database_test.cpp.
// The database's template bodies, instantiated here for the stand-in kinds.
#define KORVATH_DATABASE_BODIES_ONLY
#include "database/databasecodec.cpp"
#include "database/knownunits.cpp"
#include "database/unitdatabase.cpp"
#include "database/unitdatabase_lock.cpp"

#include "core/errorreport.h"
#include "core/indicators.h"
#include "core/saveaccess.h"

#include "asuser.h"
#include "filebytes.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>

namespace korvath {

// A stand-in unit: a 50-byte name, tech base, type, one value and an item
// list (16-bit upper bound, then 16-bit items).
template <int Kind>
struct Fake {
    QString Name;
    int16_t TechBase = 0;
    int16_t Type = 0;
    int16_t Value = 0;
    std::vector<int16_t> Items;
};
using FakeVehicle = Fake<0>;
using FakeFighter = Fake<1>;

template <int K>
struct UnitKind<Fake<K>> {
    using U = Fake<K>;
    static constexpr qsizetype kMinRecordBytes = 58;
    // A unit with this value cannot be written.
    static constexpr int16_t kUnwritable = -999;
    // A record with this value has a sound structure but does not load.
    static constexpr int16_t kUnreadable = -777;
    // A unit with this value overflows while it is written (throws).
    static constexpr int16_t kOverflows = -555;
    // While above 0, each read of a record runs out of memory (throws
    // std::bad_alloc) half-way, and counts down: memory that runs out while
    // units are read. It runs out before the unit has its name, or, with
    // shortAfterName, once it has its name and value but not its items.
    static inline int readsShortOfMemory = 0;
    static inline bool shortAfterName = false;
    static QString name(const U& u) { return u.Name; }
    static int16_t techBase(const U& u) { return u.TechBase; }
    static int16_t typeCode(const U& u) { return u.Type; }
    static qsizetype recordBytes(const char* p, qsizetype available)
    {
        if (available < 58)
            return kRecordCut;
        const int16_t ub = qFromLittleEndian<int16_t>(p + 56);
        if (ub < -1)
            return kRecordBad;
        const qsizetype n = 58 + 2 * (qsizetype(ub) + 1);
        return n > available ? kRecordCut : n;
    }
    static bool load(U& u, BinReader& r)
    {
        const QString name = zTrimBlanks(r.fixedText(50));
        const auto shortOfMemory = [] {
            if (readsShortOfMemory > 0) {
                --readsShortOfMemory;
                throw std::bad_alloc();
            }
        };
        if (!shortAfterName)
            shortOfMemory();
        u.Name = name;
        u.TechBase = r.i16();
        u.Type = r.i16();
        u.Value = r.i16();
        const int16_t ub = r.i16();
        if (shortAfterName)
            shortOfMemory();
        if (!r.ok() || ub < -1 || qsizetype(ub + 1) * 2 > r.remaining())
            return false;
        u.Items.clear();
        for (int i = 0; i <= ub; ++i)
            u.Items.push_back(r.i16());
        return r.ok() && u.Value != kUnreadable;
    }
    static bool save(U& u, BinWriter& w)
    {
        if (u.Value == kUnwritable)
            return false;
        if (u.Value == kOverflows)
            throw std::overflow_error("Overflow while writing " + u.Name.toStdString());
        w.fixedText(u.Name, 50);
        w.i16(u.TechBase);
        w.i16(u.Type);
        w.i16(u.Value);
        w.i16(static_cast<int16_t>(u.Items.size()) - 1);
        for (int16_t v : u.Items)
            w.i16(v);
        return true;
    }
    static std::unique_ptr<U> copy(const U& u) { return std::make_unique<U>(u); }
    static QString typeText(int16_t t)
    {
        if (K == 0)
            return t == 0 ? QStringLiteral("tracked vehicle") : QStringLiteral("hovercraft");
        return t == 0 ? QStringLiteral("conventional fighter") : QStringLiteral("omni-fighter");
    }
    static QString noun() { return K == 0 ? QStringLiteral("vehicle") : QStringLiteral("fighter"); }
};

namespace {

using test::FakePrompt;
using test::PromptScope;
using test::ScratchProgramDir;
using test::readFile;
using test::writeFile;
using Answer = UserPrompt::Answer;
using Db = UnitDatabase<FakeVehicle, FakeFighter>;

template <int K>
Fake<K> unit(const QString& name, int16_t techBase = 0, int16_t type = 0, int16_t value = 0)
{
    Fake<K> u;
    u.Name = name;
    u.TechBase = techBase;
    u.Type = type;
    u.Value = value;
    return u;
}
FakeVehicle vhl(const QString& n, int16_t base = 0, int16_t type = 0, int16_t value = 0)
{
    return unit<0>(n, base, type, value);
}
FakeFighter ftr(const QString& n, int16_t base = 0, int16_t type = 0, int16_t value = 0)
{
    return unit<1>(n, base, type, value);
}

// A database file built by hand: header text, version, then raw body bytes.
QByteArray dbBytes(int16_t version, const QByteArray& body, const QByteArray& header = "Korvath 3 Database")
{
    BinWriter w;
    w.bytes(header.leftJustified(30, ' '));
    w.i16(version);
    w.bytes(body);
    return w.data();
}

QByteArray record(const QString& name, int16_t value, std::vector<int16_t> items = {})
{
    BinWriter w;
    FakeVehicle u = vhl(name, 0, 0, value);
    u.Items = std::move(items);
    UnitKind<FakeVehicle>::save(u, w);
    return w.data();
}

QByteArray bound(int16_t n)
{
    BinWriter w;
    w.i16(n);
    return w.data();
}

class UnitDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureCoreApp(); }

    // A database at dir/name holding the given vehicles (and no fighter),
    // written through the database itself.
    QString makeDatabase(const QString& name, std::initializer_list<QString> vehicles)
    {
        const QString path = dir.file(name);
        UnitList<FakeVehicle> v;
        UnitList<FakeFighter> f;
        QString p;
        Db other(v, f, p);
        PromptScope quiet;
        EXPECT_TRUE(other.create(path));
        for (const QString& n : vehicles) {
            FakeVehicle u = vhl(n);
            EXPECT_TRUE(other.store(u));
        }
        if (vehicles.size() == 0) {
            EXPECT_TRUE(other.save());
        }
        return path;
    }

    ScratchProgramDir dir;
    PromptScope prompts;
    FakePrompt& fake = prompts.fake;
    UnitList<FakeVehicle> vehicles;
    UnitList<FakeFighter> fighters;
    QString openPath;
    Db db{vehicles, fighters, openPath};
};

TEST_F(UnitDatabaseTest, EmptyDatabaseIsThirtySixBytes)
{
    const QString path = dir.file(QStringLiteral("empty.krd"));
    ASSERT_TRUE(db.create(path));
    EXPECT_EQ(openPath, path);
    ASSERT_TRUE(db.save());
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 36);
    EXPECT_EQ(bytes.left(30), QByteArray("Korvath 3 Database").leftJustified(30, ' '));
    EXPECT_EQ(bytes.mid(30), QByteArray::fromHex("0200ffffffff"));
    EXPECT_TRUE(fake.shown.empty());
}

// A file with no bytes holds nothing that could be lost: it opens as an
// empty database (as a new database's first save, killed before it wrote
// anything, leaves it), and the next save writes it; Upgrade Existing
// Database answers it as the open does ("No upgrade needed", then the empty
// database). The log names the file each time. Every other cut of a
// database file is still refused and left as it is, by both commands.
TEST_F(UnitDatabaseTest, AnEmptyFileOpensAsAnEmptyDatabase)
{
    const QString log = dir.file(QStringLiteral("Korvath.Log"));
    gLogFile() = log;
    struct ResetLog {
        ~ResetLog() { gLogFile().clear(); }
    } resetLog;
    const QString good = makeDatabase(QStringLiteral("good.krd"), {QStringLiteral("Kept")});
    const QByteArray whole = readFile(good);
    const QString path = dir.file(QStringLiteral("Mine.KRD"));
    const QString logged = QStringLiteral("zOpenDatabase: '") + QDir::toNativeSeparators(path)
        + QStringLiteral("' is empty; it was opened as an empty database, which the next save writes.");
    for (const bool upgrade : {false, true}) {
        for (qsizetype n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(QStringLiteral("%1 of the first %2 bytes").arg(upgrade ? "upgrade" : "open").arg(n).toStdString());
            ASSERT_TRUE(db.open(good));
            fake.shown.clear();
            ASSERT_TRUE(writeFile(log, QByteArray()));
            ASSERT_TRUE(writeFile(path, whole.left(n)));
            const bool opened = upgrade ? db.upgrade(path, {}) : db.open(path);
            EXPECT_EQ(opened, n == 0);
            EXPECT_EQ(QString::fromLatin1(readFile(log)).contains(logged), n == 0);
            if (!opened) {
                if (!upgrade) {
                    EXPECT_EQ(fake.shown.size(), 1u);
                }
                EXPECT_FALSE(fake.shown.empty());
                EXPECT_EQ(openPath, good);
                EXPECT_EQ(readFile(path), whole.left(n));
                continue;
            }
            QStringList titles;
            for (const auto& m : fake.shown)
                titles << m.title;
            EXPECT_EQ(titles, upgrade ? QStringList{QStringLiteral("No upgrade needed")} : QStringList());
            fake.shown.clear();
            EXPECT_EQ(openPath, path);
            EXPECT_EQ(vehicles.count(), 1);
            EXPECT_TRUE(vehicles.isBlank(0));
            EXPECT_EQ(fighters.count(), 1);
            FakeVehicle u = vhl(QStringLiteral("First"));
            ASSERT_TRUE(db.store(u));
            EXPECT_TRUE(fake.shown.empty());
            UnitList<FakeVehicle> v;
            UnitList<FakeFighter> f;
            QString p;
            Db reader(v, f, p);
            ASSERT_TRUE(reader.open(path));
            ASSERT_EQ(v.count(), 1);
            EXPECT_EQ(v[0].Name, QStringLiteral("First"));
        }
    }
}

TEST_F(UnitDatabaseTest, HeaderTest)
{
    struct Case {
        QByteArray header;
        bool opens;
    } cases[] = {
        {"Korvath 3 Database", true},
        {"   Korvath 3 Database", true},
        {"    Korvath 3 Database   ", true},
        {"korvath 3 database", false},
        {"KORVATH 3 DATABASE", false},
        {"Korvath 3 Database\x01", false},
        {"_Korvath 3 Database", false},
        {"Korvath 3 Weapon Database", false},
    };
    const QString good = makeDatabase(QStringLiteral("good.krd"), {QStringLiteral("Kept")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.constData());
        ASSERT_TRUE(db.open(good));
        fake.shown.clear();
        const QString path = dir.file(QStringLiteral("h.krd"));
        ASSERT_TRUE(writeFile(path, dbBytes(2, bound(-1) + bound(-1), c.header)));
        EXPECT_EQ(db.open(path), c.opens);
        if (c.opens) {
            EXPECT_TRUE(fake.shown.empty());
            EXPECT_EQ(openPath, path);
            EXPECT_TRUE(vehicles.isBlank(0));
        } else {
            ASSERT_EQ(fake.shown.size(), 1u);
            EXPECT_EQ(fake.shown[0].title, QStringLiteral("Unable to certify"));
            EXPECT_EQ(fake.shown[0].text,
                      QStringLiteral("The Korvath was unable to certify this database. This is either not a Korvath "
                                     "v3 database, or it is corrupt."));
            EXPECT_EQ(fake.shown[0].icon, UserPrompt::Icon::Information);
            // The open database stays as it was.
            EXPECT_EQ(openPath, good);
            EXPECT_EQ(vehicles[0].Name, QStringLiteral("Kept"));
        }
    }
}

TEST_F(UnitDatabaseTest, MissingFileOpensNothingSilently)
{
    EXPECT_FALSE(db.open(dir.file(QStringLiteral("nowhere.krd"))));
    EXPECT_FALSE(db.open(QString()));
    EXPECT_TRUE(fake.shown.empty());
    EXPECT_TRUE(openPath.isEmpty());
}

// Something at the database's name that no database can be read from (a
// named pipe, a symbolic link that leads nowhere, a folder, a device) is no
// fault of the program: the open says what it is, naming it and the folder
// it is in (through a link to a folder, the folder the link leads to), as
// a refusal titled "Not opened", with one log line that says the same; the
// open database stays open. A missing file still opens nothing, silently.
TEST_F(UnitDatabaseTest, WhatIsNoFileAtTheNameIsToldAsARefusalAtOpen)
{
    const test::ScopedLog log;
    const QString good = makeDatabase(QStringLiteral("good.krd"), {QStringLiteral("Kept")});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    ASSERT_EQ(::symlink("real", QFile::encodeName(dir.file(QStringLiteral("link"))).constData()), 0);
    const QString real = QDir::toNativeSeparators(dir.file(QStringLiteral("real")));
    const QString here = QDir::toNativeSeparators(dir.path());
    const auto pipe = [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; };
    const auto linkTo = [](const char* target) {
        return [target](const QString& p) { return ::symlink(target, QFile::encodeName(p).constData()) == 0; };
    };
    struct Case {
        const char* what;
        const char* name; // below the scratch folder
        std::function<bool(const QString& path)> make;
        QString told; // empty: nothing is told
    } cases[] = {
        {"a named pipe", "pipe.krd", pipe,
         "'pipe.krd' cannot be opened in '" + here + "': it is a named pipe, not a file. Nothing was opened."},
        {"a named pipe through a link to its folder", "link/pipe.krd", pipe,
         "'pipe.krd' cannot be opened in '" + real + "': it is a named pipe, not a file. Nothing was opened."},
        {"a symbolic link to a file not there", "dangling.krd", linkTo("gone.krd"),
         "'dangling.krd' cannot be opened in '" + here
             + "': it is a symbolic link to 'gone.krd', which does not exist. Nothing was opened."},
        {"a symbolic link into a folder not there", "dangling2.krd", linkTo("/nonexistent-korvath/units.krd"),
         "'dangling2.krd' cannot be opened in '" + here
             + "': it is a symbolic link to '/nonexistent-korvath/units.krd', which does not exist. Nothing was "
               "opened."},
        {"a folder", "folder.krd", [](const QString& p) { return QDir().mkdir(p); },
         "'folder.krd' cannot be opened in '" + here + "': it is a folder, not a file. Nothing was opened."},
        {"a symbolic link to a device", "device.krd", linkTo("/dev/null"),
         "'null' cannot be opened in '/dev': it is a device, not a file. Nothing was opened."},
        {"a symbolic link to itself", "loop.krd", linkTo("loop.krd"),
         "'loop.krd' cannot be opened in '" + here
             + "': it is a symbolic link that leads round in a loop. Nothing was opened."},
        {"two symbolic links that lead to each other", "round.krd",
         [](const QString& p) {
             return ::symlink("round2.krd", QFile::encodeName(p).constData()) == 0
                 && ::symlink("round.krd", QFile::encodeName(QFileInfo(p).dir().filePath(QStringLiteral("round2.krd"))).constData()) == 0;
         },
         "'round.krd' cannot be opened in '" + here
             + "': it is a symbolic link that leads round in a loop. Nothing was opened."},
        {"nothing", "missing.krd", [](const QString&) { return true; }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.open(good));
        fake.shown.clear();
        const qsizetype logged = log.text().size();
        const QString path = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.make(path));
        EXPECT_FALSE(db.open(path));
        EXPECT_EQ(openPath, good);
        ASSERT_EQ(vehicles.count(), 1);
        EXPECT_EQ(vehicles[0].Name, QStringLiteral("Kept"));
        if (c.told.isEmpty()) {
            EXPECT_TRUE(fake.shown.empty());
            continue;
        }
        EXPECT_EQ(fake.shown.size(), 1u);
        if (fake.shown.size() != 1u)
            continue;
        EXPECT_EQ(fake.shown[0].icon, UserPrompt::Icon::Warning);
        EXPECT_EQ(fake.shown[0].title, QStringLiteral("Not opened"));
        EXPECT_EQ(fake.shown[0].text, c.told);
        const QString entry = log.text().mid(logged);
        EXPECT_TRUE(entry.startsWith(QStringLiteral("zOpenDatabase refused: ") + c.told + QStringLiteral(" ["))) << entry.toStdString();
        EXPECT_FALSE(entry.contains(QStringLiteral("may now be unstable"))) << entry.toStdString();
    }
}

// Another user's database that this user may not read (mode 0600 in a
// shared folder) is no fault of the program either: the open tells it as
// the refusal it is, naming the file, and the open database stays open.
// Run as root, the file is root's and the open is the user nobody's (the
// suite runs it so); run as anyone else, it is the user's own file, which
// the user may write but not read.
TEST_F(UnitDatabaseTest, ADatabaseTheUserMayNotReadIsToldAsARefusalAtOpen)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    const QString good = QDir(shared.path()).filePath(QStringLiteral("good.krd"));
    const QString secret = QDir(shared.path()).filePath(QStringLiteral("secret.krd"));
    ASSERT_TRUE(QFile::copy(makeDatabase(QStringLiteral("good.krd"), {QStringLiteral("Kept")}), good));
    ASSERT_TRUE(QFile::copy(makeDatabase(QStringLiteral("secret.krd"), {QStringLiteral("Hidden")}), secret));
    ASSERT_EQ(::chmod(QFile::encodeName(good).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), ::geteuid() == 0 ? 0600 : 0200), 0);
    const std::string seen = test::asNobody([&]() -> std::string {
        if (!db.open(good) || !fake.shown.empty())
            return "the readable database did not open";
        const bool opened = db.open(secret);
        std::string out = opened ? "opened; " : "not opened; ";
        for (const auto& shown : fake.shown)
            out += shown.title.toStdString() + ": " + shown.text.toStdString() + "; ";
        return out + "open: " + QFileInfo(openPath).fileName().toStdString() + " holding "
            + (vehicles.count() == 1 ? vehicles[0].Name.toStdString() : std::string("?"));
    });
    EXPECT_EQ(seen, "not opened; Not opened: 'secret.krd' cannot be opened in '"
                        + QDir::toNativeSeparators(shared.path()).toStdString()
                        + "': you may not read it. Nothing was opened.; open: good.krd holding Kept");
}

TEST_F(UnitDatabaseTest, FileFoundWhateverItsLetterCase)
{
    const QString path = makeDatabase(QStringLiteral("Mixed.KRD"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(db.open(dir.file(QStringLiteral("mixed.krd"))));
    // The file keeps its own name: later saves replace it, not a twin.
    EXPECT_EQ(openPath, path);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Alpha"));
}

TEST_F(UnitDatabaseTest, WrongVersionOpensTheDefaultDatabase)
{
    const QString def = makeDatabase(QStringLiteral("Korvath.KRD"), {QStringLiteral("Default unit")});
    const QString old = dir.file(QStringLiteral("old.krd"));
    ASSERT_TRUE(writeFile(old, dbBytes(1, bound(-1) + bound(-1))));
    EXPECT_TRUE(db.open(old));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Wrong DB version"));
    EXPECT_EQ(fake.shown[0].text,
              QStringLiteral("The database '") + old
                  + QStringLiteral("' can not be opened because it is of the wrong version. This is a version 1 "
                                   "database, but this program is looking for a version 2 database. Please choose "
                                   "'Upgrade Existing v3 Database' from the 'File' menu."));
    EXPECT_EQ(openPath, def);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Default unit"));
}

TEST_F(UnitDatabaseTest, WrongVersionOfTheDefaultDatabaseItself)
{
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral("Korvath.KRD")), dbBytes(-3, bound(-1) + bound(-1))));
    // Named in other letter case: still the default database, no second try.
    EXPECT_FALSE(db.open(dir.file(QStringLiteral("KORVATH.krd"))));
    ASSERT_EQ(fake.shown.size(), 2u);
    EXPECT_TRUE(fake.shown[0].text.contains(QStringLiteral("This is a version -3 database")));
    EXPECT_EQ(fake.shown[1].title, QStringLiteral("Unable to open Korvath database"));
    EXPECT_EQ(fake.shown[1].text,
              QStringLiteral("The Korvath default database could not be opened because it of the wrong version. You "
                             "will need to create a new database or open a valid database before any vehicles can be "
                             "saved."));
    EXPECT_TRUE(openPath.isEmpty());
}

TEST_F(UnitDatabaseTest, WrongVersionWithoutDefaultDatabaseOpensNothing)
{
    const QString old = dir.file(QStringLiteral("old.krd"));
    ASSERT_TRUE(writeFile(old, dbBytes(3, bound(-1) + bound(-1))));
    EXPECT_FALSE(db.open(old));
    EXPECT_EQ(fake.shown.size(), 1u);
    EXPECT_TRUE(openPath.isEmpty());
}

TEST_F(UnitDatabaseTest, SaveCompactsBlankEntries)
{
    const QString path = dir.file(QStringLiteral("c.krd"));
    ASSERT_TRUE(db.create(path));
    for (const char* n : {"A", "B", "C", "D"}) {
        FakeVehicle u = vhl(QString::fromLatin1(n));
        ASSERT_TRUE(db.store(u));
    }
    fake.answers = {Answer::Yes, Answer::Yes};
    ASSERT_TRUE(db.remove<FakeVehicle>(1));
    ASSERT_TRUE(db.remove<FakeVehicle>(2)); // after the first delete "D" stands at index 2
    ASSERT_EQ(vehicles.count(), 2);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("A"));
    EXPECT_EQ(vehicles[1].Name, QStringLiteral("C"));
    EXPECT_EQ(readFile(path), dbBytes(2, bound(1) + record(QStringLiteral("A"), 0) + record(QStringLiteral("C"), 0)
                                             + bound(-1)));
}

TEST_F(UnitDatabaseTest, BlankingTheOnlyVehicleWritesUpperBoundMinusOne)
{
    const QString path = dir.file(QStringLiteral("one.krd"));
    ASSERT_TRUE(db.create(path));
    FakeVehicle u = vhl(QStringLiteral("Only"));
    ASSERT_TRUE(db.store(u));
    fake.answers = {Answer::Yes};
    ASSERT_TRUE(db.remove<FakeVehicle>(0));
    EXPECT_EQ(readFile(path).size(), 36);
    ASSERT_EQ(vehicles.count(), 1);
    EXPECT_TRUE(vehicles.isBlank(0));
}

TEST_F(UnitDatabaseTest, CompactionKeepsOrderAndBlankNames)
{
    // A file with blank entries around and between its units, as another
    // writer may leave it.
    const QString path = dir.file(QStringLiteral("gaps.krd"));
    const QByteArray blank = record(QString(), 0);
    ASSERT_TRUE(writeFile(path, dbBytes(2, bound(4) + blank + record(QStringLiteral("one"), 1, {7}) + blank
                                               + record(QStringLiteral("three"), 3) + blank + bound(-1))));
    ASSERT_TRUE(db.open(path));
    ASSERT_EQ(vehicles.count(), 5);
    EXPECT_TRUE(vehicles.isBlank(0));
    EXPECT_EQ(vehicles[3].Name, QStringLiteral("three"));

    // The store fills the blank element 0; a name of blanks is a name, so
    // the unit stays through the compaction that drops the blank entries.
    FakeVehicle blanks = vhl(QStringLiteral("  "));
    ASSERT_TRUE(db.store(blanks));
    ASSERT_EQ(vehicles.count(), 3);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("  "));
    EXPECT_EQ(vehicles[1].Name, QStringLiteral("one"));
    EXPECT_EQ(vehicles[1].Items, std::vector<int16_t>{7});
    EXPECT_EQ(vehicles[2].Name, QStringLiteral("three"));
    EXPECT_EQ(readFile(path), dbBytes(2, bound(2) + record(QStringLiteral("  "), 0)
                                             + record(QStringLiteral("one"), 1, {7})
                                             + record(QStringLiteral("three"), 3) + bound(-1)));
}

TEST_F(UnitDatabaseTest, UntouchedRecordsAreWrittenBackAsTheyWere)
{
    // Bytes the record reader would not write itself (a name with leading
    // blanks, an item entry past the count the unit shows) survive a save
    // of another unit unchanged.
    const QString path = dir.file(QStringLiteral("asis.krd"));
    const QByteArray odd = record(QStringLiteral("   Leading"), 4, {1, 2, 3});
    ASSERT_TRUE(writeFile(path, dbBytes(2, bound(0) + odd + bound(-1))));
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Leading"));
    FakeFighter f = ftr(QStringLiteral("New"));
    ASSERT_TRUE(db.store(f));
    EXPECT_EQ(readFile(path).mid(34, odd.size()), odd);
}

TEST_F(UnitDatabaseTest, ARecordThatFailsWhenFirstUsedIsReportedAndKept)
{
    // Records are read into units only when first used. One that then
    // fails is reported once, naming the file, and its bytes still go back
    // to the file unchanged with the next save.
    const QString path = dir.file(QStringLiteral("late.krd"));
    const QByteArray bad = record(QStringLiteral("Unreadable"), UnitKind<FakeVehicle>::kUnreadable, {4, 5});
    const QByteArray good = record(QStringLiteral("Fine"), 3);
    ASSERT_TRUE(writeFile(path, dbBytes(2, bound(1) + bad + good + bound(-1))));
    ASSERT_TRUE(db.open(path));
    EXPECT_TRUE(fake.shown.empty());

    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Unreadable"));
    (void)vehicles[0];
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_TRUE(fake.shown[0].text.contains(QStringLiteral("Function: zOpenDatabase")));
    EXPECT_TRUE(fake.shown[0].text.contains(QStringLiteral("late.krd")));
    EXPECT_TRUE(fake.shown[0].text.contains(QStringLiteral("vehicle record 0")));

    fake.shown.clear();
    FakeFighter f = ftr(QStringLiteral("Other"));
    ASSERT_TRUE(db.store(f));
    EXPECT_TRUE(fake.shown.empty());
    EXPECT_EQ(readFile(path), dbBytes(2, bound(1) + bad + good + bound(0) + record(QStringLiteral("Other"), 0)));
}

TEST_F(UnitDatabaseTest, StorePlacesUnitsAndAsksOnlyForTheSameUnit)
{
    ASSERT_TRUE(db.create(dir.file(QStringLiteral("s.krd"))));
    FakeVehicle first = vhl(QStringLiteral("Brovask"));
    ASSERT_TRUE(db.store(first));
    EXPECT_EQ(vehicles.count(), 1);
    // Alike but different units: no question, each appended.
    struct Case {
        FakeVehicle v;
    } others[] = {
        {vhl(QStringLiteral("Brovask"), 1, 0)},  // other tech base
        {vhl(QStringLiteral("Brovask"), 0, 2)},  // other type
        {vhl(QStringLiteral("striker"), 0, 0)},  // other letter case
        {vhl(QStringLiteral("Brovask "), 0, 0)}, // trailing blank
    };
    for (Case& c : others)
        ASSERT_TRUE(db.store(c.v));
    EXPECT_TRUE(fake.shown.empty());
    EXPECT_EQ(vehicles.count(), 5);
    EXPECT_EQ(vehicles[1].TechBase, 1);
    EXPECT_EQ(vehicles[4].Name, QStringLiteral("Brovask "));
}

TEST_F(UnitDatabaseTest, OverwriteQuestionAndItsAnswers)
{
    const QString path = dir.file(QStringLiteral("o.krd"));
    ASSERT_TRUE(db.create(path));
    FakeVehicle stored = vhl(QStringLiteral("Quorin"), 1, 2, 10);
    ASSERT_TRUE(db.store(stored));
    const QByteArray before = readFile(path);

    // Another window's unit with the same identity.
    FakeVehicle other = vhl(QStringLiteral("Quorin"), 1, 2, 20);
    fake.answers = {Answer::No};
    EXPECT_FALSE(db.store(other));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Overwrite?"));
    EXPECT_EQ(fake.shown[0].icon, UserPrompt::Icon::Question);
    EXPECT_EQ(fake.shown[0].buttons, UserPrompt::Buttons::YesNo);
    EXPECT_EQ(fake.shown[0].text, QStringLiteral("There is already  a Clan hovercraft named Quorin in this database, "
                                                 "would you like to overwrite it?"));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(vehicles[0].Value, 10);

    fake.answers = {Answer::Yes};
    EXPECT_TRUE(db.store(other));
    EXPECT_EQ(vehicles.count(), 1);
    EXPECT_EQ(vehicles[0].Value, 20);
    EXPECT_NE(readFile(path), before);

    FakeFighter f1 = ftr(QStringLiteral("Vesk"));
    FakeFighter f2 = ftr(QStringLiteral("Vesk"));
    ASSERT_TRUE(db.store(f1));
    fake.shown.clear();
    fake.answers = {Answer::No};
    EXPECT_FALSE(db.store(f2));
    EXPECT_EQ(fake.shown.at(0).text, QStringLiteral("There is already  an Inner Sphere conventional fighter named "
                                                    "Vesk in this database, would you like to overwrite it?"));
}

TEST_F(UnitDatabaseTest, AnEditorSavesIntoItsOwnEntry)
{
    const QString path = dir.file(QStringLiteral("own.krd"));
    ASSERT_TRUE(db.create(path));
    FakeVehicle other = vhl(QStringLiteral("Other"));
    ASSERT_TRUE(db.store(other));
    // A unit no window registered is a stranger even when stored twice.
    fake.answers = {Answer::No};
    EXPECT_FALSE(db.store(other));
    fake.shown.clear();
    FakeVehicle editor = vhl(QStringLiteral("Mine"), 0, 0, 1);
    db.attach(&editor);
    ASSERT_TRUE(db.store(editor));

    // Saving the same window again replaces its entry without a question.
    editor.Value = 2;
    ASSERT_TRUE(db.store(editor));
    EXPECT_TRUE(fake.shown.empty());
    ASSERT_EQ(vehicles.count(), 2);
    EXPECT_EQ(vehicles[1].Value, 2);

    // Renamed, it still stands at one index only.
    editor.Name = QStringLiteral("Renamed");
    ASSERT_TRUE(db.store(editor));
    ASSERT_EQ(vehicles.count(), 2);
    EXPECT_EQ(vehicles[1].Name, QStringLiteral("Renamed"));

    // Renamed onto another unit: asked; Yes replaces that unit and the old
    // entry goes away.
    editor.Name = QStringLiteral("Other");
    fake.answers = {Answer::Yes};
    ASSERT_TRUE(db.store(editor));
    ASSERT_EQ(fake.shown.size(), 1u);
    ASSERT_EQ(vehicles.count(), 1);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Other"));
    EXPECT_EQ(vehicles[0].Value, 2);

    // Once the window is gone, its entry is nobody's: a unit meeting it
    // (even one at the same address) is asked again.
    db.release(&editor);
    fake.answers = {Answer::No};
    EXPECT_FALSE(db.store(editor));
    EXPECT_EQ(fake.shown.size(), 2u);
}

TEST_F(UnitDatabaseTest, UnsavedEditsNeverReachTheFileThroughAnotherSave)
{
    const QString path = dir.file(QStringLiteral("copy.krd"));
    ASSERT_TRUE(db.create(path));
    FakeVehicle editor = vhl(QStringLiteral("Edited"), 0, 0, 5);
    db.attach(&editor);
    ASSERT_TRUE(db.store(editor));
    editor.Value = 99; // changed in the window, not saved
    editor.Name = QStringLiteral("Changed name");
    FakeVehicle other = vhl(QStringLiteral("Other"));
    ASSERT_TRUE(db.store(other));
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Edited"));
    EXPECT_EQ(vehicles[0].Value, 5);
}

TEST_F(UnitDatabaseTest, StoreWithoutOpenDatabaseAnswersFalse)
{
    FakeVehicle u = vhl(QStringLiteral("Lost"));
    EXPECT_FALSE(db.store(u));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("No database open"));
    EXPECT_EQ(fake.shown[0].icon, UserPrompt::Icon::Critical);
    EXPECT_EQ(fake.shown[0].text, QStringLiteral("You do not have a database open. You must open a valid database "
                                                 "before attempting to save."));
    EXPECT_TRUE(vehicles.isBlank(0));
    EXPECT_FALSE(db.save());
}

TEST_F(UnitDatabaseTest, DeleteAsksByNameAndShiftsLaterUnits)
{
    const QString path = dir.file(QStringLiteral("d.krd"));
    ASSERT_TRUE(db.create(path));
    for (const char* n : {"Alpha", "Bravo", "Charlie"}) {
        FakeFighter u = ftr(QString::fromLatin1(n));
        ASSERT_TRUE(db.store(u));
    }
    const QByteArray before = readFile(path);
    fake.answers = {Answer::No};
    EXPECT_FALSE(db.remove<FakeFighter>(1));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Delete Fighter?"));
    EXPECT_EQ(fake.shown[0].text, QStringLiteral("Are you sure you want to delete the fighter named Bravo?"));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(fighters.count(), 3);

    fake.answers = {Answer::Yes};
    EXPECT_TRUE(db.remove<FakeFighter>(1));
    ASSERT_EQ(fighters.count(), 2);
    EXPECT_EQ(fighters[1].Name, QStringLiteral("Charlie"));
    ASSERT_TRUE(db.open(path));
    ASSERT_EQ(fighters.count(), 2);
    EXPECT_EQ(fighters[0].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(fighters[1].Name, QStringLiteral("Charlie"));

    fake.shown.clear();
    EXPECT_FALSE(db.remove<FakeFighter>(5));
    EXPECT_TRUE(fake.shown.empty());
}

TEST_F(UnitDatabaseTest, SaveAndReopenGiveIdenticalBytes)
{
    const QString path = dir.file(QStringLiteral("rt.krd"));
    ASSERT_TRUE(db.create(path));
    for (int i = 0; i < 5; ++i) {
        FakeVehicle v = vhl(QStringLiteral("V%1").arg(i), int16_t(i % 2), int16_t(i % 3), int16_t(i * 7));
        v.Items = {int16_t(i), 3, -1};
        ASSERT_TRUE(db.store(v));
        FakeFighter f = ftr(QStringLiteral("F%1").arg(i), 1, 1, int16_t(-i));
        ASSERT_TRUE(db.store(f));
    }
    const QByteArray first = readFile(path);
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(db.save());
    EXPECT_EQ(readFile(path), first);
    QByteArray encoded;
    ASSERT_TRUE(db.encode(&encoded));
    EXPECT_EQ(encoded, first);
}

// A database written a unit at a time is, byte for byte, the file the
// database encodes whole from lists of the same units: over many random
// sets of units of every kind (none, a few, thousands past the writer's
// buffer; names blank, of blanks, past the record's width; any items), and
// a unit that cannot be written is reported alike and leaves no file.
TEST_F(UnitDatabaseTest, WrittenAUnitAtATimeTheFileIsTheOneEncodedWhole)
{
    QRandomGenerator random(35117);
    const auto name = [&]() -> QString {
        switch (random.bounded(6)) {
        case 0: return QString();
        case 1: return QStringLiteral("   ");
        case 2: return QString(60, QLatin1Char('L'));
        default: return QStringLiteral("Unit %1").arg(random.bounded(100000));
        }
    };
    bool big = false; // thousands of units of long item lists: past the writer's buffer
    const auto fill = [&](auto& u, bool failing) {
        u.Name = name();
        u.TechBase = static_cast<int16_t>(random.bounded(2));
        u.Type = static_cast<int16_t>(random.bounded(3));
        u.Value = static_cast<int16_t>(random.bounded(-500, 500));
        if (failing && !u.Name.isEmpty())
            u.Value = random.bounded(2) ? UnitKind<FakeVehicle>::kUnwritable : UnitKind<FakeVehicle>::kOverflows;
        u.Items.resize(static_cast<size_t>(random.bounded(big || random.bounded(8) == 0 ? 700 : 12)));
        for (int16_t& item : u.Items)
            item = static_cast<int16_t>(random.bounded(-1, 400));
    };
    const QString path = dir.file(QStringLiteral("stream.krd"));
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        big = round % 25 == 0;
        const int nv = big ? 2500 + random.bounded(1000) : random.bounded(30);
        const int nf = big ? 1500 : random.bounded(30);
        const int failAt = round % 10 == 9 && nv + nf > 0 ? random.bounded(nv + nf) : -1;
        std::vector<FakeVehicle> vs(static_cast<size_t>(nv));
        std::vector<FakeFighter> fs(static_cast<size_t>(nf));
        for (int i = 0; i < nv; ++i)
            fill(vs[static_cast<size_t>(i)], i == failAt);
        for (int i = 0; i < nf; ++i)
            fill(fs[static_cast<size_t>(i)], nv + i == failAt);

        UnitList<FakeVehicle> wholeV;
        UnitList<FakeFighter> wholeF;
        for (const auto& v : vs)
            wholeV.place(wholeV.isBlank(0) && wholeV.count() == 1 ? 0 : wholeV.count(), std::make_unique<FakeVehicle>(v), nullptr);
        for (const auto& f : fs)
            wholeF.place(wholeF.isBlank(0) && wholeF.count() == 1 ? 0 : wholeF.count(), std::make_unique<FakeFighter>(f), nullptr);
        QString wholePath;
        Db whole(wholeV, wholeF, wholePath);
        fake.shown.clear();
        QByteArray encoded;
        const bool encodedOk = whole.encode(&encoded);
        const auto shownWhole = fake.shown;

        fake.shown.clear();
        QFile::remove(path);
        AtomicFileWriter file;
        DatabaseStreamWriter<FakeVehicle, FakeFighter> stream(file);
        ErrorInfo e;
        ASSERT_TRUE(file.open(path, &e) && stream.begin(&e));
        bool streamedOk = true;
        using Added = DatabaseStreamWriter<FakeVehicle, FakeFighter>::Added;
        for (size_t i = 0; i < vs.size() && streamedOk; ++i)
            streamedOk = stream.add(vs[i], &e) == Added::Written;
        for (size_t i = 0; i < fs.size() && streamedOk; ++i)
            streamedOk = stream.add(fs[i], &e) == Added::Written;
        if (streamedOk)
            ASSERT_TRUE(stream.finish(&e) && file.commit(&e)) << e.description.toStdString();
        else
            file.abandon();

        EXPECT_EQ(streamedOk, encodedOk);
        ASSERT_EQ(fake.shown.size(), shownWhole.size());
        for (size_t k = 0; k < shownWhole.size(); ++k) {
            EXPECT_EQ(fake.shown[k].title, shownWhole[k].title);
            EXPECT_EQ(fake.shown[k].text, shownWhole[k].text);
        }
        if (encodedOk)
            EXPECT_TRUE(readFile(path) == encoded) << "streamed " << QFileInfo(path).size() << " bytes, encoded "
                                                   << encoded.size();
        else
            EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_LE(stream.largestRecord(), 58 + 2 * 700);
    }
}

TEST_F(UnitDatabaseTest, UnwritableRecordLeavesTheFileAlone)
{
    const QString path = dir.file(QStringLiteral("w.krd"));
    ASSERT_TRUE(db.create(path));
    FakeVehicle good = vhl(QStringLiteral("Good"));
    ASSERT_TRUE(db.store(good));
    const QByteArray before = readFile(path);
    FakeVehicle bad = vhl(QStringLiteral("Broken"), 0, 0, UnitKind<FakeVehicle>::kUnwritable);
    EXPECT_FALSE(db.store(bad));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Error while writing"));
    EXPECT_EQ(fake.shown[0].text, QStringLiteral("There was an error while writing the data on the vehicle named "
                                                 "Broken. Data was not saved."));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(vehicles.count(), 1);
}

TEST_F(UnitDatabaseTest, WriteFailingPartWayKeepsTheOldFile)
{
    const QString path = dir.file(QStringLiteral("full.krd"));
    ASSERT_TRUE(db.create(path));
    for (const char* n : {"One", "Two"}) {
        FakeVehicle u = vhl(QString::fromLatin1(n));
        ASSERT_TRUE(db.store(u));
    }
    const QByteArray before = readFile(path);
    // The file the failed store would write: the two units and a third.
    const qint64 full = before.size() + record(QStringLiteral("Three"), 0).size();
    using Mode = test::ScopedFullDisk::Mode;
    struct Case {
        const char* what;
        qint64 room;
        Mode mode;
    } cases[] = {
        {"no room at all", 0, Mode::NoSpace},
        {"room ends inside the header", 10, Mode::NoSpace},
        {"room ends inside a record", kEmptyDatabaseBytes + 20, Mode::NoSpace},
        {"room for all but the last byte", full - 1, Mode::NoSpace},
        {"short final flush", full - 1, Mode::ShortFlush},
        {"sync finds no room", full, Mode::SyncFails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.shown.clear();
        {
            test::ScopedFullDisk disk(c.room, c.mode);
            FakeVehicle third = vhl(QStringLiteral("Three"));
            EXPECT_FALSE(db.store(third));
        }
        // A refusal, not the problem report: the file, why, and that
        // nothing changed.
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].title, QStringLiteral("Not saved"));
        EXPECT_EQ(fake.shown[0].icon, UserPrompt::Icon::Warning);
        EXPECT_EQ(fake.shown[0].text, QStringLiteral("'full.krd' cannot be saved in '")
                                          + QDir::toNativeSeparators(dir.path())
                                          + QStringLiteral("': the disk is full. Nothing was saved; the file is as it "
                                                           "was."));
        EXPECT_EQ(readFile(path), before);
        // The list is as the file: the failed unit is not in it.
        EXPECT_EQ(vehicles.count(), 2);
        // No temporary file is left beside the database.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // A failed delete keeps the unit.
    test::ScopedFullDisk disk(0);
    fake.answers = {Answer::Yes};
    EXPECT_FALSE(db.remove<FakeVehicle>(0));
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("One"));
    EXPECT_EQ(readFile(path), before);
}

TEST_F(UnitDatabaseTest, AReadOnlyDatabaseIsNotReplaced)
{
    const QString path = dir.file(QStringLiteral("kept.krd"));
    ASSERT_TRUE(db.create(path));
    FakeVehicle one = vhl(QStringLiteral("One"));
    ASSERT_TRUE(db.store(one));
    const QByteArray before = readFile(path);
    // Read-only file in a writable directory: a rename could replace it,
    // and running as root any write would pass.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    fake.shown.clear();
    FakeVehicle two = vhl(QStringLiteral("Two"));
    EXPECT_FALSE(db.store(two));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Not saved"));
    EXPECT_EQ(fake.shown[0].text, QStringLiteral("'kept.krd' cannot be saved in '") + QDir::toNativeSeparators(dir.path())
                                      + QStringLiteral("': the file is read-only for you. Nothing was saved; the file "
                                                       "is as it was."));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(QFileInfo(path).permissions() & QFile::WriteOwner, 0);
    EXPECT_EQ(vehicles.count(), 1);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(UnitDatabaseTest, DamagedDatabasesAreRefused)
{
    const QByteArray a = record(QStringLiteral("A"), 1, {1, 2});
    const QByteArray b = record(QStringLiteral("B"), 2);
    QByteArray badItems = record(QStringLiteral("C"), 3);
    badItems.chop(2);
    badItems += bound(-7); // an item count below -1: the record reader refuses it
    struct Case {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"version cut", dbBytes(2, QByteArray()).left(31)},
        {"no vehicle count", dbBytes(2, QByteArray())},
        {"cut inside a record", dbBytes(2, bound(1) + a + b.left(20))},
        {"cut inside a name", dbBytes(2, bound(0) + a.left(30))},
        {"no fighter count", dbBytes(2, bound(1) + a + b)},
        {"vehicle count past the end", dbBytes(2, bound(300) + a + b + bound(-1))},
        {"fighter count past the end", dbBytes(2, bound(-1) + bound(32000) + a)},
        {"count below -1", dbBytes(2, bound(-2) + bound(-1))},
        {"record refused", dbBytes(2, bound(0) + badItems + bound(-1))},
    };
    const QString good = makeDatabase(QStringLiteral("good.krd"), {QStringLiteral("Kept")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.open(good));
        fake.shown.clear();
        const QString path = dir.file(QStringLiteral("damaged.krd"));
        ASSERT_TRUE(writeFile(path, c.file));
        EXPECT_FALSE(db.open(path));
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].title, QStringLiteral("Error"));
        EXPECT_TRUE(fake.shown[0].text.contains(QStringLiteral("Function: zOpenDatabase")));
        EXPECT_TRUE(fake.shown[0].text.contains(QStringLiteral("damaged.krd")));
        EXPECT_EQ(openPath, good);
        EXPECT_EQ(vehicles.count(), 1);
        EXPECT_EQ(vehicles[0].Name, QStringLiteral("Kept"));
        EXPECT_EQ(readFile(path), c.file); // nothing written back
    }
}

TEST_F(UnitDatabaseTest, AnyFileIsCertifiedBeforeItIsRead)
{
    // A file far larger than memory (sparse: it takes no disk space) that is
    // no database: refused on its first bytes, never read whole.
    const QString good = makeDatabase(QStringLiteral("good.krd"), {QStringLiteral("Kept")});
    ASSERT_TRUE(db.open(good));
    fake.shown.clear();
    const QString huge = dir.file(QStringLiteral("huge.krd"));
    if (!test::writeSparseFile(huge, "not a database", qint64(1) << 40))
        GTEST_SKIP() << "no sparse files here";
    EXPECT_FALSE(db.open(huge));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Unable to certify"));
    EXPECT_EQ(openPath, good);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Kept"));
    QFile::remove(huge);
}

TEST_F(UnitDatabaseTest, BytesAfterTheLastRecordAreLoggedAndDroppedAtTheNextSave)
{
    const QString log = dir.file(QStringLiteral("Korvath.Log"));
    gLogFile() = log;
    struct ResetLog {
        ~ResetLog() { gLogFile().clear(); }
    } resetLog;
    const QByteArray sound = dbBytes(2, bound(0) + record(QStringLiteral("A"), 1, {1, 2}) + bound(-1));
    const QString path = dir.file(QStringLiteral("older.krd"));
    ASSERT_TRUE(writeFile(path, sound + "left by an older writer"));
    ASSERT_TRUE(db.open(path));
    EXPECT_TRUE(fake.shown.empty());
    EXPECT_EQ(openPath, path);
    ASSERT_EQ(vehicles.count(), 1);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("A"));
    const QByteArray logged = readFile(log);
    EXPECT_TRUE(logged.contains("older.krd")) << logged.constData();
    EXPECT_TRUE(logged.contains(" 23 bytes after its last record")) << logged.constData();
    EXPECT_EQ(readFile(path), sound + "left by an older writer"); // opening writes nothing
    ASSERT_TRUE(db.save());
    EXPECT_EQ(readFile(path), sound);
}

// A database whose name takes all 255 bytes a folder entry may have saves
// like any other: the writer's temporary name is kept within the limit.
TEST_F(UnitDatabaseTest, ADatabaseWithTheLongestNameSaves)
{
    const QString names[] = {QString(251, QLatin1Char('n')) + QStringLiteral(".krd"),
                             QString(125, QChar(0xE9)) + QStringLiteral("x.krd")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        const QString path = dir.file(name);
        ASSERT_TRUE(db.create(path));
        FakeVehicle one = vhl(QStringLiteral("One"));
        EXPECT_TRUE(db.store(one));
        FakeVehicle two = vhl(QStringLiteral("Two"));
        EXPECT_TRUE(db.store(two));
        EXPECT_TRUE(fake.shown.empty()) << (fake.shown.empty() ? "" : fake.shown[0].text.toStdString());
        ASSERT_TRUE(db.open(path));
        EXPECT_EQ(vehicles.count(), 2);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{name});
        ASSERT_TRUE(QFile::remove(path));
    }
}

// Peak memory of this process so far, in bytes.
qint64 peakMemory()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_maxrss) * 1024;
}

TEST_F(UnitDatabaseTest, AHugeDamagedDatabaseIsRefusedAtOnce)
{
    // 2 GiB (sparse: it takes no disk space) with a sound header and
    // junk after it.
    const QString good = makeDatabase(QStringLiteral("good.krd"), {QStringLiteral("Kept")});
    ASSERT_TRUE(db.open(good));
    fake.shown.clear();
    const QString huge = dir.file(QStringLiteral("huge.krd"));
    if (!test::writeSparseFile(huge, dbBytes(2, QByteArray(4096, '\xFE')), qint64(2) << 30))
        GTEST_SKIP() << "no sparse files here";
    const qint64 memoryBefore = peakMemory();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(db.open(huge));
    const qint64 ms = t.elapsed();
    EXPECT_LT(ms, test::timeLimitMs(200));
    EXPECT_LT(peakMemory() - memoryBefore, qint64(50) << 20);
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_TRUE(fake.shown[0].text.contains(QStringLiteral("huge.krd")));
    EXPECT_EQ(openPath, good);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Kept"));
    QFile::remove(huge);
}

TEST_F(UnitDatabaseTest, AListOfThirtyTwoThousandSevenHundredSixtyEightUnitsStillSaves)
{
    // The largest list the layout holds has the upper bound 32767.
    constexpr int kMost = 32768;
    const QByteArray one = record(QStringLiteral("Unit"), 0);
    QByteArray body = bound(int16_t(kMost - 1));
    body.reserve(body.size() + one.size() * kMost + 2);
    for (int i = 0; i < kMost; ++i)
        body += one;
    body += bound(-1);
    const QString path = dir.file(QStringLiteral("full.krd"));
    ASSERT_TRUE(writeFile(path, dbBytes(2, body)));
    ASSERT_TRUE(db.open(path));
    ASSERT_EQ(vehicles.count(), kMost);

    FakeFighter f = ftr(QStringLiteral("Wing"));
    ASSERT_TRUE(db.store(f));
    EXPECT_TRUE(fake.shown.empty());
    const QByteArray saved = readFile(path);
    EXPECT_EQ(saved.mid(32, 2), bound(int16_t(kMost - 1)));
    EXPECT_EQ(saved.size(), 32 + body.size() + one.size());

    // One more vehicle would not fit: refused and reported, file unchanged.
    FakeVehicle extra = vhl(QStringLiteral("One too many"));
    EXPECT_FALSE(db.store(extra));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_TRUE(fake.shown[0].text.contains(QStringLiteral("Function: zSaveDatabase")));
    EXPECT_EQ(readFile(path), saved);
    EXPECT_EQ(vehicles.count(), kMost);
}

TEST_F(UnitDatabaseTest, NewDatabaseReplacesAnExistingFileOnlyAtTheFirstSave)
{
    const QString path = makeDatabase(QStringLiteral("exists.krd"), {QStringLiteral("Old")});
    const QByteArray before = readFile(path);

    fake.answers = {Answer::No};
    EXPECT_FALSE(db.create(QStringLiteral("  ") + path + QStringLiteral(" ")));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Overwrite?"));
    EXPECT_EQ(fake.shown[0].text, QStringLiteral("This file already already exists, overwrite it?"));
    EXPECT_TRUE(openPath.isEmpty());

    fake.answers = {Answer::Yes};
    EXPECT_TRUE(db.create(dir.file(QStringLiteral("EXISTS.KRD"))));
    EXPECT_EQ(openPath, path);
    EXPECT_TRUE(vehicles.isBlank(0));
    EXPECT_EQ(readFile(path), before); // not deleted
    ASSERT_TRUE(db.save());
    EXPECT_EQ(readFile(path).size(), 36);
    EXPECT_FALSE(db.create(QStringLiteral("   ")));
}

TEST_F(UnitDatabaseTest, UpgradeCommand)
{
    const QString current = makeDatabase(QStringLiteral("current.krd"), {QStringLiteral("Now")});
    int converted = 0;
    const UpgradeV1Function convert = [&](const QString& p) {
        ++converted;
        EXPECT_TRUE(writeFile(p, dbBytes(2, bound(0) + record(QStringLiteral("Upgraded"), 0) + bound(-1))));
        return UpgradeV1Result::Converted;
    };

    EXPECT_TRUE(db.upgrade(current, convert));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("No upgrade needed"));
    EXPECT_EQ(openPath, current);

    struct Case {
        int16_t version;
        const char* title;
        bool opens;
    } cases[] = {{3, "Wrong DB version", false}, {0, "Upgrade failed", false}, {1, nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        fake.shown.clear();
        const QString path = dir.file(QStringLiteral("v.krd"));
        ASSERT_TRUE(writeFile(path, dbBytes(c.version, bound(-1) + bound(-1))));
        EXPECT_EQ(db.upgrade(path, convert), c.opens);
        if (c.title) {
            ASSERT_EQ(fake.shown.size(), 1u);
            EXPECT_EQ(fake.shown[0].title, QString::fromLatin1(c.title));
        } else {
            EXPECT_TRUE(fake.shown.empty());
            EXPECT_EQ(vehicles[0].Name, QStringLiteral("Upgraded"));
        }
    }
    EXPECT_EQ(converted, 1);

    // A later version names the maker's website; a failed upgrade the
    // support address.
    fake.shown.clear();
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral("v.krd")), dbBytes(7, bound(-1) + bound(-1))));
    db.upgrade(dir.file(QStringLiteral("v.krd")), convert);
    EXPECT_EQ(fake.shown.at(0).text,
              QStringLiteral("This database is from a later executable. This is a version 7 database, but this "
                             "program is looking for a version 2 database. Please go to the Drennick website at ")
                  + supportWebsite() + QStringLiteral(" to get the latest executable."));
    fake.shown.clear();
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral("v.krd")), dbBytes(1, bound(-1) + bound(-1))));
    EXPECT_FALSE(db.upgrade(dir.file(QStringLiteral("v.krd")), UpgradeV1Function()));
    EXPECT_EQ(fake.shown.at(0).text,
              QStringLiteral("The upgrade failed. Please contact Drennick at ") + supportEmail() + QLatin1Char('.'));

    // A conversion that met the database in use has said so itself: nothing
    // follows, and nothing is opened.
    fake.shown.clear();
    const QString before = openPath;
    EXPECT_FALSE(db.upgrade(dir.file(QStringLiteral("v.krd")), [](const QString&) { return UpgradeV1Result::InUse; }));
    EXPECT_TRUE(fake.shown.empty());
    EXPECT_EQ(openPath, before);
}

// A prompt that, while a question is open, tries another database command,
// as a window event let through at that moment would.
class ReentrantPrompt : public UserPrompt {
public:
    explicit ReentrantPrompt(Db& db) : db_(db) {}
    Answer message(Icon, const QString& title, const QString&, Buttons) override
    {
        titles.push_back(title);
        FakeVehicle u = vhl(QStringLiteral("Sneaky"));
        inner.push_back(db_.save());
        inner.push_back(db_.store(u));
        inner.push_back(db_.open(QStringLiteral("/nonexistent.krd")));
        inner.push_back(db_.remove<FakeVehicle>(0));
        return Answer::Yes;
    }
    std::vector<QString> titles;
    std::vector<bool> inner;
private:
    Db& db_;
};

TEST_F(UnitDatabaseTest, CommandsAreRefusedWhileOneRuns)
{
    const QString path = dir.file(QStringLiteral("busy.krd"));
    ASSERT_TRUE(db.create(path));
    FakeVehicle first = vhl(QStringLiteral("First"));
    ASSERT_TRUE(db.store(first));
    ReentrantPrompt reentrant(db);
    ScopedPrompt scope(&reentrant);
    FakeVehicle again = vhl(QStringLiteral("First"));
    EXPECT_TRUE(db.store(again)); // asks "Overwrite?"; the inner commands are refused
    ASSERT_EQ(reentrant.titles.size(), 1u);
    EXPECT_EQ(reentrant.inner, std::vector<bool>(4, false));
    EXPECT_EQ(vehicles.count(), 1);
    EXPECT_FALSE(db.busy());
}

// The database a command has just written (an import's, an upgrade's) is
// read beside the open one; the last question whether the user asked the
// work to stop comes once it is read, and the open database is replaced
// and its caption changed with no window event after that question (the
// log of an empty file or of bytes after the last record comes after the
// caption). Asked to stop, the open database stays as it was, its caption
// too, and "Not opened" names the new file. (The question came before the
// file was read, which lets no window event through: a request made
// meanwhile was taken once the new database was open; the log came between
// the question and the caption.)
TEST_F(UnitDatabaseTest, TheNewDatabaseTakesThePlaceOfTheOpenOneInOneStepAfterTheLastQuestion)
{
    const QString open = makeDatabase(QStringLiteral("open.krd"), {QStringLiteral("Open")});
    const QString made = makeDatabase(QStringLiteral("made.krd"), {QStringLiteral("Made")});
    const QString empty = dir.file(QStringLiteral("empty.krd"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    const QString longer = dir.file(QStringLiteral("longer.krd"));
    ASSERT_TRUE(writeFile(longer, readFile(made) + "left by an older writer"));
    // What happens, in order: the reading's busy pointer, the question, the
    // caption; each with the count of window event rounds at the time.
    struct Seen final : Indicators, DatabaseObserver {
        bool stop = false;
        QStringList order;
        void mouseBusy() override { order << QStringLiteral("read"); }
        bool stopAsked() override
        {
            order << QStringLiteral("asked at %1").arg(zEventRounds());
            return stop;
        }
        void openDatabaseChanged() override { order << QStringLiteral("caption at %1").arg(zEventRounds()); }
    };
    const struct Case {
        const char* what;
        QString path;
        bool stop;
    } cases[] = {
        {"a database", made, false},
        {"an empty file", empty, false},
        {"bytes after the last record", longer, false},
        {"asked to stop", made, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.open(open));
        fake.shown.clear();
        Seen seen;
        seen.stop = c.stop;
        setIndicators(&seen);
        db.setObserver(&seen);
        const bool opened = db.produceAndOpen([&] { return c.path; }, QStringLiteral("Import"));
        setIndicators(nullptr);
        db.setObserver(nullptr);
        ASSERT_FALSE(seen.order.isEmpty());
        const QString asked = seen.order.filter(QStringLiteral("asked")).value(0);
        const QString rounds = asked.mid(asked.lastIndexOf(QLatin1Char(' ')) + 1);
        QStringList expected;
        if (c.path != empty)
            expected << QStringLiteral("read");
        expected << QStringLiteral("asked at ") + rounds;
        if (!c.stop)
            expected << QStringLiteral("caption at ") + rounds;
        EXPECT_EQ(seen.order.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString());
        EXPECT_EQ(opened, !c.stop);
        EXPECT_EQ(openPath, c.stop ? open : c.path);
        if (c.stop) {
            ASSERT_EQ(fake.shown.size(), 1u);
            EXPECT_EQ(fake.shown[0].title, QStringLiteral("Not opened"));
            EXPECT_EQ(vehicles[0].Name, QStringLiteral("Open"));
        }
    }
}

// Long work that depends on the open database (a Multi-Print, an import, the
// opening of many editors) holds a Work: meanwhile the database itself
// refuses every operation that would replace it or delete from it, asking
// nothing and changing nothing, whichever window the command came from; a
// store still goes through. Once the work has ended, each goes through.
TEST_F(UnitDatabaseTest, LongWorkKeepsTheDatabaseFromBeingReplacedOrDeletedFrom)
{
    const QString path = makeDatabase(QStringLiteral("work.krd"), {QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    const QString other = makeDatabase(QStringLiteral("other.krd"), {QStringLiteral("Other")});
    const QString fresh = dir.file(QStringLiteral("new.krd"));
    int converted = 0, produced = 0;
    const UpgradeV1Function convert = [&](const QString&) {
        ++converted;
        return UpgradeV1Result::Converted;
    };
    struct Case {
        const char* what;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"Open Database", [&] { return db.open(other); }},
        {"New Database", [&] { return db.create(fresh); }},
        {"Delete Vehicle", [&] { return db.remove<FakeVehicle>(0); }},
        {"Upgrade Existing Database", [&] { return db.upgrade(other, convert); }},
        {"an import that opens what it made", [&] {
             return db.produceAndOpen([&] { ++produced; return other; }, QStringLiteral("Import"));
         }},
    };
    const auto names = [this] {
        QStringList n;
        for (int i = 0; i < vehicles.count(); ++i)
            n << vehicles[i].Name;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.open(path));
        const QByteArray bytes = readFile(path);
        const QStringList before = names();
        fake.shown.clear();
        {
            const Db::Work printing(db, QStringLiteral("Multi-Print"));
            {
                // A second work started and ended meanwhile leaves the
                // first one running.
                const Db::Work importing(db, QStringLiteral("Import"));
            }
            ASSERT_TRUE(db.runningWork());
            EXPECT_EQ(db.runningWork()->what, QStringLiteral("Multi-Print"));
            EXPECT_FALSE(c.run());
            EXPECT_TRUE(fake.shown.empty()) << fake.shown.front().title.toStdString();
            EXPECT_EQ(openPath, path);
            EXPECT_EQ(names(), before);
            EXPECT_EQ(readFile(path), bytes);
            EXPECT_FALSE(QFile::exists(fresh));
            EXPECT_EQ(produced, 0);
            EXPECT_EQ(converted, 0);
            EXPECT_FALSE(db.busy());
        }
        EXPECT_FALSE(db.runningWork());
        EXPECT_TRUE(c.run()) << "refused with no work running";
        QFile::remove(fresh);
    }
    EXPECT_EQ(produced, 1);

    // Work that reads units keeps those it reads: a store is not refused.
    ASSERT_TRUE(db.open(path));
    fake.shown.clear();
    const Db::Work printing(db, QStringLiteral("Multi-Print"));
    FakeVehicle charlie = vhl(QStringLiteral("Charlie"));
    EXPECT_TRUE(db.store(charlie));
    EXPECT_TRUE(fake.shown.empty());
    UnitList<FakeVehicle> v;
    UnitList<FakeFighter> f;
    QString p;
    Db reader(v, f, p);
    ASSERT_TRUE(reader.open(path));
    ASSERT_GE(v.count(), 1);
    EXPECT_EQ(v[v.count() - 1].Name, QStringLiteral("Charlie"));
}

// Two programs with one database file: the test's db and a second database
// object over lists of its own, as another program has them.
class SharedDatabaseTest : public UnitDatabaseTest {
protected:
    // The user and group databases of the tests' users, which have no
    // entries of their own: each user has an account, each user's primary
    // group has the user's number, and the shared group 64990 has the
    // members 64991 and 64992. A save that gives the file another owner asks
    // them whether the former owner keeps access.
    void SetUp() override
    {
        UnitDatabaseTest::SetUp();
        setGroupMembership([](uid_t uid, gid_t gid) {
            return gid == uid || (gid == 64990 && (uid == 64991 || uid == 64992)) ? 1 : 0;
        });
        setUserAccounts([](uid_t) { return 1; });
    }
    void TearDown() override
    {
        setGroupMembership({});
        setUserAccounts({});
        DatabaseLock::setWaitLimit(10000);
    }

    // The names in the file, vehicles then fighters, as a third program
    // opening it now reads them.
    static QStringList namesInFile(const QString& path)
    {
        UnitList<FakeVehicle> v;
        UnitList<FakeFighter> f;
        QString p;
        Db reader(v, f, p);
        EXPECT_TRUE(reader.open(path));
        return names(v) + names(f);
    }
    template <class U>
    static QStringList names(const UnitList<U>& list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            if (!list.isBlank(i))
                out << list[i].Name;
        return out;
    }
    template <class U>
    static int indexOf(const UnitList<U>& list, const QString& name)
    {
        return list.find({name, 0, 0});
    }

    // The value of the vehicle named name in the file at path; -1 when
    // there is none.
    static int valueInFile(const QString& path, const QString& name)
    {
        UnitList<FakeVehicle> v;
        UnitList<FakeFighter> f;
        QString p;
        Db reader(v, f, p);
        EXPECT_TRUE(reader.open(path));
        const int i = indexOf(v, name);
        return i < 0 ? -1 : v[i].Value;
    }

    // A second program, in a process of its own, stores the vehicle named
    // name with value into the database at path (answering Yes to its own
    // "Overwrite?").
    static void storeInAnotherProcess(const QString& path, const QString& name, int16_t value)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PromptScope yes;
            UnitList<FakeVehicle> v;
            UnitList<FakeFighter> f;
            QString p;
            Db b(v, f, p);
            FakeVehicle u = vhl(name, 0, 0, value);
            ::_exit(b.open(path) && b.store(u) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }

    // Both programs store 25 units each into path as fast as they can, one
    // in a second process: every one of the 50 is in the file. With
    // newDatabase, the file is not there yet: both made it as a new database
    // before either saves.
    void twoProcessesStoreAtOnce(const QString& path, bool newDatabase = false)
    {
        constexpr int kEach = 25;
        if (newDatabase) {
            ASSERT_TRUE(db.create(path));
            ASSERT_TRUE(other.create(path));
        }
        const auto storeMany = [&path, newDatabase](Db& target, const QString& prefix) {
            int failed = 0;
            if (!newDatabase && !target.open(path))
                return kEach;
            for (int i = 0; i < kEach; ++i) {
                FakeVehicle u = vhl(prefix + QString::number(i));
                failed += target.store(u) ? 0 : 1;
            }
            return failed;
        };
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PromptScope quiet;
            ::_exit(storeMany(other, QStringLiteral("Child ")));
        }
        const int failed = storeMany(db, QStringLiteral("Parent "));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(failed, 0);
        const QStringList stored = namesInFile(path);
        EXPECT_EQ(stored.size(), 2 * kEach);
        for (int i = 0; i < kEach; ++i) {
            EXPECT_TRUE(stored.contains(QStringLiteral("Parent %1").arg(i)));
            EXPECT_TRUE(stored.contains(QStringLiteral("Child %1").arg(i)));
        }
        EXPECT_TRUE(fake.shown.empty()) << fake.shown.front().text.toStdString();
    }

    // Stores u, answering the one question the store must ask; answers the
    // store's result and that question's text (empty when it asked none,
    // or more than one).
    std::pair<bool, QString> storeAsked(FakeVehicle& u, Answer answer)
    {
        fake.shown.clear();
        fake.answers = {answer};
        const bool stored = db.store(u);
        return {stored, fake.shown.size() == 1 ? fake.shown[0].text : QString()};
    }

    // Every entry of the folder, hidden ones too.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }

    UnitList<FakeVehicle> otherVehicles;
    UnitList<FakeFighter> otherFighters;
    QString otherPath;
    Db other{otherVehicles, otherFighters, otherPath};
};

TEST_F(SharedDatabaseTest, NeitherProgramUndoesTheOthersStoresOrDeletes)
{
    const QString path = makeDatabase(QStringLiteral("shared.krd"), {QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(other.open(path));

    FakeVehicle a = vhl(QStringLiteral("From A"));
    ASSERT_TRUE(db.store(a));
    FakeVehicle b = vhl(QStringLiteral("From B"));
    ASSERT_TRUE(other.store(b));
    FakeFighter f = ftr(QStringLiteral("Fighter A"));
    ASSERT_TRUE(db.store(f));
    const QStringList all{"Alpha", "Bravo", "From A", "From B", "Fighter A"};
    EXPECT_EQ(namesInFile(path), all);
    // The lists of the program that saved follow the file.
    EXPECT_EQ(names(vehicles) + names(fighters), all);
    EXPECT_TRUE(fake.shown.empty());

    // Each deletes a unit by the index its own lists gave it: neither brings
    // back what the other deleted.
    fake.answers = {Answer::Yes, Answer::Yes};
    ASSERT_TRUE(other.remove<FakeVehicle>(indexOf(otherVehicles, QStringLiteral("Alpha"))));
    ASSERT_TRUE(db.remove<FakeVehicle>(indexOf(vehicles, QStringLiteral("Bravo"))));
    EXPECT_EQ(namesInFile(path), (QStringList{"From A", "From B", "Fighter A"}));
    EXPECT_EQ(names(vehicles), (QStringList{"From A", "From B"}));
    ASSERT_EQ(fake.shown.size(), 2u);
    EXPECT_EQ(fake.shown[1].text, QStringLiteral("Are you sure you want to delete the vehicle named Bravo?"));

    // A unit the other program deleted meanwhile is gone: the delete
    // answers true and leaves the file as it is.
    const int stale = indexOf(vehicles, QStringLiteral("From A"));
    fake.answers = {Answer::Yes};
    ASSERT_TRUE(other.remove<FakeVehicle>(indexOf(otherVehicles, QStringLiteral("From A"))));
    const QByteArray before = readFile(path);
    fake.answers = {Answer::Yes};
    EXPECT_TRUE(db.remove<FakeVehicle>(stale));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(names(vehicles), QStringList{"From B"});

    // A plain rewrite keeps the other program's work as well.
    FakeFighter late = ftr(QStringLiteral("Fighter B"));
    ASSERT_TRUE(other.store(late));
    ASSERT_TRUE(db.save());
    EXPECT_EQ(namesInFile(path), (QStringList{"From B", "Fighter A", "Fighter B"}));
    // Neither lock file nor temporary file is left beside the database.
    EXPECT_EQ(entries(), QStringList{"shared.krd"});
}

TEST_F(SharedDatabaseTest, AnEditorKeepsItsOwnEntryAfterTheFileIsReadAgain)
{
    const QString path = makeDatabase(QStringLiteral("own.krd"), {});
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(other.open(path));
    FakeVehicle mine = vhl(QStringLiteral("Mine"), 0, 0, 1);
    db.attach(&mine);
    ASSERT_TRUE(db.store(mine));
    FakeVehicle theirs = vhl(QStringLiteral("Theirs"));
    ASSERT_TRUE(other.store(theirs));

    // Saved again after the other program's save: its own entry, no
    // question, and renamed it still stands once.
    mine.Value = 2;
    ASSERT_TRUE(db.store(mine));
    mine.Name = QStringLiteral("Renamed");
    ASSERT_TRUE(db.store(mine));
    EXPECT_TRUE(fake.shown.empty());
    EXPECT_EQ(namesInFile(path), (QStringList{"Renamed", "Theirs"}));
    EXPECT_EQ(vehicles[indexOf(vehicles, QStringLiteral("Renamed"))].Value, 2);
}

// Answers Yes to every question after running what the test gives it.
class QuestionHook final : public UserPrompt {
public:
    std::function<void()> whileAsking;
    std::vector<QString> titles;
    Answer message(Icon, const QString& title, const QString&, Buttons) override
    {
        titles.push_back(title);
        if (whileAsking)
            whileAsking();
        return Answer::Yes;
    }
};

TEST_F(SharedDatabaseTest, AUnitTheOtherProgramStoredIsANamesakeAndTheQuestionHoldsNoLock)
{
    const QString path = makeDatabase(QStringLiteral("names.krd"), {});
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(other.open(path));
    FakeVehicle theirs = vhl(QStringLiteral("Same"), 0, 0, 1);
    ASSERT_TRUE(other.store(theirs));

    // While "Overwrite?" is open, the other program saves again at once.
    DatabaseLock::setWaitLimit(200);
    QuestionHook hook;
    bool otherSaved = false;
    hook.whileAsking = [&] {
        PromptScope quiet;
        FakeVehicle more = vhl(QStringLiteral("More"));
        otherSaved = other.store(more);
    };
    ScopedPrompt scope(&hook);
    FakeVehicle mine = vhl(QStringLiteral("Same"), 0, 0, 2);
    ASSERT_TRUE(db.store(mine));
    EXPECT_EQ(hook.titles, std::vector<QString>{QStringLiteral("Overwrite?")});
    EXPECT_TRUE(otherSaved);
    EXPECT_EQ(namesInFile(path), (QStringList{"Same", "More"}));
    EXPECT_EQ(vehicles[0].Value, 2);
}

// Counts the busy pointer's calls.
class PointerCount final : public Indicators {
public:
    int busy = 0;
    int normal = 0;
    void mouseBusy() override { ++busy; }
    void mouseNormal() override { ++normal; }
};

TEST_F(SharedDatabaseTest, ASaveWaitsForTheOtherProgramsLock)
{
    const QString path = makeDatabase(QStringLiteral("locked.krd"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(db.open(path));
    const QByteArray before = readFile(path);
    PointerCount pointer;
    setIndicators(&pointer);

    // Held past the wait: the busy pointer while waiting, then a report
    // that names the file and says why, and nothing changed.
    DatabaseLock::setWaitLimit(150);
    auto held = std::make_unique<DatabaseLock>();
    ASSERT_TRUE(held->acquire(path));
    ASSERT_TRUE(held->held());
    FakeVehicle u = vhl(QStringLiteral("Waiting"));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(db.store(u));
    const qint64 toReport = t.elapsed();
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Database in use"));
    EXPECT_EQ(fake.shown[0].text, QStringLiteral("The database '") + QDir::toNativeSeparators(path)
                                      + QStringLiteral("' is being saved by another program. Nothing was changed; "
                                                       "please try again in a moment."));
    EXPECT_GE(toReport, 150);
    EXPECT_GE(pointer.busy, 1);
    EXPECT_GE(pointer.normal, 1);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(names(vehicles), QStringList{"Alpha"});

    // Let go while the save waits: the save goes on once it is free.
    DatabaseLock::setWaitLimit(5000);
    std::thread releaser([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.reset();
    });
    t.restart();
    const bool stored = db.store(u);
    const qint64 waited = t.elapsed();
    releaser.join();
    setIndicators(nullptr);
    EXPECT_TRUE(stored);
    EXPECT_GE(waited, 250);
    EXPECT_EQ(namesInFile(path), (QStringList{"Alpha", "Waiting"}));
    EXPECT_EQ(entries(), QStringList{"locked.krd"});
}

// Two programs with one unit: after this program last read or wrote it, the
// other one saved "Alpha" at 20 t; this program's editor then saves its
// "Alpha" at 25 t. Whether the editor saved it before or only opened it, the
// user is asked, and No stores nothing, keeping the other program's record.
// A delete of the unit the other program changed is asked about as well.
TEST_F(SharedDatabaseTest, AUnitTheOtherProgramChangedIsReplacedOnlyWhenTheUserAgrees)
{
    const QString changedText =
        QStringLiteral("The vehicle named Alpha was changed by another program since you opened it. Overwrite?");
    struct Case {
        const char* name;
        bool savedBefore;
    } cases[] = {{"saved by the editor before", true}, {"opened in the editor", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeDatabase(QString::fromLatin1(c.name) + QStringLiteral(".krd"), {QStringLiteral("Alpha")});
        ASSERT_TRUE(db.open(path));
        FakeVehicle mine = vhl(QStringLiteral("Alpha"));
        db.attach(&mine);
        if (c.savedBefore) {
            mine.Value = 10;
            fake.answers = {Answer::Yes}; // its first save meets the stored Alpha
            ASSERT_TRUE(db.store(mine));
        }
        storeInAnotherProcess(path, QStringLiteral("Alpha"), 20);

        fake.shown.clear();
        fake.answers = {Answer::No};
        mine.Value = 25;
        EXPECT_FALSE(db.store(mine));
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].title, QStringLiteral("Overwrite?"));
        EXPECT_EQ(fake.shown[0].text, changedText);
        EXPECT_EQ(valueInFile(path, QStringLiteral("Alpha")), 20);

        fake.shown.clear();
        fake.answers = {Answer::Yes};
        EXPECT_TRUE(db.store(mine));
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].text, changedText);
        EXPECT_EQ(valueInFile(path, QStringLiteral("Alpha")), 25);
        EXPECT_EQ(namesInFile(path), QStringList{"Alpha"});
        // Its own again: the next save asks nothing.
        fake.shown.clear();
        mine.Value = 30;
        EXPECT_TRUE(db.store(mine));
        EXPECT_TRUE(fake.shown.empty());
        db.release(&mine);
    }

    const QString path = makeDatabase(QStringLiteral("delete.krd"), {QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    ASSERT_TRUE(db.open(path));
    const int chosen = indexOf(vehicles, QStringLiteral("Alpha"));
    storeInAnotherProcess(path, QStringLiteral("Alpha"), 20);
    fake.shown.clear();
    fake.answers = {Answer::Yes, Answer::No};
    EXPECT_FALSE(db.remove<FakeVehicle>(chosen));
    ASSERT_EQ(fake.shown.size(), 2u);
    EXPECT_EQ(fake.shown[1].title, QStringLiteral("Delete Vehicle?"));
    EXPECT_EQ(fake.shown[1].text, QStringLiteral("The vehicle named Alpha was changed by another program since you "
                                                 "chose it. Delete it anyway?"));
    EXPECT_EQ(valueInFile(path, QStringLiteral("Alpha")), 20);
    fake.answers = {Answer::Yes, Answer::Yes};
    EXPECT_TRUE(db.remove<FakeVehicle>(indexOf(vehicles, QStringLiteral("Alpha"))));
    EXPECT_EQ(namesInFile(path), QStringList{"Bravo"});
}

// The other program deleted "Alpha" after this program's editor opened it
// (or saved it): the editor's next save asks before bringing it back, and
// No stores nothing. Where the save would not bring it back (the editor
// only opened it and saves it under another name), or this program deleted
// it itself, nothing is asked.
TEST_F(SharedDatabaseTest, AUnitTheOtherProgramDeletedIsStoredAgainOnlyWhenTheUserAgrees)
{
    const QString deletedText =
        QStringLiteral("The vehicle named Alpha was deleted by another program since you opened it. Save it again?");
    struct Case {
        const char* name;
        bool savedBefore;
        const char* savedAs;
        bool deletedHere;
        bool asked;
    } cases[] = {
        {"opened in the editor", false, "Alpha", false, true},
        {"saved by the editor before", true, "Alpha", false, true},
        {"saved by the editor before, then renamed", true, "Renamed", false, true},
        {"opened, then saved under another name", false, "Renamed", false, false},
        {"deleted by this program", false, "Alpha", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeDatabase(QString::fromLatin1(c.name) + QStringLiteral(".krd"),
                                          {QStringLiteral("Alpha"), QStringLiteral("Bravo")});
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(other.open(path));
        FakeVehicle mine = vhl(QStringLiteral("Alpha"), 0, 0, 10);
        db.attach(&mine);
        if (c.savedBefore) {
            fake.answers = {Answer::Yes}; // its first save meets the stored Alpha
            ASSERT_TRUE(db.store(mine));
        }
        fake.answers = {Answer::Yes};
        if (c.deletedHere)
            ASSERT_TRUE(db.remove<FakeVehicle>(indexOf(vehicles, QStringLiteral("Alpha"))));
        else
            ASSERT_TRUE(other.remove<FakeVehicle>(indexOf(otherVehicles, QStringLiteral("Alpha"))));
        ASSERT_EQ(namesInFile(path), QStringList{"Bravo"});

        mine.Value = 40;
        mine.Name = QString::fromLatin1(c.savedAs);
        const QStringList saved{QStringLiteral("Bravo"), mine.Name};
        if (c.asked) {
            EXPECT_EQ(storeAsked(mine, Answer::No), std::make_pair(false, deletedText));
            EXPECT_EQ(fake.shown.at(0).title, QStringLiteral("Save again?"));
            EXPECT_EQ(fake.shown.at(0).icon, UserPrompt::Icon::Question);
            EXPECT_EQ(fake.shown.at(0).buttons, UserPrompt::Buttons::YesNo);
            EXPECT_EQ(namesInFile(path), QStringList{"Bravo"});
            // Asked again at the next save; Yes stores it, once.
            EXPECT_EQ(storeAsked(mine, Answer::Yes), std::make_pair(true, deletedText));
        } else {
            EXPECT_TRUE(storeAsked(mine, Answer::No).first);
            EXPECT_TRUE(fake.shown.empty());
        }
        EXPECT_EQ(namesInFile(path), saved);
        EXPECT_EQ(valueInFile(path, mine.Name), 40);
        // Its own again: the next save asks nothing.
        mine.Value = 45;
        EXPECT_TRUE(storeAsked(mine, Answer::No).first);
        EXPECT_TRUE(fake.shown.empty());
        EXPECT_EQ(namesInFile(path), saved);
        db.release(&mine);
    }
}

// Two editor windows of this program with one unit: the second save asks,
// and says the unit was changed in the other window, not by another
// program; a change the other program makes afterwards is named as its own.
TEST_F(SharedDatabaseTest, TwoWindowsOfOneUnitNameTheWindowNotAnotherProgram)
{
    const QString inWindow =
        QStringLiteral("The vehicle named Alpha was changed in another window since you opened it. Overwrite?");
    const QString byProgram =
        QStringLiteral("The vehicle named Alpha was changed by another program since you opened it. Overwrite?");
    const QString path = makeDatabase(QStringLiteral("windows.krd"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(db.open(path));
    FakeVehicle first = vhl(QStringLiteral("Alpha"), 0, 0, 10);
    FakeVehicle second = vhl(QStringLiteral("Alpha"), 0, 0, 20);
    db.attach(&first);
    db.attach(&second);
    ASSERT_TRUE(storeAsked(first, Answer::Yes).first); // meets the stored Alpha it was opened from

    EXPECT_EQ(storeAsked(second, Answer::No), std::make_pair(false, inWindow));
    EXPECT_EQ(fake.shown.at(0).title, QStringLiteral("Overwrite?"));
    EXPECT_EQ(valueInFile(path, QStringLiteral("Alpha")), 10);
    EXPECT_EQ(storeAsked(second, Answer::Yes), std::make_pair(true, inWindow));
    EXPECT_EQ(valueInFile(path, QStringLiteral("Alpha")), 20);
    // The first window in turn meets the second one's save.
    EXPECT_EQ(storeAsked(first, Answer::No), std::make_pair(false, inWindow));

    // Then another program changes it: that is named as it is.
    storeInAnotherProcess(path, QStringLiteral("Alpha"), 30);
    EXPECT_EQ(storeAsked(first, Answer::No), std::make_pair(false, byProgram));
    EXPECT_EQ(valueInFile(path, QStringLiteral("Alpha")), 30);
    EXPECT_EQ(namesInFile(path), QStringList{"Alpha"});
    db.release(&first);
    db.release(&second);
}

// A save that fails keeps no lock while its report is open: a second
// program saving meanwhile goes on at once instead of waiting out the limit
// and being refused.
TEST_F(SharedDatabaseTest, NoLockIsHeldWhileAFailedSaveIsReported)
{
    const QString path = makeDatabase(QStringLiteral("report.krd"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(db.open(path));
    DatabaseLock::setWaitLimit(3000);
    int childStatus = -1;
    qint64 childMs = -1;
    QuestionHook hook;
    hook.whileAsking = [&] {
        QElapsedTimer t;
        t.start();
        const pid_t child = ::fork();
        if (child == 0) {
            setFileWriteOps({});
            PromptScope quiet;
            FakeVehicle b = vhl(QStringLiteral("From B"));
            ::_exit(other.open(path) && other.store(b) ? 0 : 1);
        }
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
            childStatus = WEXITSTATUS(status);
        childMs = t.elapsed();
    };
    {
        ScopedPrompt scope(&hook);
        FileWriteOps full;
        full.write = [](int, const char*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        setFileWriteOps(full);
        FakeVehicle a = vhl(QStringLiteral("From A"));
        EXPECT_FALSE(db.store(a));
        setFileWriteOps({});
    }
    ASSERT_EQ(hook.titles, std::vector<QString>{QStringLiteral("Not saved")});
    EXPECT_EQ(childStatus, 0) << "the second program was refused after " << childMs << " ms";
    EXPECT_LT(childMs, 3000);
    EXPECT_EQ(namesInFile(path), (QStringList{"Alpha", "From B"}));
}

// Lists shown to the user follow the file: a unit the other program stored
// is there before this program saves anything.
TEST_F(SharedDatabaseTest, TheListsFollowTheFile)
{
    const QString path = makeDatabase(QStringLiteral("follow.krd"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(db.open(path));
    storeInAnotherProcess(path, QStringLiteral("From B"), 1);
    db.follow();
    EXPECT_EQ(names(vehicles), (QStringList{"Alpha", "From B"}));
    EXPECT_TRUE(fake.shown.empty());
}

// The titles of the messages shown, in order.
QStringList titlesOf(const FakePrompt& prompt)
{
    QStringList titles;
    for (const auto& shown : prompt.shown)
        titles << shown.title;
    return titles;
}

// A store the disk did not confirm ("Saved, not confirmed") left the unit in
// the file, and the lists and the stamp follow the file: the editor's next
// save of its unit, renamed in between or not, replaces its own entry, with
// no question and no second copy left, whether that save is confirmed or not.
// The store answers false, so that the editor still shows its unit unsaved.
// Vehicles and fighters alike.
TEST_F(SharedDatabaseTest, AnEditorsUnitTheDiskDidNotConfirmIsStillItsOwn)
{
    const auto run = [&](auto make, auto& list, const char* kind) {
        SCOPED_TRACE(kind);
        const QString path = dir.file(QStringLiteral("%1.krd").arg(QLatin1String(kind)));
        ASSERT_TRUE(db.create(path));
        auto stranger = make(QStringLiteral("Alpha"));
        ASSERT_TRUE(db.store(stranger));
        auto editor = make(QStringLiteral("Name 1"));
        db.attach(&editor);
        fake.shown.clear();
        {
            test::ScopedUnconfirmedSaves faults;
            EXPECT_FALSE(db.store(editor));
            editor.Name = QStringLiteral("Name 2");
            EXPECT_FALSE(db.store(editor));
        }
        const QStringList afterTwo = namesInFile(path);
        const QStringList askedDuringTwo = titlesOf(fake);
        EXPECT_EQ(askedDuringTwo.join(QStringLiteral(", ")).toStdString(), "Saved, not confirmed, Saved, not confirmed");
        EXPECT_EQ(afterTwo.join(QStringLiteral(", ")).toStdString(), "Alpha, Name 2");
        EXPECT_EQ(names(list).join(QStringLiteral(", ")).toStdString(), afterTwo.join(QStringLiteral(", ")).toStdString())
            << "the list is not what the file holds";

        // Saved again, confirmed this time: its own entry, no question.
        fake.shown.clear();
        editor.Value = 7;
        const bool stored = db.store(editor);
        QStringList asked;
        for (const auto& shown : fake.shown)
            asked << shown.title + QStringLiteral(" \"") + shown.text + QLatin1Char('"');
        const QStringList afterNext = namesInFile(path);
        std::cout << "[ figure   ] " << kind << ": after two unconfirmed saves with a rename the file holds "
                  << afterTwo.join(QStringLiteral(", ")).toStdString() << "; the next save asked "
                  << (asked.isEmpty() ? std::string("nothing") : asked.join(QStringLiteral(", ")).toStdString())
                  << " and left " << afterNext.join(QStringLiteral(", ")).toStdString() << std::endl;
        EXPECT_TRUE(stored);
        EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(afterNext.join(QStringLiteral(", ")).toStdString(), "Alpha, Name 2");
        EXPECT_EQ(names(list).join(QStringLiteral(", ")).toStdString(), afterNext.join(QStringLiteral(", ")).toStdString());
        db.release(&editor);
    };
    run([](const QString& n) { return vhl(n); }, vehicles, "vehicles");
    run([](const QString& n) { return ftr(n); }, fighters, "fighters");
}

// A delete the disk did not confirm took the unit out of the file: it is
// out of the list as well, and the next store finds the file as this
// program left it (nothing read again, nothing asked).
TEST_F(SharedDatabaseTest, AnUnconfirmedDeleteLeavesTheListAsTheFile)
{
    test::ScopedLog log;
    const auto run = [&](auto make, auto& list, const char* kind) {
        SCOPED_TRACE(kind);
        const QString path = dir.file(QStringLiteral("%1.krd").arg(QLatin1String(kind)));
        ASSERT_TRUE(db.create(path));
        for (const char* n : {"Alpha", "Bravo", "Charlie"}) {
            auto u = make(QString::fromLatin1(n));
            ASSERT_TRUE(db.store(u));
        }
        using U = std::decay_t<decltype(list[0])>;
        fake.shown.clear();
        {
            test::ScopedUnconfirmedSaves faults;
            fake.answers = {Answer::Yes};
            EXPECT_FALSE(db.template remove<U>(1));
        }
        EXPECT_EQ(titlesOf(fake).value(1), QStringLiteral("Saved, not confirmed"))
            << titlesOf(fake).join(QStringLiteral(", ")).toStdString();
        const QStringList inFile = namesInFile(path);
        std::cout << "[ figure   ] " << kind << ": after an unconfirmed delete of Bravo the file holds "
                  << inFile.join(QStringLiteral(", ")).toStdString() << ", the list "
                  << names(list).join(QStringLiteral(", ")).toStdString() << std::endl;
        EXPECT_EQ(inFile.join(QStringLiteral(", ")).toStdString(), "Alpha, Charlie");
        EXPECT_EQ(names(list).join(QStringLiteral(", ")).toStdString(), inFile.join(QStringLiteral(", ")).toStdString());
        const qsizetype logged = log.text().size();
        fake.shown.clear();
        auto next = make(QStringLiteral("Delta"));
        EXPECT_TRUE(db.store(next));
        EXPECT_TRUE(fake.shown.empty()) << titlesOf(fake).join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(log.text().mid(logged).contains(QStringLiteral("was changed by another program")))
            << "its own delete was read as another program's";
        EXPECT_EQ(namesInFile(path).join(QStringLiteral(", ")).toStdString(), "Alpha, Charlie, Delta");
    };
    run([](const QString& n) { return vhl(n); }, vehicles, "vehicles");
    run([](const QString& n) { return ftr(n); }, fighters, "fighters");
}

// The first save of a new database replaces the empty file the lock made
// in its place: where the disk did not confirm it, that file is no previous
// version. The message names none, and nothing is kept beside the database,
// whether the file system exchanges two files, gives the replaced one a
// second name first, or has neither (then the save is taken back, as for
// any new file). A database that was there keeps its previous version.
TEST_F(SharedDatabaseTest, ANewDatabasesUnconfirmedFirstSaveNamesNoPreviousVersion)
{
    struct Case {
        const char* what;
        bool exists;
        bool exchange; // the file system exchanges two files
        bool links;    // it gives a file a second name
        const char* title;
        QStringList left; // in the folder afterwards
        QStringList inFile;
        bool namesPrevious;
    } cases[] = {
        {"new, exchanged", false, true, true, "Saved, not confirmed", {"db.krd"}, {"New"}, false},
        {"new, a second name first", false, false, true, "Saved, not confirmed", {"db.krd"}, {"New"}, false},
        {"new, neither", false, false, false, "Not saved", {}, {}, false},
        {"there, exchanged", true, true, true, "Saved, not confirmed", {"db.krd", "db.krd.korvath-previous"},
         {"Alpha", "New"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const QString path = QDir(scratch.path()).filePath(QStringLiteral("db.krd"));
        ASSERT_TRUE(db.create(path));
        if (c.exists) {
            FakeVehicle first = vhl(QStringLiteral("Alpha"));
            ASSERT_TRUE(db.store(first));
        }
        fake.shown.clear();
        FakeVehicle u = vhl(QStringLiteral("New"));
        {
            test::ScopedUnconfirmedSaves faults(c.exchange, c.links);
            db.store(u);
        }
        ASSERT_EQ(fake.shown.size(), 1u) << titlesOf(fake).join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(fake.shown[0].title, QString::fromLatin1(c.title)) << fake.shown[0].text.toStdString();
        EXPECT_EQ(fake.shown[0].text.contains(QStringLiteral("previous version")), c.namesPrevious)
            << fake.shown[0].text.toStdString();
        EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name),
                  c.left);
        if (!c.inFile.isEmpty()) {
            EXPECT_EQ(namesInFile(path), c.inFile);
        }
    }
}

// Where every move of the previous version is refused and the file system
// takes no user attributes (ramfs), the previous version keeps the
// writer's temporary name, and the message asks the user to move it before
// quitting: the program's own later saves, each under the database's lock
// as the program takes it (a lock on that very file while the save runs),
// leave it where it is, byte for byte.
TEST_F(SharedDatabaseTest, AVersionKeptUnderATemporaryNameOutlivesTheProgramsNextSaves)
{
    const QString path = makeDatabase(QStringLiteral("db.krd"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(db.open(path));
    const QByteArray before = readFile(path);
    fake.shown.clear();
    {
        test::ScopedUnconfirmedSaves faults(true, true, true);
        FakeVehicle u = vhl(QStringLiteral("Bravo"));
        db.store(u);
    }
    ASSERT_EQ(fake.shown.size(), 1u) << titlesOf(fake).join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("Saved, not confirmed"));
    const QString text = fake.shown[0].text;
    const QString says = QStringLiteral(" The previous version is kept as '");
    const qsizetype at = text.indexOf(says);
    ASSERT_GE(at, 0) << text.toStdString();
    const QString kept = text.mid(at + says.size()).section(QLatin1Char('\''), 0, 0);
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith(QStringLiteral(".db.krd.korvath-tmp."))) << kept.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("move it elsewhere before you quit the program"))) << text.toStdString();
    EXPECT_EQ(readFile(kept), before);
    const char* const later[] = {"Charlie", "Delta", "Echo"};
    QStringList inFile{QStringLiteral("Alpha"), QStringLiteral("Bravo")};
    for (const char* name : later) {
        SCOPED_TRACE(name);
        fake.shown.clear();
        FakeVehicle u = vhl(QString::fromLatin1(name));
        EXPECT_TRUE(db.store(u));
        EXPECT_TRUE(fake.shown.empty()) << titlesOf(fake).join(QStringLiteral(", ")).toStdString();
        inFile << QString::fromLatin1(name);
        EXPECT_EQ(namesInFile(path), inFile);
        std::cout << "[ figure   ] after the save of " << name << ": the folder holds "
                  << entries().join(QStringLiteral(", ")).toStdString() << "; the kept version "
                  << (readFile(kept) == before ? "is there" : "is gone") << std::endl;
        EXPECT_EQ(readFile(kept), before) << "the kept version is gone";
        EXPECT_EQ(entries().size(), 2);
    }
    // The user puts it back in the database's place: the program's hold on
    // it is no other program's lock, and the next save goes on (after it
    // read the file the user put back).
    DatabaseLock::setWaitLimit(200);
    ASSERT_EQ(::rename(QFile::encodeName(kept).constData(), QFile::encodeName(path).constData()), 0);
    fake.shown.clear();
    FakeVehicle u = vhl(QStringLiteral("Foxtrot"));
    EXPECT_TRUE(db.store(u));
    EXPECT_EQ(titlesOf(fake).join(QStringLiteral(", ")).toStdString(), "")
        << (fake.shown.empty() ? std::string() : fake.shown[0].text.toStdString());
    EXPECT_EQ(namesInFile(path), QStringList({QStringLiteral("Alpha"), QStringLiteral("Foxtrot")}));
}

// On a file system whose flock is a record lock of the whole file (a
// network file system that makes it so), the hold on a previous version
// kept under a temporary name meets the database's lock: another program
// that would save the version the user moved back over the database is told
// that, not that the database is being saved. (Made so here: a flock is
// refused while another open file holds a record lock on the file.)
TEST_F(SharedDatabaseTest, AVersionHeldWhereTheHoldMeetsTheDatabasesLockIsToldAsThat)
{
    const QString path = makeDatabase(QStringLiteral("db.krd"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(db.open(path));
    fake.shown.clear();
    {
        test::ScopedUnconfirmedSaves faults(true, true, true);
        FakeVehicle u = vhl(QStringLiteral("Bravo"));
        db.store(u);
    }
    ASSERT_EQ(fake.shown.size(), 1u) << titlesOf(fake).join(QStringLiteral(", ")).toStdString();
    const QString text = fake.shown[0].text;
    const QString says = QStringLiteral(" The previous version is kept as '");
    const qsizetype at = text.indexOf(says);
    ASSERT_GE(at, 0) << text.toStdString();
    const QString kept = text.mid(at + says.size()).section(QLatin1Char('\''), 0, 0);
    ASSERT_TRUE(text.contains(QStringLiteral("move it elsewhere before you quit the program"))) << text.toStdString();
    ASSERT_EQ(::rename(QFile::encodeName(kept).constData(), QFile::encodeName(path).constData()), 0);

    FileWriteOps ops;
    ops.lock = [](int fd, int operation) {
        if (!(operation & LOCK_UN)) {
            struct flock whole {};
            whole.l_type = (operation & LOCK_EX) ? F_WRLCK : F_RDLCK;
            whole.l_whence = SEEK_SET;
            if (::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK) {
                errno = EWOULDBLOCK;
                return -1;
            }
        }
        return ::flock(fd, operation);
    };
    setFileWriteOps(ops);
    DatabaseLock::setWaitLimit(200);
    const test::ChildFindings found = test::unpackMessages(test::runInChild(std::nullopt, [&] {
        PromptScope quiet;
        DatabaseLock lock;
        const bool taken = lock.acquire(path);
        if (!taken)
            lock.reportNotTaken(path);
        return test::packMessages(quiet.fake, {taken ? QStringLiteral("taken") : QString()});
    }));
    setFileWriteOps({});
    std::cout << "[ figure   ] another program's save of the held version moved back over the database: "
              << test::lines(found.shown + found.more) << std::endl;
    ASSERT_EQ(found.shown.size(), 1) << test::lines(found.shown + found.more);
    EXPECT_EQ(found.shown[0].toStdString(),
              "Database in use: The database '" + QDir::toNativeSeparators(path).toStdString()
                  + "' is a previous version that a program still running (this one, or another) keeps from "
                    "removal, as the disk did not confirm a save; on this file system that keeps every save of it "
                    "out. Nothing was changed; quit that program (or, where this one kept it, save it under another "
                    "name), then try again.");
}

// A case's own folder (see FolderCases) with the folder "shut" in it, which
// the case shuts, and the folder a database goes in: "shut" itself, or
// (further) "shut/designs". The folder empty where they could not be made.
struct ShutCase {
    QString own;
    QString refusing;
    QString folder;
};
ShutCase makeShutCase(test::FolderCases& folders, bool further)
{
    ShutCase made;
    made.own = folders.nextCase();
    if (made.own.isEmpty())
        return made;
    made.refusing = QDir(made.own).filePath(QStringLiteral("shut"));
    const QString folder = further ? QDir(made.refusing).filePath(QStringLiteral("designs")) : made.refusing;
    if (QDir().mkpath(folder))
        made.folder = folder;
    return made;
}

// A database behind a folder the user may not look into (no search
// permission: read but not search, another user's folder, a team folder of
// a group the user is not in, such a folder further up the way) is there
// all the same, and the open (and the upgrade, given its name) tells it as
// the refusal it is, naming the first folder that refuses, never as a file
// that is missing (nothing said) or as a problem of the program. As root the cases run as another
// user (root may look into any folder); as an ordinary user, in folders of
// the user's own, where the team folders cannot be made.
TEST_F(UnitDatabaseTest, ADatabaseInAFolderTheUserMayNotLookIntoIsToldAsThatRefusal)
{
    test::FolderCases folders(QStringLiteral("korvath-hidden"));
    ASSERT_TRUE(folders.valid());
    const bool root = test::FolderCases::root();
    constexpr gid_t kOtherGroup = 64989; // a group the user is not in
    struct Case {
        const char* what;
        mode_t asRoot;           // the folder's mode, another user's, run as root
        gid_t group;             // its group, run as root
        mode_t asUser;           // the folder's mode, the user's own, run as the user; 0777: not made so
        bool further = false;    // the refusing folder holds the database's folder (0755)
        bool listed = false;     // the user may list it: the name is told as it is spelt there
        bool linked = false;     // opened through a symbolic link in a folder of the user's (../shut/...)
    } cases[] = {
        {"a folder the user may read but not search (0744)", 0744, test::kTestUserA, 0644, false, true},
        {"another user's folder (0700)", 0700, test::kTestUserA, 0000},
        {"a team folder (0750) of a group the user is not in", 0750, kOtherGroup, 0777},
        {"a team folder (2770) of a group the user is not in", 02770, kOtherGroup, 0777},
        {"another user's folder (0700) further up the way", 0700, test::kTestUserA, 0000, true},
        {"a link to a database in another user's folder (0700)", 0700, test::kTestUserA, 0000, false, false, true},
        {"a link to a database in a folder the user may read but not search (0744)", 0744, test::kTestUserA, 0644,
         false, false, true},
        {"a link to a database further up behind another user's folder (0700)", 0700, test::kTestUserA, 0000, true,
         false, true},
    };
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!root && c.asUser == 0777)
            continue; // a team folder needs a group the user is in, and another the user is not: root's case
        const ShutCase made = makeShutCase(folders, c.further);
        ASSERT_FALSE(made.folder.isEmpty());
        const QString& own = made.own;
        const QString& refusing = made.refusing;
        const QString& folder = made.folder;
        const QString path = QDir(folder).filePath(QStringLiteral("units.krd"));
        const QByteArray bytes = dbBytes(2, bound(0) + record(QStringLiteral("Alpha"), 0) + bound(-1));
        ASSERT_TRUE(writeFile(path, bytes));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        const QByteArray shut = QFile::encodeName(refusing);
        if (root) {
            ASSERT_EQ(::chown(shut.constData(), test::kTestUserA, c.group), 0);
            ASSERT_EQ(::chmod(shut.constData(), c.asRoot), 0);
        } else {
            ASSERT_EQ(::chmod(shut.constData(), c.asUser), 0);
        }
        // Opened by its name as given, and by the name in another letter
        // case (as a setting or a dialog may spell it); or through a link
        // (which the message follows to the file it names).
        const QString links = QDir(own).filePath(QStringLiteral("alinks"));
        const QString link = QDir(links).filePath(QStringLiteral("to-shut.krd"));
        if (c.linked) {
            ASSERT_TRUE(QDir().mkpath(links));
            ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("..") + path.mid(own.size())).constData(),
                                QFile::encodeName(link).constData()),
                      0);
        }
        const QStringList askedNames
            = c.linked ? QStringList{link} : QStringList{path, QDir(folder).filePath(QStringLiteral("UNITS.KRD"))};
        for (const QString& asked : askedNames) {
            const test::ChildFindings found
                = test::unpackMessages(test::runInChild(test::FolderCases::saver(), [&] {
                      PromptScope quiet;
                      UnitList<FakeVehicle> v;
                      UnitList<FakeFighter> f;
                      QString p;
                      Db program(v, f, p);
                      const bool opened = program.open(asked);
                      // Upgrade Existing v3 Database, given the same name.
                      const bool upgraded = program.upgrade(asked, {});
                      return test::packMessages(quiet.fake, {opened ? QStringLiteral("opened") : QStringLiteral("not opened"),
                                                             p, upgraded ? QStringLiteral("upgraded") : QString()});
                  }));
            std::cout << "[ figure   ] " << c.what << ", '" << QFileInfo(asked).fileName().toStdString()
                      << "': " << test::lines(found.shown + found.more) << std::endl;
            const QString why
                = QStringLiteral("you may not open the folder '") + QDir::toNativeSeparators(refusing) + QLatin1Char('\'');
            const QString told = c.listed || c.linked ? path : asked;
            const QStringList expected{
                QStringLiteral("Not opened: ") + zRefusalText(told, QStringLiteral("opened"), why, NotDone::Opened, {}),
                QStringLiteral("Not opened: ") + zRefusalText(told, QStringLiteral("opened"), why, NotDone::Upgraded, {})};
            EXPECT_EQ(test::lines(found.shown), test::lines(expected));
            EXPECT_EQ(found.more.value(0).toStdString(), "not opened");
            EXPECT_TRUE(found.more.value(1).isEmpty()) << "a database is open: " << found.more.value(1).toStdString();
            EXPECT_TRUE(found.more.value(2).isEmpty()) << "upgraded";
        }
        ASSERT_EQ(::chmod(shut.constData(), 0755), 0);
        EXPECT_EQ(readFile(path), bytes);
        ++ran;
    }
    EXPECT_GT(ran, 0);
}

// A new database (New Database, or the target of Open V2 Database) behind a
// folder the user may not look into is refused as that, naming the first
// folder that refuses, as the open tells it: whether that folder holds the
// new file's folder or the file itself, never as a folder that does not
// exist or one the user may not write. Nothing is made. As root the cases
// run as another user; as an ordinary user, in folders of the user's own.
TEST_F(UnitDatabaseTest, ANewDatabaseBehindAFolderTheUserMayNotLookIntoIsToldAsThatRefusal)
{
    test::FolderCases folders(QStringLiteral("korvath-hidden-new"));
    ASSERT_TRUE(folders.valid());
    const bool root = test::FolderCases::root();
    const struct {
        const char* what;
        mode_t asRoot; // the folder's mode, another user's, run as root
        mode_t asUser; // the folder's mode, the user's own, run as the user
        bool further;  // the refusing folder holds the new file's folder
    } cases[] = {
        {"the file's folder, another user's (0700)", 0700, 0000, false},
        {"the file's folder, one the user may read but not search (0744)", 0744, 0644, false},
        {"a folder further up the way, another user's (0700)", 0700, 0000, true},
        {"a folder further up the way, one the user may read but not search (0744)", 0744, 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShutCase made = makeShutCase(folders, c.further);
        ASSERT_FALSE(made.folder.isEmpty());
        const QString& refusing = made.refusing;
        const QString path = QDir(made.folder).filePath(QStringLiteral("new.krd"));
        const QByteArray shut = QFile::encodeName(refusing);
        if (root) {
            ASSERT_EQ(::chown(shut.constData(), test::kTestUserA, test::kTestUserA), 0);
        }
        ASSERT_EQ(::chmod(shut.constData(), root ? c.asRoot : c.asUser), 0);
        const test::ChildFindings found = test::unpackMessages(test::runInChild(test::FolderCases::saver(), [&] {
            PromptScope quiet;
            UnitList<FakeVehicle> v;
            UnitList<FakeFighter> f;
            QString p;
            Db program(v, f, p);
            const bool created = program.create(path);
            // Open V2 Database's target, asked before anything is read.
            const bool target = zDatabaseCanBeSavedAt(path, QStringLiteral("zImportV2"), NotDone::Imported);
            return test::packMessages(quiet.fake, {created ? QStringLiteral("created") : QString(),
                                                   target ? QStringLiteral("may be saved") : QString()});
        }));
        ASSERT_EQ(::chmod(shut.constData(), 0755), 0);
        std::cout << "[ figure   ] " << c.what << ": " << test::lines(found.shown + found.more) << std::endl;
        const QString why
            = QStringLiteral("you may not open the folder '") + QDir::toNativeSeparators(refusing) + QLatin1Char('\'');
        ASSERT_EQ(found.shown.size(), 2) << test::lines(found.shown + found.more);
        for (int k = 0; k < 2; ++k) {
            const QString text = found.shown[k].section(QStringLiteral(": "), 1);
            EXPECT_EQ(text.toStdString(), zRefusalText(path, QStringLiteral("saved"), why,
                                                       k == 0 ? NotDone::Saved : NotDone::Imported, {})
                                              .toStdString());
        }
        EXPECT_TRUE(found.more.value(0).isEmpty()) << "created";
        EXPECT_TRUE(found.more.value(1).isEmpty()) << "taken as a place a database may be saved";
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVATH_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KORVATH_SHADOW_MEMORY 1
#endif
#endif

// The address space this process has taken, in bytes (VmSize), or -1.
qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Where an address-space limit leaves too little memory for a large
// database (too little to map it, or to copy its records once mapped), the
// open tells that, naming the file and that it is as it was; the database a
// command has just written (an import's, through produceAndOpen) is said to
// be written whole. Each case runs in a child process under its limit
// (RLIMIT_AS), with a database of about 100 MiB (a sparse file) that the
// same child opens without the limit.
TEST_F(UnitDatabaseTest, ADatabaseTooLargeForTheMemoryLeftIsToldAsThatAndLeftAsItIs)
{
#ifdef KORVATH_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory takes more address space than any limit the case could set";
#else
    // 1,600 records of 64 KiB each: more than is read whole, so it is mapped.
    constexpr int kRecords = 1600;
    FakeVehicle big = vhl(QStringLiteral("Big"));
    big.Items.assign(32767, 0);
    const QByteArray one = record(QStringLiteral("Big"), 0, big.Items);
    const QString path = dir.file(QStringLiteral("big.krd"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray head = dbBytes(2, bound(kRecords - 1));
        ASSERT_EQ(f.write(head), head.size());
        // Each record's fixed part; its items are the file's holes (zeros).
        for (int k = 0; k < kRecords; ++k) {
            ASSERT_TRUE(f.seek(head.size() + qint64(k) * one.size()));
            ASSERT_EQ(f.write(one.left(58)), 58);
        }
        ASSERT_TRUE(f.seek(head.size() + qint64(kRecords) * one.size()));
        ASSERT_EQ(f.write(bound(-1)), 2);
    }
    const qint64 size = QFileInfo(path).size();
    ASSERT_GT(size, kReadWholeBytes);
    // The file's stamp (its inode, size, change and modification times):
    // any write to it would change it.
    const DatabaseFileStamp stamp = zDatabaseFileStamp(path);
    enum class Room { None, ToMapOnly, Enough };
    struct Case {
        const char* what;
        Room room;
        bool produced; // the database was just written by the command (produceAndOpen)
    } cases[] = {
        {"Open, no room to map it", Room::None, false},
        {"Open, room to map it, none for its records", Room::ToMapOnly, false},
        {"an import's new database, no room to map it", Room::None, true},
        {"an import's new database, room to map it, none for its records", Room::ToMapOnly, true},
        {"Open, no limit", Room::Enough, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ChildFindings found = test::unpackMessages(test::runInChild(std::nullopt, [&] {
            PromptScope quiet;
            UnitList<FakeVehicle> v;
            UnitList<FakeFighter> f;
            QString p;
            Db program(v, f, p);
            if (c.room != Room::Enough) {
                const qint64 inUse = addressSpaceInUse();
                const qint64 margin = qint64(24) << 20;
                const rlimit limit{rlim_t(inUse + margin + (c.room == Room::ToMapOnly ? size : 0)), RLIM_INFINITY};
                if (inUse < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
                    return QByteArray("!no limit");
            }
            // What escapes the open ends in the program's last report ("...
            // may now be unstable ..."); here the child says so.
            try {
                const bool opened = c.produced
                    ? program.produceAndOpen([&] { return path; }, QStringLiteral("import"))
                    : program.open(path);
                return test::packMessages(quiet.fake, {opened ? QStringLiteral("opened") : QStringLiteral("not opened"),
                                                       QString::number(v.count())});
            } catch (const std::bad_alloc&) {
                return test::packMessages(quiet.fake, {QStringLiteral("the open threw std::bad_alloc")});
            }
        }));
        std::cout << "[ figure   ] " << c.what << ": " << test::lines(found.shown + found.more) << std::endl;
        if (c.room == Room::Enough) {
            EXPECT_TRUE(found.shown.isEmpty()) << test::lines(found.shown);
            EXPECT_EQ(found.more, QStringList({QStringLiteral("opened"), QString::number(kRecords)}));
        } else {
            const QString expected = QStringLiteral("Not opened: ")
                + (c.produced ? zRefusalText(path, QStringLiteral("opened"),
                                             QStringLiteral("there is not enough memory to open it, though it was "
                                                            "written whole"),
                                             NotDone::Opened, QString())
                              : zRefusalText(path, QStringLiteral("opened"),
                                             QStringLiteral("there is not enough memory to open it"), NotDone::Opened,
                                             path));
            EXPECT_EQ(test::lines(found.shown), expected.toStdString());
            EXPECT_EQ(found.more.value(0).toStdString(), "not opened");
        }
    }
    EXPECT_TRUE(zDatabaseFileStamp(path) == stamp) << "the file was changed";
#endif
}

// Memory that runs out while a unit is first read, after the open: the user
// is told it as that, once for the shortage, with what to do; nothing of the
// half-read unit is kept, so its next use reads it again, a save writes its
// record as it was, and a store or a delete that must compare units goes no
// further (a stand-in matches nothing: a namesake would be missed).
TEST_F(UnitDatabaseTest, MemoryThatRunsOutWhileAUnitIsReadIsToldAndKeepsNothingHalfRead)
{
    using Kind = UnitKind<FakeVehicle>;
    const QString path = dir.file(QStringLiteral("short.krd"));
    const QByteArray file =
        dbBytes(2, bound(1) + record(QStringLiteral("Alpha"), 5, {1, 2, 3}) + record(QStringLiteral("Bravo"), 6, {4})
                       + bound(-1));
    const QString told = QStringLiteral("There is not enough memory to read the vehicle named Alpha from '")
        + QDir::toNativeSeparators(path)
        + QStringLiteral("'. It stays in the database as it is stored, as does every unit that could not be read: "
                         "nothing of them was changed. Close other programs, or windows of this one that you do "
                         "not need, and try again.");
    struct ShortReads {
        ~ShortReads()
        {
            Kind::readsShortOfMemory = 0;
            Kind::shortAfterName = false;
        }
    } reset;
    for (const bool afterName : {false, true}) {
        SCOPED_TRACE(afterName ? "out of memory once the unit has its name" : "out of memory before its name");
        ASSERT_TRUE(writeFile(path, file));
        ASSERT_TRUE(db.open(path));
        fake.shown.clear();
        Kind::shortAfterName = afterName;
        Kind::readsShortOfMemory = 1000;
        // Every read fails while memory is short; one message tells it.
        EXPECT_EQ(vehicles.keep(0), nullptr);
        EXPECT_EQ(vehicles.keep(1), nullptr);
        EXPECT_TRUE(vehicles[0].Name.isEmpty() && vehicles[0].Items.empty());
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].title, QStringLiteral("Not enough memory"));
        EXPECT_EQ(fake.shown[0].text, told);
        EXPECT_EQ(fake.shown[0].icon, UserPrompt::Icon::Warning);
        EXPECT_FALSE(vehicles.isBlank(0));
        // A namesake of Alpha is not added beside it, nor is Bravo deleted
        // unseen; a save writes both records as they were.
        FakeVehicle namesake = vhl(QStringLiteral("Alpha"), 0, 0, 9);
        EXPECT_FALSE(db.store(namesake));
        EXPECT_FALSE(db.remove<FakeVehicle>(1));
        EXPECT_TRUE(db.save());
        EXPECT_EQ(readFile(path), file);
        EXPECT_EQ(fake.shown.size(), 1u);
        // With memory back, the units are read whole.
        Kind::readsShortOfMemory = 0;
        ASSERT_NE(vehicles.keep(0), nullptr);
        EXPECT_EQ(vehicles[0].Name, QStringLiteral("Alpha"));
        EXPECT_EQ(vehicles[0].Value, 5);
        EXPECT_EQ(vehicles[0].Items, (std::vector<int16_t>{1, 2, 3}));
        EXPECT_EQ(vehicles[1].Items, (std::vector<int16_t>{4}));
        // The namesake is now met as one ("Overwrite?", answered Yes).
        fake.shown.clear();
        ASSERT_TRUE(db.store(namesake));
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].title, QStringLiteral("Overwrite?"));
        EXPECT_EQ(readFile(path),
                  dbBytes(2, bound(1) + record(QStringLiteral("Alpha"), 9) + record(QStringLiteral("Bravo"), 6, {4})
                                 + bound(-1)));
    }
}

// The same under a real shortage: a child opens a database of large units,
// then runs under an address-space limit (RLIMIT_AS) a little above what it
// uses, and reads every unit, as a list does when it is shown. Memory runs
// out inside a unit's read (its items half-way): the message is made all
// the same, once; a namesake of the first unit not read, stored while
// memory is still short, is not added beside it; and
// once the limit is lifted every unit reads whole and a save leaves the file
// byte-identical.
TEST_F(UnitDatabaseTest, UnitsReadUnderAnAddressSpaceLimitAreToldAndNeverKeptHalfRead)
{
#ifdef KORVATH_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory takes more address space than any limit the case could set";
#else
    constexpr int kUnits = 300;
    const std::vector<int16_t> items(32767, 7);
    QByteArray body = bound(kUnits - 1);
    for (int i = 0; i < kUnits; ++i)
        body += record(QStringLiteral("Unit %1").arg(i), int16_t(i), items);
    const QByteArray file = dbBytes(2, body + bound(-1));
    const QString path = dir.file(QStringLiteral("large.krd"));
    ASSERT_TRUE(writeFile(path, file));
    const test::ChildFindings found = test::unpackMessages(test::runInChild(std::nullopt, [&] {
        PromptScope quiet;
        UnitList<FakeVehicle> v;
        UnitList<FakeFighter> f;
        QString p;
        Db program(v, f, p);
        if (!program.open(path))
            return QByteArray("!not opened");
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = rlim_t(addressSpaceInUse() + (qint64(4) << 20));
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return QByteArray("!no limit");
        int read = 0;
        int firstUnread = -1;
        for (int i = 0; i < v.count(); ++i) {
            if (v.keep(i))
                ++read;
            else if (firstUnread < 0)
                firstUnread = i;
        }
        // What room is left is taken (in pieces smaller than a unit's
        // items), so that the unit not read cannot be read now either.
        FakeVehicle namesake = vhl(QStringLiteral("Unit %1").arg(firstUnread), 0, 0, -1);
        std::vector<std::unique_ptr<char[]>> filler;
        while (char* piece = new (std::nothrow) char[32 << 10])
            filler.emplace_back(piece);
        const bool stored = program.store(namesake);
        filler.clear();
        limit.rlim_cur = unlimited;
        ::setrlimit(RLIMIT_AS, &limit);
        int whole = 0;
        for (int i = 0; i < v.count(); ++i)
            whole += v[i].Name == QStringLiteral("Unit %1").arg(i) && v[i].Items == items ? 1 : 0;
        const bool saved = program.save();
        return test::packMessages(quiet.fake, {QString::number(read), QString::number(firstUnread),
                                               stored ? QStringLiteral("stored") : QStringLiteral("not stored"),
                                               QString::number(whole), saved ? QStringLiteral("saved") : QString()});
    }));
    ASSERT_EQ(found.more.size(), 5) << test::lines(found.more);
    std::cout << "[ figure   ] units read under the limit: " << found.more[0].toStdString() << " of " << kUnits
              << std::endl;
    EXPECT_GT(found.more[0].toInt(), 0);
    EXPECT_LT(found.more[0].toInt(), kUnits);
    EXPECT_EQ(test::lines(found.shown),
              (QStringLiteral("Not enough memory: There is not enough memory to read the vehicle named Unit ")
               + found.more[1] + QStringLiteral(" from '") + QDir::toNativeSeparators(path)
               + QStringLiteral("'. It stays in the database as it is stored, as does every unit that could not be "
                                "read: nothing of them was changed. Close other programs, or windows of this one "
                                "that you do not need, and try again."))
                  .toStdString());
    EXPECT_EQ(found.more[2], QStringLiteral("not stored"));
    EXPECT_EQ(found.more[3], QString::number(kUnits));
    EXPECT_EQ(found.more[4], QStringLiteral("saved"));
    EXPECT_TRUE(readFile(path) == file) << "the file was changed";
#endif
}

// The records the database keeps to tell the file system's own move of its
// file from another program's save are those its open or its last save read
// or wrote: New Database over a large file keeps none of that file's.
TEST_F(UnitDatabaseTest, NewDatabaseOverALargeFileKeepsNoRecordOfIt)
{
    const QString path = dir.file(QStringLiteral("large.krd"));
    QByteArray body = bound(1999);
    for (int i = 0; i < 2000; ++i)
        body += record(QStringLiteral("Unit %1").arg(i), 0, std::vector<int16_t>(1000, int16_t(i)));
    ASSERT_TRUE(writeFile(path, dbBytes(2, body + bound(-1))));
    const qint64 size = QFileInfo(path).size();
    ASSERT_GT(size, 4000000);
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(db.keptRecordBytes(), size);
    ASSERT_TRUE(db.create(path)); // "Overwrite?" Yes
    EXPECT_EQ(db.keptRecordBytes(), 0);
    // Its first save keeps what it wrote.
    FakeVehicle only = vhl(QStringLiteral("Only"));
    ASSERT_TRUE(db.store(only));
    EXPECT_EQ(db.keptRecordBytes(), readFile(path).size());
}

TEST_F(SharedDatabaseTest, AFileTheOtherProgramLeftUnreadableIsNotReplaced)
{
    const QString path = makeDatabase(QStringLiteral("broken.krd"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(db.open(path));
    const QByteArray cut = readFile(path).left(40);
    ASSERT_TRUE(writeFile(path, cut));
    FakeVehicle u = vhl(QStringLiteral("New"));
    EXPECT_FALSE(db.store(u));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_TRUE(fake.shown[0].text.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(readFile(path), cut);
    EXPECT_EQ(names(vehicles), QStringList{"Alpha"});
}

TEST_F(SharedDatabaseTest, TwoProcessesSavingAtOnceLoseNothing)
{
    twoProcessesStoreAtOnce(makeDatabase(QStringLiteral("race.krd"), {}));
}

// A folder the user may write in but not list (mode 0300) is locked as well:
// two programs saving at once still lose nothing. Root passes over the
// folder's permissions, so the case shows only for an ordinary user.
TEST_F(SharedDatabaseTest, AFolderThatCannotBeListedIsLockedAsWell)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "run as root, who may list any folder; the suite runs this as an ordinary user";
    const QString path = makeDatabase(QStringLiteral("hidden.krd"), {});
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::chmod(folder.constData(), 0300), 0);
    twoProcessesStoreAtOnce(path);
    ::chmod(folder.constData(), 0700);
    EXPECT_EQ(entries(), QStringList{"hidden.krd"});
}

// The lock is the database file itself: held, it keeps every other program
// out, also once its holder wrote the file anew (the holder then holds the
// file written, also where the disk did not confirm it), until it lets go.
// A database not there yet is held through an empty file in its place,
// removed when nothing was written. An old-style lock file or a folder at
// its name beside the database changes nothing and is left alone.
TEST_F(SharedDatabaseTest, TheLockHoldsTheFileItsHolderWroteUntilItLetsGo)
{
    DatabaseLock::setWaitLimit(50);
    struct Case {
        const char* name;
        bool exists;
        bool unconfirmed; // the write took the file's place; the disk did not confirm it
    } cases[] = {{"there.krd", true, false},
                 {"new.krd", false, false},
                 {"unconfirmed.krd", true, true},
                 {"new-unconfirmed.krd", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        if (c.exists)
            makeDatabase(QString::fromLatin1(c.name), {QStringLiteral("Alpha")});
        const QString old = QLatin1Char('.') + QString::fromLatin1(c.name) + QStringLiteral(".korvath-lock");
        ASSERT_TRUE(QDir(dir.path()).mkdir(old));
        const QStringList before = entries();
        DatabaseLock holder;
        DatabaseLock second;
        ASSERT_TRUE(holder.acquire(path));
        EXPECT_TRUE(holder.held());
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_FALSE(second.acquire(path));
        if (!c.exists) {
            // Nothing written: the empty file made in its place goes.
            holder.release();
            EXPECT_EQ(entries(), before);
            ASSERT_TRUE(holder.acquire(path));
        }
        const QByteArray written = dbBytes(2, bound(-1) + bound(-1));
        ErrorInfo error;
        if (c.unconfirmed) {
            test::ScopedUnconfirmedSaves faults;
            EXPECT_FALSE(holder.replaceFile(path, written, &error));
            ASSERT_TRUE(error.savedUnconfirmed) << error.description.toStdString();
            EXPECT_EQ(error.explanation.contains(QStringLiteral("previous version")), c.exists)
                << error.explanation.toStdString();
        } else {
            ASSERT_TRUE(holder.replaceFile(path, written, &error)) << error.description.toStdString();
        }
        EXPECT_FALSE(second.acquire(path)) << "the file written is not held";
        holder.release();
        EXPECT_TRUE(second.acquire(path));
        second.release();
        EXPECT_EQ(readFile(path), written);
        EXPECT_TRUE(QFileInfo(dir.file(old)).isDir());
        QStringList expected = before;
        if (!c.exists)
            expected << QString::fromLatin1(c.name);
        // The empty file made in place of a new database is no previous
        // version: nothing of it is kept.
        if (c.unconfirmed && c.exists)
            expected << QString::fromLatin1(c.name) + QStringLiteral(".korvath-previous");
        expected.sort();
        EXPECT_EQ(entries(), expected);
    }
}

// Two programs that both made the same new database store into it at once:
// the first save of each is locked as well, and nothing is left beside it.
TEST_F(SharedDatabaseTest, TwoProcessesSavingANewDatabaseAtOnceLoseNothing)
{
    const QString path = dir.file(QStringLiteral("new.krd"));
    twoProcessesStoreAtOnce(path, true);
    EXPECT_EQ(entries(), QStringList{"new.krd"});
}

// Where the file at the database's name cannot be opened for writing, its
// lock cannot be taken: the user is told, naming the file, nothing is
// written and nothing is logged as a save without a lock.
TEST_F(SharedDatabaseTest, ALockThatCannotBeTakenIsReportedAndNothingIsWritten)
{
    const test::ScopedLog log;
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
        const char* reason;
        bool unprivileged;
    } cases[] = {
        {"a folder", [](const QString& p) { QDir().mkpath(p); }, "Path/File access error (", false},
        {"a named pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
         "Path/File access error (", false},
        // An empty database file another user's first save left (killed
        // before it wrote): the user may not write it, which is told as a
        // refusal.
        {"another user's empty file",
         [](const QString& p) {
             writeFile(p, QByteArray());
             QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         },
         "the file is read-only for you", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unprivileged && ::geteuid() == 0)
            continue; // root may write any file; the suite runs this as an ordinary user
        const QString path = dir.file(QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(db.create(path));
        c.make(path);
        const QStringList before = entries();
        fake.shown.clear();
        FakeVehicle u = vhl(QStringLiteral("Unit"));
        EXPECT_FALSE(db.store(u));
        ASSERT_EQ(fake.shown.size(), 1u);
        if (c.unprivileged) {
            EXPECT_EQ(fake.shown[0].text, zRefusalText(path, QStringLiteral("saved"), QString::fromLatin1(c.reason),
                                                       NotDone::Saved, path));
        } else {
            EXPECT_TRUE(fake.shown[0].text.contains(QString::fromLatin1(c.reason) + QDir::toNativeSeparators(path)
                                                    + QLatin1Char(')')))
                << fake.shown[0].text.toStdString();
        }
        EXPECT_EQ(entries(), before);
        EXPECT_FALSE(readFile(gLogFile()).contains("without one"));
    }
}

// A file system without locks and without unnamed temporary files (a
// network file system whose lock service is down): every save goes on
// without the lock, with one log line naming the file and the reason, and
// leaves nothing beside the database, whether it was there before or not.
TEST_F(SharedDatabaseTest, WithoutLocksTheSaveGoesOnWithOneLogLineAndLeavesNothing)
{
    QTemporaryDir logs;
    gLogFile() = QDir(logs.path()).filePath(QStringLiteral("Korvath.Log"));
    FileWriteOps ops;
    ops.lock = [](int, int) {
        errno = ENOLCK;
        return -1;
    };
    ops.openUnnamed = [](const char*, int, mode_t) {
        errno = EOPNOTSUPP;
        return -1;
    };
    setFileWriteOps(ops);
    struct Reset {
        ~Reset()
        {
            setFileWriteOps({});
            gLogFile().clear();
        }
    } reset;
    makeDatabase(QStringLiteral("there.krd"), {QStringLiteral("Alpha")});
    ASSERT_TRUE(writeFile(gLogFile(), QByteArray()));
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {{"there.krd", true}, {"new.krd", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.exists ? db.open(path) : db.create(path));
        for (const char* n : {"One", "Two"}) {
            FakeVehicle u = vhl(QString::fromLatin1(n));
            EXPECT_TRUE(db.store(u));
        }
        EXPECT_TRUE(fake.shown.empty()) << (fake.shown.empty() ? "" : fake.shown[0].text.toStdString());
        EXPECT_EQ(namesInFile(path), c.exists ? (QStringList{"Alpha", "One", "Two"}) : (QStringList{"One", "Two"}));
        const QString logged = QString::fromUtf8(readFile(gLogFile()));
        const QString line = QStringLiteral("zSaveDatabase: no lock could be taken for '")
            + QDir::toNativeSeparators(path) + QStringLiteral("' (") + QString::fromLocal8Bit(std::strerror(ENOLCK))
            + QStringLiteral("); it is written without one.");
        EXPECT_EQ(logged.count(line), 2) << logged.toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{"new.krd", "there.krd"}));
}

// After a message let go of the lock in the middle of a store, the lock is
// taken again before writing, and the file must still be the one the lists
// were brought up to: a unit another program stored while the message was
// open is never written over. Here the message is the report of a damaged
// record met while looking for namesakes.
TEST_F(SharedDatabaseTest, AfterAMessageLetTheLockGoTheFileIsCheckedBeforeItIsWritten)
{
    const QString path = dir.file(QStringLiteral("relock.krd"));
    const QByteArray bad = record(QStringLiteral("Unreadable"), UnitKind<FakeVehicle>::kUnreadable);
    ASSERT_TRUE(writeFile(path, dbBytes(2, bound(1) + bad + record(QStringLiteral("Alpha"), 1) + bound(-1))));
    ASSERT_TRUE(db.open(path));
    QuestionHook hook;
    bool otherSaved = false;
    hook.whileAsking = [&] {
        if (hook.titles.size() != 1)
            return;
        PromptScope quiet;
        FakeVehicle theirs = vhl(QStringLiteral("From B"));
        otherSaved = other.open(path) && other.store(theirs);
    };
    {
        ScopedPrompt scope(&hook);
        FakeVehicle mine = vhl(QStringLiteral("Mine"));
        EXPECT_FALSE(db.store(mine));
    }
    EXPECT_TRUE(otherSaved);
    EXPECT_EQ(hook.titles, (std::vector<QString>{QStringLiteral("Error"), QStringLiteral("Database in use")}));
    EXPECT_EQ(namesInFile(path), (QStringList{"Unreadable", "Alpha", "From B"}));

    // Tried again, the store reads the file again first and keeps both.
    FakeVehicle mine = vhl(QStringLiteral("Mine"));
    EXPECT_TRUE(db.store(mine));
    EXPECT_EQ(namesInFile(path), (QStringList{"Unreadable", "Alpha", "From B", "Mine"}));
}

// Every message shown while a save holds the lock lets go of it first, on
// every road that shows one: another program can take the lock while the
// message is open.
TEST_F(SharedDatabaseTest, EveryMessageShownUnderTheLockLetsItGo)
{
    struct Case {
        const char* what;
        QByteArray file;
        std::function<void(const QString& path)> afterOpening;
        int16_t value;
        const char* expected;
        bool stored; // the store goes on after the message
    } cases[] = {
        {"a damaged file met on re-read", {},
         [](const QString& p) { writeFile(p, readFile(p).left(40)); }, 0, "Function: zSaveDatabase", false},
        {"a damaged record met while looking for namesakes",
         dbBytes(2, bound(0) + record(QStringLiteral("Unreadable"), UnitKind<FakeVehicle>::kUnreadable) + bound(-1)),
         {}, 0, "Function: zOpenDatabase", true},
        {"a unit that cannot be written", {}, {}, UnitKind<FakeVehicle>::kUnwritable,
         "There was an error while writing", false},
        {"a unit that overflows", {}, {}, UnitKind<FakeVehicle>::kOverflows, "Error Number: 6\r\n", false},
    };
    DatabaseLock::setWaitLimit(100);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(QStringLiteral("messages-%1.krd").arg(++index));
        const QByteArray alpha = dbBytes(2, bound(0) + record(QStringLiteral("Alpha"), 1) + bound(-1));
        ASSERT_TRUE(writeFile(path, c.file.isEmpty() ? alpha : c.file));
        ASSERT_TRUE(db.open(path));
        if (c.afterOpening)
            c.afterOpening(path);
        std::vector<QString> texts;
        std::vector<bool> lockFree; // at each message
        struct Probe final : public UserPrompt {
            std::function<void(const QString&)> seen;
            Answer message(Icon, const QString&, const QString& text, Buttons) override
            {
                seen(text);
                return Answer::Ok;
            }
        } probe;
        probe.seen = [&](const QString& text) {
            texts.push_back(text);
            DatabaseLock second;
            lockFree.push_back(second.acquire(path));
        };
        {
            ScopedPrompt scope(&probe);
            FakeVehicle u = vhl(QStringLiteral("New"), 0, 0, c.value);
            EXPECT_EQ(db.store(u), c.stored);
        }
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts[0].contains(QString::fromLatin1(c.expected))) << texts[0].toStdString();
        EXPECT_EQ(lockFree, std::vector<bool>(texts.size(), true));
    }
}

// Two users of one group share a folder (setgid, mode 2770) and a database
// (0660); each runs with a umask (077) that leaves the group nothing of the
// files it makes, and both store units into the database at once. Every
// unit reported saved is in the file; also where a third user's program,
// killed while it held the lock, left an old-style lock file (0600) or a
// folder at that name beside the database. Running programs as other users
// needs root; the suite runs this test as root.
TEST_F(SharedDatabaseTest, TwoUsersOfOneGroupSavingAtOnceLoseNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run programs as other users; the suite runs it as root";
    constexpr gid_t kGroup = 64990;
    constexpr uid_t kUsers[] = {64991, 64992};
    constexpr uid_t kThird = 64993;
    constexpr int kEach = 25;
    enum class Leftover { None, LockFile, Folder };
    struct Case {
        const char* what;
        Leftover leftover;
    } cases[] = {{"umask 077", Leftover::None},
                 {"a third user's stale lock file", Leftover::LockFile},
                 {"a third user's folder at the lock file's name", Leftover::Folder}};
    // Other users must reach the shared folder: a folder of its own in the
    // temporary folder, searchable by all.
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-users-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QDir(base.path()).filePath(QStringLiteral("shared-%1").arg(++index));
        const QByteArray nativeFolder = QFile::encodeName(folder);
        ASSERT_EQ(::mkdir(nativeFolder.constData(), 0700), 0);
        ASSERT_EQ(::chown(nativeFolder.constData(), kUsers[0], kGroup), 0);
        ASSERT_EQ(::chmod(nativeFolder.constData(), 02770), 0);
        const QString path = QDir(folder).filePath(QStringLiteral("designs.krd"));
        const QByteArray nativePath = QFile::encodeName(path);
        ASSERT_TRUE(writeFile(path, dbBytes(2, bound(-1) + bound(-1))));
        ASSERT_EQ(::chown(nativePath.constData(), kUsers[0], kGroup), 0);
        ASSERT_EQ(::chmod(nativePath.constData(), 0660), 0);
        const QByteArray leftover =
            QFile::encodeName(QDir(folder).filePath(QStringLiteral(".designs.krd.korvath-lock")));
        if (c.leftover == Leftover::LockFile) {
            ASSERT_TRUE(writeFile(QFile::decodeName(leftover), QByteArray()));
            ASSERT_EQ(::chmod(leftover.constData(), 0600), 0);
        } else if (c.leftover == Leftover::Folder) {
            ASSERT_EQ(::mkdir(leftover.constData(), 0700), 0);
        }
        if (c.leftover != Leftover::None) {
            ASSERT_EQ(::chown(leftover.constData(), kThird, kThird), 0);
        }

        // Each user's program stores its units as soon as both have started,
        // and tells through a pipe which ones it reported saved.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        struct User {
            pid_t pid = -1;
            int results = -1;
        } users[2];
        for (int u = 0; u < 2; ++u) {
            int results[2];
            ASSERT_EQ(::pipe(results), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                ::close(results[0]);
                const gid_t groups[] = {kGroup};
                if (::setgroups(1, groups) != 0 || ::setgid(kUsers[u]) != 0 || ::setuid(kUsers[u]) != 0)
                    ::_exit(100);
                ::umask(077);
                char start;
                (void)::read(go[0], &start, 1);
                PromptScope quiet;
                UnitList<FakeVehicle> v;
                UnitList<FakeFighter> f;
                QString p;
                Db program(v, f, p);
                const bool opened = program.open(path);
                for (int i = 0; i < kEach; ++i) {
                    FakeVehicle unit = vhl(QStringLiteral("User %1 unit %2").arg(u).arg(i));
                    const char saved = opened && program.store(unit) ? '1' : '0';
                    (void)::write(results[1], &saved, 1);
                }
                ::_exit(0);
            }
            ::close(results[1]);
            users[u] = {child, results[0]};
        }
        ::close(go[0]);
        ::close(go[1]);
        QStringList reported;
        for (int u = 0; u < 2; ++u) {
            QByteArray saved;
            char b[64];
            for (ssize_t n; (n = ::read(users[u].results, b, sizeof b)) > 0;)
                saved.append(b, n);
            ::close(users[u].results);
            int status = 0;
            ASSERT_EQ(::waitpid(users[u].pid, &status, 0), users[u].pid);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
            for (int i = 0; i < saved.size(); ++i)
                if (saved[i] == '1')
                    reported << QStringLiteral("User %1 unit %2").arg(u).arg(i);
        }
        const QStringList stored = namesInFile(path);
        int kept = 0;
        for (const QString& name : reported)
            kept += stored.contains(name) ? 1 : 0;
        std::cout << "[ figure   ] " << c.what << ": " << kept << " of " << reported.size()
                  << " units reported saved are in the file" << std::endl;
        EXPECT_EQ(kept, reported.size());
        EXPECT_EQ(reported.size(), 2 * kEach);
        // The database keeps its group's rights; nothing else is left beside
        // it, and the third user's leftover is left alone.
        struct stat st {};
        ASSERT_EQ(::stat(nativePath.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(st.st_gid, kGroup);
        QStringList expected{QStringLiteral("designs.krd")};
        if (c.leftover != Leftover::None)
            expected.prepend(QStringLiteral(".designs.krd.korvath-lock"));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                         QDir::Name),
                  expected);
    }
}


// The group and its two members of the shared-folder tests.
constexpr gid_t kGroup = test::kTestGroup;
constexpr uid_t kA = test::kTestUserA;
constexpr uid_t kB = test::kTestUserB;

// A folder owner:group mode at path, made as root.
void makeFolderAs(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
    ASSERT_EQ(::chown(native.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(native.constData(), mode), 0);
}

// A file holding bytes at path, owner:group mode, made as root.
void placeFileAs(const QString& path, const QByteArray& bytes, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    ASSERT_TRUE(writeFile(path, bytes));
    ASSERT_EQ(::chown(native.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(native.constData(), mode), 0);
}

// One user's program, in a process of its own run as uid (primary group
// primary, member of groups, with umask mask): opens the database at path
// and stores a vehicle named name. What it reported (saved or not) and the
// messages it showed ("title: text", one a line).
struct UserSave {
    bool saved = false;
    QString shown;
};
UserSave storeAsUser(uid_t uid, gid_t primary, const std::vector<gid_t>& groups, mode_t mask, const QString& path,
                     const QString& name)
{
    const QByteArray got = test::runInChild(test::TestUser{uid, primary, groups}, [&] {
        ::umask(mask);
        PromptScope quiet;
        UnitList<FakeVehicle> v;
        UnitList<FakeFighter> f;
        QString p;
        Db program(v, f, p);
        FakeVehicle unit = vhl(name);
        QByteArray out = program.open(path) && program.store(unit) ? "1" : "0";
        for (const auto& m : quiet.fake.shown)
            out += (m.title + QStringLiteral(": ") + m.text + QLatin1Char('\n')).toUtf8();
        return out;
    });
    EXPECT_FALSE(got.startsWith('!')) << "the user's program did not run";
    UserSave r;
    r.saved = got.startsWith('1');
    r.shown = QString::fromUtf8(got.mid(1));
    return r;
}

// What a user's program showed, for the figures.
std::string seen(const UserSave& save)
{
    return save.shown.isEmpty() ? std::string("nothing") : save.shown.trimmed().toStdString();
}

// owner:group mode of the file at path, for the figures.
QString ownership(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("(none)");
    return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// Two members of a group share a folder of designs. Whatever the folder
// (with or without the setgid bit) and whatever the umasks, after either
// member's save the database still belongs to the group with its mode, so
// the other can open it and save into it; every unit reported saved is in
// the file. Needs root; the suite runs it as root.
TEST_F(SharedDatabaseTest, AMembersSaveKeepsTheDatabaseOpenToItsGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run programs as other users; the suite runs it as root";
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-users-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
    int index = 0;
    for (const mode_t folderMode : {mode_t(0770), mode_t(02770)}) {
        for (const mode_t fileMode : {mode_t(0660), mode_t(0640), mode_t(0664)}) {
            for (const mode_t mask : {mode_t(077), mode_t(027), mode_t(022)}) {
                const QString what = QStringLiteral("folder %1, database %2, umask %3")
                                         .arg(folderMode, 4, 8, QLatin1Char('0'))
                                         .arg(fileMode, 4, 8, QLatin1Char('0'))
                                         .arg(mask, 3, 8, QLatin1Char('0'));
                SCOPED_TRACE(what.toStdString());
                const QString folder = QDir(base.path()).filePath(QStringLiteral("shared-%1").arg(++index));
                ASSERT_NO_FATAL_FAILURE(makeFolderAs(folder, kA, kGroup, folderMode));
                const QString path = QDir(folder).filePath(QStringLiteral("designs.krd"));
                const QByteArray nativePath = QFile::encodeName(path);
                ASSERT_NO_FATAL_FAILURE(placeFileAs(path, dbBytes(2, bound(-1) + bound(-1)), kA, kGroup, fileMode));
                // A member who may write the database stores first (the
                // group's write bit, or the owner), then the other.
                const bool groupWrites = (fileMode & S_IWGRP) != 0;
                const uid_t first = groupWrites ? kB : kA;
                const uid_t second = groupWrites ? kA : kB;
                const UserSave one = storeAsUser(first, first, {kGroup}, mask, path, QStringLiteral("First unit"));
                const QString afterOne = ownership(path);
                struct stat st {};
                ASSERT_EQ(::stat(nativePath.constData(), &st), 0);
                EXPECT_EQ(st.st_gid, kGroup);
                EXPECT_EQ(st.st_mode & 07777, fileMode);
                const UserSave two = storeAsUser(second, second, {kGroup}, mask, path, QStringLiteral("Second unit"));
                ASSERT_EQ(::stat(nativePath.constData(), &st), 0);
                EXPECT_EQ(st.st_gid, kGroup);
                EXPECT_EQ(st.st_mode & 07777, fileMode);
                EXPECT_TRUE(one.saved) << one.shown.toStdString();
                EXPECT_EQ(one.shown, QString());
                // The second may write only where the group may.
                EXPECT_EQ(two.saved, groupWrites || second == kA) << two.shown.toStdString();
                const QStringList stored = namesInFile(path);
                const int reported = int(one.saved) + int(two.saved);
                const int kept = int(one.saved && stored.contains(QStringLiteral("First unit")))
                    + int(two.saved && stored.contains(QStringLiteral("Second unit")));
                EXPECT_EQ(kept, reported);
                std::cout << "[ figure   ] " << what.toStdString() << ": " << kept << " of " << reported
                          << " units reported saved are in the file; after uid " << first << ": "
                          << afterOne.toStdString() << ", after uid " << second << ": "
                          << ownership(path).toStdString() << "; uid " << second << " saw: "
                          << seen(two)
                          << std::endl;
            }
        }
    }
}

// A saver who may write the database but is not a member of its group
// cannot give the new file to that group: it passes to the saver's group,
// and its access list names the old group with the rights it had, so the
// save goes on and the group's members keep what they had, where the
// saver's group gets everyone else's rights, as every group of the file
// gives at least that much. Where everyone else may do more than the group,
// a member of both groups would gain, and one of the saver's group alone
// lose, whatever the saver's group got: the save is refused with a message
// that names the file and the groups, and the file stays as it was. Needs
// root and a file system with access lists; the suite runs it as root.
TEST_F(SharedDatabaseTest, ASaveThatWouldShutTheGroupOutIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run programs as other users; the suite runs it as root";
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
        bool saves;
    } cases[] = {
        {"the saver owns the file, the group may write", kB, 0660, true},
        {"the saver owns the file, the group may read", kB, 0640, true},
        {"the group may read, everyone may write", kA, 0646, false},
        {"everyone may write", kA, 0666, true},
        {"the saver owns the file, everyone may do more than the group", kB, 0646, false},
        {"the saver owns the file, everyone may do what the group may", kB, 0666, true},
    };
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-users-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0777), 0);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QDir(base.path()).filePath(QStringLiteral("designs-%1.krd").arg(++index));
        const QByteArray nativePath = QFile::encodeName(path);
        const QByteArray before = dbBytes(2, bound(-1) + bound(-1));
        ASSERT_NO_FATAL_FAILURE(placeFileAs(path, before, c.owner, kGroup, c.mode));
        const UserSave b = storeAsUser(kB, kB, {kB}, 022, path, QStringLiteral("Outsider unit"));
        EXPECT_EQ(b.saved, c.saves) << b.shown.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(nativePath.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.saves) {
            EXPECT_EQ(b.shown, QString());
            EXPECT_TRUE(namesInFile(path).contains(QStringLiteral("Outsider unit")));
            // A member of the group stores into it as before.
            if (c.mode & S_IWGRP) {
                const UserSave a = storeAsUser(kA, kA, {kGroup}, 022, path, QStringLiteral("Member unit"));
                EXPECT_TRUE(a.saved) << a.shown.toStdString();
            }
        } else {
            EXPECT_EQ(readFile(path), before);
            EXPECT_EQ(st.st_gid, kGroup);
            EXPECT_TRUE(b.shown.startsWith(QStringLiteral("Not saved: 'designs-%1.krd' in '").arg(index)))
                << b.shown.toStdString();
            EXPECT_TRUE(b.shown.contains(QStringLiteral("', of which you are not a member: saved by you, it would ")));
            EXPECT_TRUE(b.shown.contains(QStringLiteral("Nothing was written; the file is as it was.")));
            EXPECT_EQ(b.shown.count(QLatin1Char('\n')), 1) << b.shown.toStdString();
        }
        std::cout << "[ figure   ] " << c.what << ": saved " << b.saved << ", " << ownership(path).toStdString()
                  << "; the saver saw: " << seen(b)
                  << std::endl;
    }
}

// A folder that does not let a member replace the database (sticky, the
// file another user's) or make files in it: the save says so, naming the
// file and the folder, nothing is "unstable", the file stays as it was and
// the store reports nothing saved; the database's owner still saves. Needs
// root; the suite runs it as root.
TEST_F(SharedDatabaseTest, AFolderThatDoesNotLetAMemberSaveSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run programs as other users; the suite runs it as root";
    struct Case {
        const char* what;
        uid_t folderOwner;
        gid_t folderGroup;
        mode_t folderMode;
        const char* says;
    } cases[] = {
        {"sticky group folder 3775", 0, kGroup, 03775,
         ": the folder lets only each file's owner replace it. Nothing was saved."},
        {"sticky folder 1777", 0, 0, 01777, ": the folder lets only each file's owner replace it. Nothing was saved."},
        {"sticky group folder 1770", 0, kGroup, 01770,
         ": the folder lets only each file's owner replace it. Nothing was saved."},
        {"folder the group may not write 2750", kA, kGroup, 02750,
         ": the folder does not let you make files in it. Nothing was saved."},
    };
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-users-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QDir(base.path()).filePath(QStringLiteral("shared-%1").arg(++index));
        ASSERT_NO_FATAL_FAILURE(makeFolderAs(folder, c.folderOwner, c.folderGroup, c.folderMode));
        const QString path = QDir(folder).filePath(QStringLiteral("designs.krd"));
        const QByteArray before = dbBytes(2, bound(-1) + bound(-1));
        ASSERT_NO_FATAL_FAILURE(placeFileAs(path, before, kA, kGroup, 0660));
        const UserSave b = storeAsUser(kB, kB, {kGroup}, 022, path, QStringLiteral("Member unit"));
        const QString afterB = ownership(path);
        EXPECT_FALSE(b.saved);
        EXPECT_EQ(readFile(path), before);
        const QString expected = QStringLiteral("Not saved: 'designs.krd' cannot ")
            + (QByteArray(c.says).contains("replace") ? QStringLiteral("be replaced in '")
                                                       : QStringLiteral("be saved in '"))
            + QDir::toNativeSeparators(folder) + QLatin1Char('\'') + QString::fromUtf8(c.says) + QLatin1Char('\n');
        EXPECT_EQ(b.shown, expected);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("designs.krd")});
        const UserSave a = storeAsUser(kA, kA, {kGroup}, 022, path, QStringLiteral("Owner unit"));
        EXPECT_TRUE(a.saved) << a.shown.toStdString();
        EXPECT_EQ(namesInFile(path), QStringList{QStringLiteral("Owner unit")});
        std::cout << "[ figure   ] " << c.what << ": member saved " << b.saved << " (" << afterB.toStdString()
                  << "), saw: " << seen(b) << "; owner saved " << a.saved << " ("
                  << ownership(path).toStdString() << ")" << std::endl;
    }
}

using test::FolderSays;
using test::folderMessage;
using test::treeBelow;

// Where a database is named decides whether it can ever be saved: New
// Database refuses a name no save could write, and a database whose folder
// is gone or shut since New Database is refused at its first save, each
// with the message that names the file and the folder that refused (named
// through a symbolic link to a folder, the folder the link leads to, also
// where that folder is missing); the open database stays, and no file is
// left behind (no lock's stand-in, no temporary file). The table runs every folder for the user who saves (as
// root, a user without root's rights; else the test's own user); rows with
// a second user's folder or file need root and run in the test labelled
// root.
void newDatabaseInEveryFolder(bool twoUsers)
{
    using test::FolderCases;
    const uid_t saverUid = FolderCases::saverUid();
    enum class After { Nothing, FolderRemoved, FolderShut };
    struct Case {
        const char* what;
        const char* folder; // where the database is named, below the case's own folder
        std::function<void(const QString& own)> arrange; // in the case's own folder, as the test's user
        bool needsTwoUsers;
        bool existing; // a database already at the name, which the user agrees to overwrite
        After after;   // done by the saver's program after New Database, before the first save
        FolderSays says;
        bool atNewDatabase; // refused at New Database (else at the first save)
        const char* real = nullptr; // where folder is a symbolic link: the folder it leads to
    };
    // A file "plain.txt", a folder "designs" (mode, owner, group) and a
    // sticky "designs" holding a database "Mine.KRD" of fileOwner's, in the
    // case's own folder.
    const auto plainFile = [](const QString& own) {
        ASSERT_TRUE(writeFile(QDir(own).filePath(QStringLiteral("plain.txt")), QByteArray("text")));
    };
    const auto makeFolder = [](const QString& folder, mode_t mode, uid_t owner, gid_t group) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(FolderCases::place(folder, owner, group, mode));
    };
    const auto folderOf = [makeFolder](mode_t mode, uid_t owner = uid_t(-1), gid_t group = gid_t(-1),
                                       const char* name = "designs") {
        return [=](const QString& own) { makeFolder(QDir(own).filePath(QString::fromUtf8(name)), mode, owner, group); };
    };
    const auto stickyWithFileOf = [makeFolder](uid_t fileOwner, mode_t mode = 01777, gid_t group = gid_t(-1)) {
        return [=](const QString& own) {
            const QString folder = QDir(own).filePath(QStringLiteral("designs"));
            makeFolder(folder, mode, FolderCases::root() ? 0 : uid_t(-1), group);
            const QString file = QDir(folder).filePath(QStringLiteral("Mine.KRD"));
            ASSERT_TRUE(writeFile(file, dbBytes(2, bound(-1) + bound(-1))));
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), fileOwner, gid_t(-1)), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        };
    };
    // A symbolic link name in the case's own folder to target (below it),
    // relative or absolute; and two arrangements, one after the other.
    const auto linkTo = [](const char* target, const char* name = "link", bool absolute = false) {
        return [=](const QString& own) {
            const QString to = absolute ? QDir(own).filePath(QString::fromUtf8(target)) : QString::fromUtf8(target);
            ASSERT_EQ(::symlink(QFile::encodeName(to).constData(),
                                QFile::encodeName(QDir(own).filePath(QString::fromUtf8(name))).constData()),
                      0);
        };
    };
    const auto both = [](std::function<void(const QString&)> first, std::function<void(const QString&)> second) {
        return [=](const QString& own) {
            ASSERT_NO_FATAL_FAILURE(first(own));
            second(own);
        };
    };
    const Case cases[] = {
        {"a folder not made yet", "designs", {}, false, false, After::Nothing, FolderSays::NotFound, true},
        {"two folders not made yet", "designs/old", {}, false, false, After::Nothing, FolderSays::NotFound, true},
        {"a file where the folder would be", "plain.txt", plainFile, false, false, After::Nothing,
         FolderSays::NotFound, true},
        {"a folder below a file", "plain.txt/designs", plainFile, false, false, After::Nothing, FolderSays::NotFound,
         true},
        {"the user's own folder, read-only (0555)", "designs", folderOf(0555), false, false, After::Nothing,
         FolderSays::CannotSave, true},
        {"the user's own folder", "designs", folderOf(0755), false, false, After::Nothing, FolderSays::Saved, false},
        {"a folder that exists, named through a missing one", "designs/../designs-here",
         folderOf(0755, uid_t(-1), gid_t(-1), "designs-here"), false, false, After::Nothing, FolderSays::Saved, false},
        {"a sticky folder (1777) where the file is the user's", "designs", stickyWithFileOf(saverUid), false, true,
         After::Nothing, FolderSays::Saved, false},
        {"the folder removed after New Database", "designs", folderOf(0755), false, false, After::FolderRemoved,
         FolderSays::NotFound, false},
        {"the folder made read-only after New Database", "designs", folderOf(0755), false, false, After::FolderShut,
         FolderSays::CannotSave, false},
        {"another user's folder (0755)", "designs", folderOf(0755, kA, kA), true, false, After::Nothing,
         FolderSays::CannotSave, true},
        {"a group's folder the group may not write (2750)", "designs", folderOf(02750, kA, kGroup), true, false,
         After::Nothing, FolderSays::CannotSave, true},
        {"a sticky folder (1777) where the file is another user's", "designs", stickyWithFileOf(kA), true, true,
         After::Nothing, FolderSays::CannotReplace, true},
        {"a sticky group folder (3775) where the file is another user's", "designs",
         stickyWithFileOf(kA, 03775, kGroup), true, true, After::Nothing, FolderSays::CannotReplace, true},
        {"a link to a folder not made yet", "link", linkTo("designs"), false, false, After::Nothing,
         FolderSays::NotFound, true, "designs"},
        {"a link to a link to a folder not made yet", "link2", both(linkTo("designs"), linkTo("link", "link2")), false,
         false, After::Nothing, FolderSays::NotFound, true, "designs"},
        {"an absolute link to the user's own folder, read-only (0555)", "link",
         both(folderOf(0555), linkTo("designs", "link", true)), false, false, After::Nothing, FolderSays::CannotSave,
         true, "designs"},
        {"a link to the user's own folder", "link", both(folderOf(0755), linkTo("designs")), false, false,
         After::Nothing, FolderSays::Saved, false, "designs"},
        {"a link to a folder removed after New Database", "link", both(folderOf(0755), linkTo("designs")), false,
         false, After::FolderRemoved, FolderSays::NotFound, false, "designs"},
        {"a link to a folder made read-only after New Database", "link", both(folderOf(0755), linkTo("designs")),
         false, false, After::FolderShut, FolderSays::CannotSave, false, "designs"},
        {"a link to another user's folder (0755)", "link", both(folderOf(0755, kA, kA), linkTo("designs")), true, false,
         After::Nothing, FolderSays::CannotSave, true, "designs"},
        {"a link to a sticky folder (1777) where the file is another user's", "link",
         both(stickyWithFileOf(kA), linkTo("designs")), true, true, After::Nothing, FolderSays::CannotReplace, true,
         "designs"},
    };
    FolderCases scratch(QStringLiteral("korvath-folders"));
    ASSERT_TRUE(scratch.valid());
    // The database open before New Database, which a refusal leaves open.
    const QString good = QDir(scratch.base()).filePath(QStringLiteral("good.krd"));
    ASSERT_TRUE(writeFile(good, dbBytes(2, bound(0) + record(QStringLiteral("Kept"), 0) + bound(-1))));
    ASSERT_EQ(::chmod(QFile::encodeName(good).constData(), 0644), 0);
    scratch.forEach(cases, twoUsers, [&](const Case& c, const QString& own) {
        // The folder named, and the one it is (the one that refuses).
        const QString named = QDir::cleanPath(QDir(own).filePath(QString::fromUtf8(c.folder)));
        const QString folder = c.real ? QDir(own).filePath(QString::fromUtf8(c.real)) : named;
        const QString path = QDir(own).filePath(QString::fromUtf8(c.folder) + QStringLiteral("/Mine.KRD"));
        const QString file = QDir::cleanPath(path); // as the system finds it
        if (c.arrange) {
            ASSERT_NO_FATAL_FAILURE(c.arrange(own));
        }
        const QStringList before = treeBelow(own);
        const QByteArray bytesBefore = readFile(file);
        const test::ChildFindings found = test::unpackMessages(test::runInChild(FolderCases::saver(), [&] {
            test::PromptScope quiet;
            UnitList<FakeVehicle> v;
            UnitList<FakeFighter> f;
            QString p;
            Db program(v, f, p);
            if (!program.open(good))
                return QByteArray("!the open database did not open");
            quiet.fake.shown.clear();
            const bool created = program.create(path);
            bool stored = false;
            if (created) {
                const QByteArray nativeFolder = QFile::encodeName(folder);
                if (c.after == After::FolderRemoved && ::rmdir(nativeFolder.constData()) != 0)
                    return QByteArray("!the folder could not be removed");
                if (c.after == After::FolderShut && ::chmod(nativeFolder.constData(), 0555) != 0)
                    return QByteArray("!the folder could not be shut");
                FakeVehicle u = vhl(QStringLiteral("New"));
                stored = program.store(u);
            }
            return test::packMessages(quiet.fake, {QString::number(created), QString::number(stored), p,
                                                   QString::number(v.count()), v.isBlank(0) ? QString() : v[0].Name});
        }));
        ASSERT_EQ(found.more.size(), 5) << found.more.join(QLatin1Char(' ')).toStdString();
        const bool created = found.more[0] == QLatin1String("1");
        const bool stored = found.more[1] == QLatin1String("1");
        const QString overwrite = QStringLiteral("Overwrite?: This file already already exists, overwrite it?");
        if (c.says == FolderSays::Saved) {
            EXPECT_TRUE(created);
            EXPECT_TRUE(stored);
            EXPECT_EQ(test::lines(found.shown), test::lines(c.existing ? QStringList{overwrite} : QStringList()));
            EXPECT_EQ(found.more[2], file);
            EXPECT_EQ(readFile(file).mid(kDatabaseHeaderBytes + 4, 3), QByteArray("New"));
            QStringList made = before;
            if (!c.existing)
                made << QDir(own).relativeFilePath(QDir(folder).filePath(QStringLiteral("Mine.KRD")));
            made.sort();
            EXPECT_EQ(test::lines(treeBelow(own)), test::lines(made));
        } else {
            EXPECT_EQ(created, !c.atNewDatabase);
            EXPECT_FALSE(stored);
            EXPECT_EQ(test::lines(found.shown), folderMessage(c.says, QStringLiteral("Mine.KRD"), folder).toStdString());
            // Refused at New Database, the open database stays; refused at
            // the save, the new one stays open, unsaved.
            EXPECT_EQ(found.more[2], c.atNewDatabase ? good : file);
            EXPECT_EQ(found.more[4], c.atNewDatabase ? QStringLiteral("Kept") : QString());
            EXPECT_EQ(readFile(file), bytesBefore);
            QStringList left = before;
            if (c.after == After::FolderRemoved)
                left.removeAll(QDir(own).relativeFilePath(folder) + QLatin1Char('/'));
            EXPECT_EQ(test::lines(treeBelow(own)), test::lines(left));
        }
    });
}

TEST_F(UnitDatabaseTest, NewDatabaseAndItsFirstSaveRefuseAFolderThatCannotTakeTheFile)
{
    newDatabaseInEveryFolder(false);
}

TEST_F(SharedDatabaseTest, NewDatabaseRefusesAnotherUsersFolderOrStickyFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run programs as other users; the suite runs it as root";
    newDatabaseInEveryFolder(true);
}

// The modification time of the file at path, in nanoseconds; -1 where it
// cannot be read.
qint64 modifiedNs(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Sets the modification time of the file at path to ns nanoseconds.
bool setModifiedNs(const QString& path, qint64 ns)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A database file the file system moved (an overlay copies a file up from
// its lower layer the first time it is opened for writing: the same bytes,
// size and modification time, another inode and change time) is no other
// program's save: the next save neither reads it again nor logs that
// another program changed it. What another program saved, also at the same
// size within the same tick of the clock, or the same bytes at another
// time, is still read again and logged, but where the database was made
// anew over the file (New Database), which keeps nothing of what the file
// held: there the same size and time tell the move alone. Each case replaces
// the file by another with bytes and a modification time of its own, then
// stores Bravo; the file was last known to this program by its own save, by
// its open, or by New Database over it (whose lists hold none of its units:
// the file's Alpha stays out unless the file is read again).
TEST_F(SharedDatabaseTest, AFileTheFileSystemMovedIsNotReadAgainAsAnotherProgramsSave)
{
    struct Case {
        const char* what;
        int16_t alphaValue; // Alpha's value in the file put in place (1: as it was)
        bool sameTime;      // the file put in place keeps the modification time
        bool readAgain;
    };
    const Case cases[] = {
        {"the same bytes, size and time in another file (a copy-up)", 1, true, false},
        {"other bytes of the same size at the same time", 7, true, true},
        {"the same bytes at another time", 1, false, true},
    };
    enum class Known { Saved, Opened, MadeAnewOver };
    const std::pair<Known, const char*> knowns[] = {
        {Known::Saved, "known by its save"},
        {Known::Opened, "known by its open"},
        {Known::MadeAnewOver, "New Database over it"},
    };
    const QString logLine = QStringLiteral("was changed by another program; its units were read again.");
    // A database of Alpha (value) written at file by another program.
    const auto writeAlpha = [](const QString& file, int16_t value) {
        UnitList<FakeVehicle> v;
        UnitList<FakeFighter> f;
        QString p;
        Db writer(v, f, p);
        FakeVehicle alpha = vhl(QStringLiteral("Alpha"), 0, 0, value);
        return writer.create(file) && writer.store(alpha);
    };
    for (const auto& [known, how] : knowns) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(how) + ", " + c.what);
            test::ScopedLog log;
            const QString path = dir.file(QStringLiteral("moved.krd"));
            QFile::remove(path);
            if (known == Known::Saved) {
                ASSERT_TRUE(db.create(path));
                FakeVehicle alpha = vhl(QStringLiteral("Alpha"), 0, 0, 1);
                ASSERT_TRUE(db.store(alpha));
            } else {
                ASSERT_TRUE(writeAlpha(path, 1));
                ASSERT_TRUE(known == Known::Opened ? db.open(path) : db.create(path)); // "Overwrite?" Yes
                fake.shown.clear();
            }
            const qint64 written = modifiedNs(path);
            // The file put in place, beside it first.
            const QString beside = dir.file(QStringLiteral("beside.krd"));
            QFile::remove(beside);
            QByteArray bytes = readFile(path);
            if (c.alphaValue != 1) {
                ASSERT_TRUE(writeAlpha(beside, c.alphaValue));
                bytes = readFile(beside);
                ASSERT_EQ(bytes.size(), readFile(path).size());
            }
            ASSERT_TRUE(writeFile(beside, bytes));
            ASSERT_TRUE(setModifiedNs(beside, c.sameTime ? written : written - 2000000000));
            ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
            const qsizetype before = log.text().size();
            FakeVehicle bravo = vhl(QStringLiteral("Bravo"));
            ASSERT_TRUE(db.store(bravo));
            const QString logged = log.text().mid(before);
            std::cout << "[ figure   ] " << how << ", " << c.what << ": the log after the save: "
                      << (logged.isEmpty() ? std::string("(nothing)") : logged.trimmed().toStdString()) << std::endl;
            // New Database keeps nothing of the file it replaces: the same
            // size and time alone tell the move there.
            const bool readAgain = c.readAgain && !(known == Known::MadeAnewOver && c.sameTime);
            EXPECT_EQ(logged.contains(logLine), readAgain);
            EXPECT_EQ(valueInFile(path, QStringLiteral("Alpha")),
                      known == Known::MadeAnewOver && !readAgain ? -1 : c.alphaValue);
            EXPECT_EQ(valueInFile(path, QStringLiteral("Bravo")), 0);
            EXPECT_TRUE(fake.shown.empty());
        }
    }
}

// The first save of a database whose file lies only in an overlay's lower
// folder, through the overlay: the lock opens it for writing, which copies it
// up into the upper folder (another inode). The save stores the unit with
// nothing read again and nothing logged about another program, whether the
// database was opened or made anew over the file (New Database, whose first
// save would have read the old file's units in); the lower folder's file
// stays as it was. (Before, the log said the file "was changed by another
// program; its units were read again".)
TEST_F(SharedDatabaseTest, TheFirstSaveThroughAnOverlayLogsNoOtherProgram)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount an overlay; the suite runs it as root";
    // The mounts are made in a namespace of the test's own, seen by nobody
    // else, and taken away at its end.
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QDir layers(base.path());
    for (const char* name : {"lower", "upper", "work", "merged"})
        ASSERT_TRUE(layers.mkpath(QLatin1String(name)));
    struct Case {
        const char* what;
        const char* file;
        bool anew; // New Database over the file, else Open
        QStringList after; // the units in the file after the two saves
    };
    const Case cases[] = {
        {"opened", "team.krd", false, {"Alpha", "Bravo", "Charlie"}},
        {"made anew over it", "fresh.krd", true, {"Bravo", "Charlie"}},
    };
    for (const Case& c : cases) {
        UnitList<FakeVehicle> v;
        UnitList<FakeFighter> f;
        QString p;
        Db writer(v, f, p);
        ASSERT_TRUE(writer.create(layers.filePath(QStringLiteral("lower/") + QLatin1String(c.file))));
        FakeVehicle alpha = vhl(QStringLiteral("Alpha"), 0, 0, 1);
        ASSERT_TRUE(writer.store(alpha));
    }
    const QByteArray options = "lowerdir=" + QFile::encodeName(layers.filePath(QStringLiteral("lower")))
        + ",upperdir=" + QFile::encodeName(layers.filePath(QStringLiteral("upper")))
        + ",workdir=" + QFile::encodeName(layers.filePath(QStringLiteral("work")));
    const QByteArray at = QFile::encodeName(layers.filePath(QStringLiteral("merged")));
    if (::mount("overlay", at.constData(), "overlay", 0, options.constData()) != 0)
        GTEST_SKIP() << "overlay mounts are refused here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{at};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString lower = layers.filePath(QStringLiteral("lower/") + QLatin1String(c.file));
        const QString upper = layers.filePath(QStringLiteral("upper/") + QLatin1String(c.file));
        const QString merged = layers.filePath(QStringLiteral("merged/") + QLatin1String(c.file));
        const QByteArray lowerBytes = readFile(lower);
        ASSERT_FALSE(QFile::exists(upper));
        test::ScopedLog log;
        fake.shown.clear();
        fake.answers = {Answer::Yes}; // New Database's "Overwrite?"
        ASSERT_TRUE(c.anew ? db.create(merged) : db.open(merged));
        const qsizetype before = log.text().size();
        for (const char* name : {"Bravo", "Charlie"}) {
            FakeVehicle u = vhl(QLatin1String(name));
            ASSERT_TRUE(db.store(u));
        }
        const QString logged = log.text().mid(before);
        std::cout << "[ figure   ] " << c.what << ": the log of the saves through the overlay: "
                  << (logged.isEmpty() ? std::string("(nothing)") : logged.trimmed().toStdString()) << std::endl;
        EXPECT_FALSE(logged.contains(QStringLiteral("was changed by another program"))) << logged.toStdString();
        EXPECT_EQ(fake.shown.size(), c.anew ? 1u : 0u);
        // The saves went into the upper folder; the lower one is as it was.
        EXPECT_TRUE(QFile::exists(upper));
        EXPECT_EQ(readFile(lower), lowerBytes);
        EXPECT_EQ(namesInFile(merged).join(QStringLiteral(", ")).toStdString(),
                  c.after.join(QStringLiteral(", ")).toStdString());
    }
}

} // namespace
} // namespace korvath
