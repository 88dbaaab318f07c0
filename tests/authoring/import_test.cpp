// The weapon catalogue import ("&Import tabbed data") and the catalogue
// writers ("Write new datafile", "Create Armor File", "Create Internal File").
#include "authoring/catalogueauthoring.h"
#include "core/globals.h"
#include "core/loaders.h"
#include "core/numeric.h"
#include "core/version.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>

using namespace korvath;
using namespace korvath::authoring;

namespace {

// One source line: record number, name and tonnage text; every other column
// a plain number (heat 3, cost 40000, restriction 0 ...).
QByteArray line(const QByteArray& number, const QByteArray& name, const QByteArray& tonnage = "1",
                const QByteArray& heat = "3")
{
    // Builds 21 tab-separated columns with no line end: the name is column 5, heat column 6 and
    // tonnage column 14 (the columns error messages name), and column 9 is left empty.
    return number + "\t0\t1\t0\t" + name + "\t" + heat + "\t5\t-1\t\t-1\t3\t6\t9\t" + tonnage
        + "\tHex\t0\t-1\t46\t40000\t0\t1";
}

// Every line, the last included, gets a CRLF end.
QByteArray crlf(std::initializer_list<QByteArray> lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

QStringList names(const TabbedImport& r)
{
    QStringList out;
    for (const WeaponRec& w : r.weapons)
        out << w.Name;
    return out;
}

// An unreadable or missing file yields an empty array, so the comparisons fail instead of
// crashing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A catalogue in memory restored after each test.
class Authoring : public ::testing::Test {
protected:
    // The catalogues are saved here and restored in TearDown, so a test that replaces gWeapons,
    // gArmorLoc or gIntLoc leaves nothing behind for the next one.
    void SetUp() override
    {
        test::ensureCoreApp();
        savedWeapons = gWeapons;
        savedArmor = gArmorLoc;
        savedInternal = gIntLoc;
    }
    void TearDown() override
    {
        gWeapons = savedWeapons;
        gArmorLoc = savedArmor;
        gIntLoc = savedInternal;
    }
    // The import reads new/data2.txt under the program directory, so the subdirectory must exist
    // before the file is written.
    void writeSource(const QByteArray& data)
    {
        QDir(dir.path()).mkpath(QStringLiteral("new"));
        dir.write(QStringLiteral("new/data2.txt"), data);
    }

    std::vector<WeaponRec> savedWeapons;
    std::vector<LocDotRec> savedArmor, savedInternal;
    test::ScratchProgramDir dir;
    // Tests read prompts.fake.shown for each message a command shows, with its title and text; it
    // accumulates until cleared.
    test::PromptScope prompts;
};

TEST(TabbedWeapons, RecordNumbersDecideTheOrderAndGapsClose)
{
    struct Case { const char* what; QByteArray source; QStringList expected; };
    // Record numbers sort the records and gaps close up (record 5 after 1 and 2 becomes third). A
    // repeated number keeps its later line, names are trimmed while inner blanks stay, and names
    // that are empty or only blanks drop their record. An empty source, or one with only nameless
    // records, still succeeds with a single record whose name is empty.
    const Case cases[] = {
        {"in order", crlf({line("1", "A"), line("2", "B"), line("3", "C")}), {"A", "B", "C"}},
        {"shuffled", crlf({line("3", "C"), line("1", "A"), line("2", "B")}), {"A", "B", "C"}},
        {"gap", crlf({line("1", "A"), line("2", "B"), line("5", "E")}), {"A", "B", "E"}},
        {"later line wins", crlf({line("1", "A"), line("2", "B"), line("1", "Z")}), {"Z", "B"}},
        {"empty name dropped", crlf({line("1", "A"), line("2", ""), line("3", "  ")}), {"A"}},
        {"two words keep their blank", crlf({line("1", "  Medium  Laser ")}), {"Medium  Laser"}},
        {"LF line ends", line("1", "A") + "\n" + line("2", "B") + "\n", {"A", "B"}},
        {"no final line end", line("1", "A") + "\r\n" + line("2", "B"), {"A", "B"}},
        {"22nd column ignored", crlf({line("1", "A") + "\tjunk\t\t"}), {"A"}},
        {"blanks around the line", crlf({"   " + line("1", "A") + "   "}), {"A"}},
        {"empty file", QByteArray(), {""}},
        {"only nameless entries", crlf({line("4", "")}), {""}},
    };
    for (const Case& c : cases) {
        const TabbedImport r = parseTabbedWeapons(c.source);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.problem.toStdString();
        EXPECT_EQ(names(r), c.expected) << c.what;
    }
}

TEST(TabbedWeapons, ColumnsGoToTheirFieldsAndNumbersRoundHalfToEven)
{
    // Columns in source order: the record's field order differs.
    const QByteArray l = "7\t1\t3\t2\tLRM 20\t6\t1\t20\tMsl\t6\t7\t14\t21\t 0.5 \tHex\t9\t6\t181\t250000\t2\t0";
    const TabbedImport r = parseTabbedWeapons(l + "\r\n");
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    ASSERT_EQ(r.weapons.size(), 1u);
    const WeaponRec& w = r.weapons[0];
    EXPECT_EQ(w.TechBase, 1);
    EXPECT_EQ(w.TechLevel, 3);
    EXPECT_EQ(w.WpnType, 2);
    EXPECT_EQ(w.Name, QStringLiteral("LRM 20"));
    EXPECT_EQ(w.Heat, 6);
    EXPECT_EQ(w.Damage, 1);
    EXPECT_EQ(w.TotalDamage, 20);
    EXPECT_EQ(w.DamageUnit, QStringLiteral("Msl"));
    EXPECT_EQ(w.MinRange, 6);
    EXPECT_EQ(w.ShortRange, 7);
    EXPECT_EQ(w.MedRange, 14);
    EXPECT_EQ(w.LongRange, 21);
    EXPECT_EQ(w.Tonnage, 0.5);
    EXPECT_EQ(w.RangeUnit, QStringLiteral("Hex"));
    EXPECT_EQ(w.Spare, 9);
    EXPECT_EQ(w.Shots, 6);
    EXPECT_EQ(w.CombatValue, 181);
    EXPECT_EQ(w.Cost, 250000);
    EXPECT_EQ(w.Restriction, 2);
    EXPECT_EQ(w.TCWeapon, 0);

    struct Round { QByteArray text; int16_t heat; };
    // Halves go to the even neighbour (2.5 becomes 2, 3.5 becomes 4, -2.5 becomes -2), other
    // values go to the nearest whole number, and an exponent form such as 1e1 is accepted.
    const Round rounds[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"0.5", 0}, {"1.5", 2}, {"2.4999", 2}, {"1e1", 10}};
    for (const Round& rd : rounds) {
        const TabbedImport rr = parseTabbedWeapons(line("1", "A", "1", rd.text));
        ASSERT_TRUE(rr.ok) << rd.text.constData();
        EXPECT_EQ(rr.weapons[0].Heat, rd.heat) << rd.text.constData();
    }
    // A record number of 1.5 rounds to 2 and so fills the second place.
    EXPECT_EQ(names(parseTabbedWeapons(crlf({line("1.5", "B"), line("1", "A")}))), QStringList({"A", "B"}));
}

TEST(TabbedWeapons, NumbersDoNotDependOnTheUserLocale)
{
    const QLocale before;
    // Under a German locale "0,5" would read as a half; the parser must still accept only the dot.
    // The old locale is restored before any ASSERT can end the test early and leave German set for
    // later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const TabbedImport dot = parseTabbedWeapons(line("1", "A", "0.5"));
    const TabbedImport comma = parseTabbedWeapons(line("1", "A", "0,5"));
    QLocale::setDefault(before);
    ASSERT_TRUE(dot.ok);
    EXPECT_EQ(dot.weapons[0].Tonnage, 0.5);
    EXPECT_FALSE(comma.ok);
}

TEST(TabbedWeapons, RefusesTheFirstBadLineByNumber)
{
    const QByteArray good = line("1", "A");
    QByteArray short20 = line("2", "B");
    // Cutting at the last tab drops the 21st column.
    short20.truncate(short20.lastIndexOf('\t'));
    struct Case { const char* what; QByteArray bad; const char* mentions; };
    const Case cases[] = {
        {"20 columns", short20, "20 columns"},
        {"blank line", "", "1 columns"},
        {"text in a number column", line("2", "B", "heavy"), "column 14"},
        {"empty number column", line("2", "B", ""), "column 14"},
        {"record number 0", line("0", "B"), "record number"},
        {"record number 0.4", line("0.4", "B"), "record number"},
        {"record number 32768", line("32768", "B"), "record number"},
        {"16-bit overflow", line("2", "B", "1", "40000"), "16-bit"},
        {"not finite", line("2", "B", "inf"), "column 14"},
        {"hex text", line("2", "B", "1", "&H10"), "column 6"},
    };
    for (const Case& c : cases) {
        const TabbedImport r = parseTabbedWeapons(crlf({good, c.bad, good}));
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.badLine, 2) << c.what;
        EXPECT_TRUE(r.problem.contains(QString::fromLatin1(c.mentions))) << c.what << ": " << r.problem.toStdString();
    }
    // Cost is a 32-bit column: 3,000,000 fits, 3,000,000,000 does not.
    QByteArray big = line("1", "A");
    // replace changes big in place, so the second call turns the 3000000 just written into
    // 3000000000, which exceeds the 32-bit maximum of 2147483647.
    EXPECT_TRUE(parseTabbedWeapons(big.replace("40000", "3000000")).ok);
    EXPECT_FALSE(parseTabbedWeapons(big.replace("3000000", "3000000000")).ok);
}

TEST(TabbedWeapons, RefusesOverlongLinesAndTexts)
{
    const QByteArray good = line("1", "A");
    struct Case {
        const char* what;
        QByteArray bad;
        const char* mentions;
    } cases[] = {
        {"a line over 64 KiB", line("2", QByteArray(70000, 'n')), "longer than 65536 bytes"},
        {"a line of 64 KiB of blanks", QByteArray(65537, ' '), "longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TabbedImport r = parseTabbedWeapons(crlf({good, c.bad, good}));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.badLine, 2);
        EXPECT_TRUE(r.problem.contains(QString::fromLatin1(c.mentions))) << r.problem.toStdString();
    }
    // A line of exactly 64 KiB is read (and is then bad only for its columns).
    const TabbedImport atCap = parseTabbedWeapons(crlf({good, QByteArray(65536, ' ')}));
    EXPECT_TRUE(atCap.problem.contains(QStringLiteral("columns"))) << atCap.problem.toStdString();
    // The last line may end without a line end.
    EXPECT_TRUE(parseTabbedWeapons(good + "\r\n" + line("2", "B")).ok);
}

TEST_F(Authoring, ImportReadsTheSourceLineByLine)
{
    // 100 MiB of empty lines (sparse): refused at its first line, without
    // holding the file.
    WeaponRec keep;
    keep.Name = QStringLiteral("Keep");
    gWeapons = {keep};
    QDir(dir.path()).mkpath(QStringLiteral("new"));
    const QString path = dir.file(QStringLiteral("new/data2.txt"));
    // A 100 MiB sparse file of line ends; the import refuses its first, empty line, and the memory
    // check shows the rest is never read in.
    ASSERT_TRUE(test::writeSparseFile(path, QByteArray(1 << 20, '\n'), qint64(100) << 20));
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(importTabbedData(dir.path(), false));
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // On Linux ru_maxrss counts kilobytes, so dividing by 1024 gives the rise in megabytes.
    EXPECT_LT((after.ru_maxrss - before.ru_maxrss) / 1024, 20) << "MB more memory";
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Line 1 of ")));
    EXPECT_EQ(gWeapons[0].Name, QStringLiteral("Keep"));
}

TEST_F(Authoring, ImportReplacesTheCatalogueAndSaysSo)
{
    gWeapons = {WeaponRec{}};
    // Lines given as 2 then 1; the catalogue comes out in record order, starting with A.
    writeSource(crlf({line("2", "B"), line("1", "A")}));
    EXPECT_TRUE(importTabbedData(dir.path(), false));
    ASSERT_EQ(gWeapons.size(), 2u);
    EXPECT_EQ(gWeapons[0].Name, QStringLiteral("A"));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("Data loaded..."));
    EXPECT_EQ(prompts.fake.shown[0].title, appTitle());
}

TEST_F(Authoring, AFailedImportLeavesTheCatalogueAsItWas)
{
    WeaponRec keep;
    keep.Name = QStringLiteral("Keep");
    gWeapons = {keep};

    // No source at all.
    EXPECT_FALSE(importTabbedData(dir.path(), false));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("data2.txt")));

    // A bad third line: the report names the file and the line.
    writeSource(crlf({line("1", "A"), line("2", "B"), line("3", "C", "x")}));
    EXPECT_FALSE(importTabbedData(dir.path(), false));
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[1].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.fake.shown[1].text.contains(QStringLiteral("Line 3 of ")));
    EXPECT_TRUE(prompts.fake.shown[1].text.contains(QStringLiteral("data2.txt")));
    ASSERT_EQ(gWeapons.size(), 1u);
    EXPECT_EQ(gWeapons[0].Name, QStringLiteral("Keep"));
}

TEST_F(Authoring, ImportIsRefusedWhileAnEditorIsOpen)
{
    WeaponRec keep;
    keep.Name = QStringLiteral("Keep");
    gWeapons = {keep};
    writeSource(crlf({line("1", "A")}));
    // The second argument says an editor is open; the import is refused even though the source is
    // valid.
    EXPECT_FALSE(importTabbedData(dir.path(), true));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("editor")));
    EXPECT_EQ(gWeapons[0].Name, QStringLiteral("Keep"));
}

TEST_F(Authoring, WriteNewDatafileWritesTheCatalogueFieldByField)
{
    WeaponRec ab;
    ab.Name = QStringLiteral("AB");
    ab.Tonnage = 1.0;
    gWeapons = {ab};
    ASSERT_TRUE(writeNewDatafile(dir.path()));
    const QByteArray bytes = readAll(dir.file(QStringLiteral("weapons.bin")));
    // A 49-byte header followed by one 50-byte record (4 + 6 + 8 + 32 bytes as built below).
    ASSERT_EQ(bytes.size(), 49 + 50);
    EXPECT_EQ(bytes.left(45), QByteArray("Korvath 3 Weapon Database").leftJustified(45, ' '));
    EXPECT_EQ(bytes.mid(45, 4), QByteArray("\x02\x00\x00\x00", 4));
    QByteArray record("\x02\x00" "AB", 4);
    record += QByteArray(6, '\0');
    record += QByteArray("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
    record += QByteArray(32, '\0');
    EXPECT_EQ(bytes.mid(49), record);
    EXPECT_EQ(prompts.fake.shown.back().text, QStringLiteral("Data written..."));

    // Loaded at the next start and written again: the same bytes.
    gWeapons.clear();
    setProgramDir(dir.path());
    ASSERT_EQ(zLoadWeapons(), std::optional<int16_t>(kTrue));
    ASSERT_TRUE(writeNewDatafile(dir.path()));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("weapons.bin"))), bytes);
}

TEST_F(Authoring, WriteNewDatafileRefusesWithoutACatalogueAndKeepsTheFile)
{
    dir.write(QStringLiteral("weapons.bin"), "old catalogue");
    gWeapons.clear();
    // An empty catalogue is refused before anything is written, so the old file keeps its text.
    EXPECT_FALSE(writeNewDatafile(dir.path()));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("weapons.bin"))), QByteArray("old catalogue"));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("WriteData")));
}

TEST_F(Authoring, AWriteThatCannotStartIsReportedNotAnnounced)
{
    gWeapons = {WeaponRec{}};
    // A directory that does not exist: the command fails with a "Path not found" error and never
    // shows its success message.
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("no/such/dir"));
    EXPECT_FALSE(writeNewDatafile(missing));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Path not found (")));
    EXPECT_FALSE(prompts.fake.shown[0].text.contains(QStringLiteral("Data written")));
}

// The catalogue writers against a disk that runs out of room: the old file
// stays byte-identical, the failure is reported as a full disk, and the
// command does not announce success.
TEST_F(Authoring, CatalogueWritersOnAFullDiskKeepTheOldFile)
{
    WeaponRec w;
    w.Name = QStringLiteral("Medium Laser");
    gWeapons = {w, w, w};
    const qint64 weaponsBytes = weaponCatalogueBytes(gWeapons).size();
    // Also the intloc.bin size that CircleFilesReportProgressAndReplaceTheCatalogue expects.
    constexpr qint64 kInternalBytes = 4913;
    struct Command {
        const char* file;
        const char* operation;
        qint64 size;
        std::function<bool()> run;
    };
    const Command commands[] = {
        {"weapons.bin", "WriteData", weaponsBytes, [&] { return writeNewDatafile(dir.path()); }},
        {"intloc.bin", "CreateInternal", kInternalBytes, [&] { return createInternalFile(dir.path()); }},
    };
    using Mode = test::ScopedFullDisk::Mode;
    for (const Command& c : commands) {
        struct Case {
            const char* what;
            qint64 room;
            Mode mode;
        } cases[] = {
            {"no room", 0, Mode::NoSpace},
            {"room ends inside the header", 20, Mode::NoSpace},
            {"room ends inside a record", 60, Mode::NoSpace},
            {"room for all but the last byte", c.size - 1, Mode::NoSpace},
            {"short final flush", c.size - 1, Mode::ShortFlush},
            {"sync finds no room", c.size, Mode::SyncFails},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(c.file) + ": " + k.what);
            const QByteArray old = "the catalogue written before";
            // Each case starts from the same known old file and an empty message list, so the
            // single-message check applies to that case alone.
            dir.write(QString::fromLatin1(c.file), old);
            prompts.fake.shown.clear();
            {
                // The braces end the simulated full disk before the file is read back and the
                // directory is listed.
                test::ScopedFullDisk disk(k.room, k.mode);
                EXPECT_FALSE(c.run());
            }
            EXPECT_EQ(readAll(dir.file(QString::fromLatin1(c.file))), old);
            ASSERT_EQ(prompts.fake.shown.size(), 1u);
            const QString& text = prompts.fake.shown[0].text;
            EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
            EXPECT_TRUE(text.contains(QStringLiteral("Function: ") + QLatin1String(c.operation)));
            // Each case must report error number 61 with "Disk full" and the file's native path,
            // whichever way the space ran out.
            EXPECT_TRUE(text.contains(QStringLiteral("Error Number: 61")));
            EXPECT_TRUE(text.contains(QStringLiteral("Disk full (") + QDir::toNativeSeparators(dir.file(c.file))))
                << text.toStdString();
            // No temporary file is left behind.
            EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
        }
    }
}

TEST_F(Authoring, AReadOnlyCatalogueIsNotReplaced)
{
    gWeapons = {WeaponRec{}};
    dir.write(QStringLiteral("weapons.bin"), "kept");
    const QString path = dir.file(QStringLiteral("weapons.bin"));
    // Only read permissions remain on the file, so replacing it must fail with "Permission denied"
    // and leave "kept" in place.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    EXPECT_FALSE(writeNewDatafile(dir.path()));
    EXPECT_EQ(readAll(path), QByteArray("kept"));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Permission denied (")));
    // Write permission is given back once the checks are done.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(Authoring, CircleFilesReportProgressAndReplaceTheCatalogue)
{
    std::vector<int> steps;
    int starts = 0, ends = 0;
    MainProgress progress;
    // start must be called once with a maximum of 11, step with each value from 0 to 11 (twelve
    // calls), and end once.
    progress.start = [&](int16_t max, const QString& text) {
        ++starts;
        EXPECT_EQ(max, 11);
        EXPECT_EQ(text, QStringLiteral("Making internal file..."));
    };
    progress.step = [&](int16_t v) { steps.push_back(v); };
    progress.end = [&] { ++ends; };
    gIntLoc.clear();
    ASSERT_TRUE(createInternalFile(dir.path(), progress));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(steps, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The internal build replaces gIntLoc with 66 records and writes 4913 bytes. The armor build,
    // run without progress callbacks, writes 25209 bytes.
    EXPECT_EQ(gIntLoc.size(), 66u);
    EXPECT_EQ(readAll(dir.file(QStringLiteral("intloc.bin"))).size(), 4913);
    EXPECT_EQ(prompts.fake.shown.back().text, QStringLiteral("Done"));
    ASSERT_TRUE(createArmorFile(dir.path()));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("armorloc.bin"))).size(), 25209);
}

// A table whose answer is not a pair of numbers: the build fails, the old
// file and the catalogue in memory stay as they were.
std::optional<QString> brokenTable(int16_t location, int16_t index, int16_t layout)
{
    // "12;40" uses a semicolon, so it does not parse as a pair; every other query goes to the real
    // armor table.
    if (layout == 8 && location == 2 && index == 3)
        return QStringLiteral("12;40");
    return zGetArmorDotPos(location, index, layout);
}

std::optional<QString> overflowingTable(int16_t location, int16_t index, int16_t layout)
{
    // An x of 40000 does not fit a 16-bit coordinate.
    if (layout == 0 && location == 0 && index == 0)
        return QStringLiteral("40000,3");
    return zGetArmorDotPos(location, index, layout);
}

TEST_F(Authoring, AFailedCircleBuildChangesNothing)
{
    // Each table is tried from the same start: old file text, a one-record gArmorLoc and no
    // messages. The build must fail, still call progress.end once, leave the file and the
    // catalogue in memory untouched, and report one error naming CreateArmor.
    for (DotPositionTable table : {&brokenTable, &overflowingTable}) {
        dir.write(QStringLiteral("armorloc.bin"), "old armor");
        LocDotRec only;
        only.X = {7};
        only.Y = {9};
        gArmorLoc = {only};
        int ends = 0;
        MainProgress progress;
        progress.end = [&] { ++ends; };
        prompts.fake.shown.clear();
        EXPECT_FALSE(createDotFile(catalogue::Armor, table, gArmorLoc, QStringLiteral("Making armor file..."),
                                   QStringLiteral("CreateArmor"), dir.path(), progress));
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(readAll(dir.file(QStringLiteral("armorloc.bin"))), QByteArray("old armor"));
        ASSERT_EQ(gArmorLoc.size(), 1u);
        EXPECT_EQ(gArmorLoc[0], only);
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("CreateArmor")));
    }
}

TEST(DotTables, AnswersByLocationIndexAndLayout)
{
    // Answers are "x,y" text. An empty string means the index is past the end of the list, and
    // nullopt means the layout has no such location.
    EXPECT_EQ(zGetArmorDotPos(0, 0, 3), std::optional<QString>(QStringLiteral("112,27")));
    EXPECT_EQ(zGetArmorDotPos(0, 38, 3), std::optional<QString>(QString()));
    EXPECT_EQ(zGetArmorDotPos(2, 176, 5).value_or(QString()).isEmpty(), false);
    EXPECT_EQ(zGetArmorDotPos(2, 177, 5), std::optional<QString>(QString()));
    EXPECT_EQ(zGetArmorDotPos(1, 191, 4).value_or(QString()).isEmpty(), false);
    EXPECT_EQ(zGetArmorDotPos(1, 192, 4), std::optional<QString>(QString()));
    // Layout 7 and unknown codes take the ground sheet for locations 0 to 4.
    for (int16_t layout : {int16_t(7), int16_t(12), int16_t(-1)}) {
        EXPECT_EQ(zGetArmorDotPos(0, 0, layout), zGetArmorDotPos(0, 0, 0));
        EXPECT_EQ(zGetInternalDotPos(4, 9, layout), zGetInternalDotPos(4, 9, 1));
        EXPECT_EQ(zGetArmorDotPos(5, 0, layout), std::nullopt);
    }
    // Layouts 0 and 2 have no location 5, and 6 or -1 is no location for layout 9.
    EXPECT_EQ(zGetArmorDotPos(5, 0, 0), std::nullopt);
    EXPECT_EQ(zGetInternalDotPos(5, 0, 2), std::nullopt);
    EXPECT_EQ(zGetArmorDotPos(6, 0, 9), std::nullopt);
    EXPECT_EQ(zGetArmorDotPos(-1, 0, 9), std::nullopt);
    EXPECT_EQ(zGetArmorDotPos(5, 1, 8), std::optional<QString>(QStringLiteral("215,156")));
    EXPECT_EQ(zGetInternalDotPos(4, 0, 3), std::optional<QString>(QStringLiteral("116,124")));
    // Layouts 9 and 11 share internal positions for location 0, but armor layout 9 differs from
    // layout 0.
    EXPECT_EQ(zGetInternalDotPos(0, 0, 9), zGetInternalDotPos(0, 0, 11));
    EXPECT_NE(zGetArmorDotPos(0, 0, 9), zGetArmorDotPos(0, 0, 0));
}

// The lists' fixed beginnings, point for point, as the sheets expect them.
TEST(DotTables, FixedPointsOpenTheirLists)
{
    // n points on row y from x0 in steps of dx: rowOf(96, 34, 8, 6) gives "34,96" to "74,96", and
    // a negative dx runs right to left (529 down to 223 for 35 points).
    auto rowOf = [](int y, int x0, int dx, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QStringLiteral("%1,%2").arg(x0 + dx * i).arg(y);
        return out;
    };
    QStringList navalBowInternal;
    // Four columns (511 to 544, 11 apart) of six rows (135 to 195, 12 apart), column by column,
    // giving 24 points before the six listed ones.
    for (int x = 511; x <= 544; x += 11)
        for (int y = 135; y <= 195; y += 12)
            navalBowInternal << QStringLiteral("%1,%2").arg(x).arg(y);
    navalBowInternal << "533,123" << "533,207" << "544,123" << "544,207" << "544,111" << "544,219";

    struct Case { bool armor; int16_t layout, location; QStringList first; };
    const Case cases[] = {
        {true, 0, 1, rowOf(96, 34, 8, 6) << "34,104"},
        {true, 3, 0, {"112,27", "120,27", "112,35", "120,35", "104,35", "128,35", "96,35", "136,35"}},
        {true, 3, 4, {"16,124", "216,124"}},
        {true, 8, 5, {"16,156", "215,156"}},
        {true, 4, 1, rowOf(71, 529, -9, 35) << "529,80"},
        {false, 0, 0, rowOf(120, 102, 8, 5) + rowOf(128, 102, 8, 5)},
        {false, 3, 0, {"116,87", "108,98", "124,98"}},
        {false, 3, 4, {"116,124", "62,124", "164,124"}},
        {false, 8, 4, {"110,26", "116,26", "122,26"}},
        {false, 8, 5, {"63,156", "116,156", "169,156"}},
        {false, 4, 0, navalBowInternal},
    };
    for (const Case& c : cases) {
        const DotPositionTable table = c.armor ? &zGetArmorDotPos : &zGetInternalDotPos;
        // Each case is checked under its own layout and, for layouts 4 to 5, also under layout 6,
        // so those layouts must open their lists as layout 6 does; other layouts are simply
        // checked twice. value_or shows a missing answer as "none".
        for (int16_t layout : {c.layout, int16_t(c.layout >= 4 && c.layout <= 6 ? 6 : c.layout)})
            for (int i = 0; i < c.first.size(); ++i)
                EXPECT_EQ(table(c.location, int16_t(i), layout).value_or(QStringLiteral("none")), c.first[i])
                    << (c.armor ? "armor" : "internal") << " layout " << layout << " location " << c.location
                    << " index " << i;
    }
    // Short lists end where the sheets say.
    EXPECT_EQ(zGetArmorDotPos(4, 2, 3), std::optional<QString>(QString()));
    EXPECT_EQ(zGetInternalDotPos(0, 10, 0), std::optional<QString>(QString()));
    EXPECT_EQ(zGetInternalDotPos(4, 30, 5), std::optional<QString>(QString()));
}

} // namespace
