// Reading databases for the search: the certification of a file, the
// database rows with their counts and percentages, the result rows and
// their keys, the criteria rows, the facts taken from the stored records,
// and the mended faults of reading and opening.
#include "search/searchdb.h"

#include "core/errorreport.h"

#include "searchfiles.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath::search {
namespace {

using test::FighterSpec;
using test::PromptScope;
using test::VehicleSpec;
using Icon = UserPrompt::Icon;

// One accept-all criterion per kind, so a search returns every named vehicle and fighter of a
// file.
CriteriaList everything()
{
    CriteriaList l;
    l.add(test::everyUnit(kKindVehicle));
    l.add(test::everyUnit(kKindFighter));
    return l;
}

// Records each opened unit as "V:" or "F:" followed by its name, in call order, so tests can check
// both which units openSelected opened and the order it opened them in.
class OpenRecorder : public UnitOpener {
public:
    void openVehicle(const Vehicle& v) override { opened << QStringLiteral("V:") + v.Name; }
    void openFighter(const Fighter& f) override { opened << QStringLiteral("F:") + f.Name; }
    QStringList opened;
};

// Each test has a fresh temporary folder and sends the log to test.log inside it. The prompts
// member captures every message, and the one SearchDatabases object is shared by all steps of the
// test.
class SearchFiles : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        test::writeFile(file(name), bytes);
        return file(name);
    }
    QStringList logLines() const
    {
        // If nothing has been logged the file does not exist, the open fails, and readAll yields
        // nothing, so the list is empty. SkipEmptyParts drops the piece after the final newline.
        QFile f(logPath);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void SetUp() override
    {
        logPath = file(QStringLiteral("test.log"));
        // The log file is set before any database call so every line lands here. TearDown clears
        // it so no later test writes into a removed folder.
        gLogFile() = logPath;
    }
    void TearDown() override { gLogFile().clear(); }

    QTemporaryDir dir;
    QString logPath;
    PromptScope prompts;
    SearchDatabases db;
};

TEST_F(SearchFiles, CertificationOfAFile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool valid;
        const char* title;
    };
    QByteArray padded = test::databaseBytes({});
    QByteArray lower = padded;
    // Lower-casing the first letter of the header makes certification fail, so the header is
    // compared with letter case.
    lower[0] = 'k';
    // The first 30 bytes are replaced by the header text preceded by two spaces, and the file
    // still certifies.
    QByteArray leading = "  Korvath 3 Database          " + padded.mid(30);
    const Case cases[] = {
        {"good.krd", padded, true, ""},
        {"leading.krd", leading, true, ""},
        {"lower.krd", lower, false, "Unable to certify"},
        {"empty.krd", QByteArray(), false, "Unable to certify"},
        {"short.krd", padded.left(20), false, "Unable to certify"},
        {"v1.krd", test::databaseBytes({}, {}, 1), false, "Wrong DB version"},
    };
    // A valid file raises no prompt. Each invalid one raises exactly one Information prompt whose
    // title names the kind of failure.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        prompts.fake.shown.clear();
        EXPECT_EQ(db.TValidDatabase(write(QLatin1String(k.name), k.bytes)), k.valid);
        if (k.valid) {
            EXPECT_TRUE(prompts.fake.shown.empty());
            continue;
        }
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, QLatin1String(k.title));
        EXPECT_EQ(prompts.fake.shown[0].icon, Icon::Information);
    }
    // The prompts are cleared for each case, so the first prompt now comes from the last case, the
    // version 1 file.
    EXPECT_EQ(prompts.fake.shown[0].text,
              QStringLiteral("This database can not be opened because it is of the wrong version. This is a version 1 "
                             "database, but this program is looking for a version 2 database."));
    prompts.fake.shown.clear();
    // A missing file gets the same certification message as a damaged one.
    EXPECT_FALSE(db.TValidDatabase(file(QStringLiteral("missing.krd"))));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text,
              QStringLiteral("The Korvath was unable to certify this database. This is either not a Korvath v3 "
                             "database, or it is corrupt."));
}

// A database added to the search's list from behind a folder the user may
// not look into, or one the user may not read, is told as the open tells
// it, naming the folder or the file, not as a file that cannot be
// certified or a problem of the program. Root may look into any folder and
// read any file: the suite runs this as nobody.
TEST_F(SearchFiles, ADatabaseTheUserMayNotReachIsToldAsThatRefusal)
{
    // Root ignores these permission bits, so no refusal would happen and every case would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "run as root, who may look into any folder; the suite runs this as an ordinary user";
    const QByteArray bytes = QByteArray("Korvath 3 Database").leftJustified(30, ' ') + QByteArray::fromHex("0200ffffffff");
    struct Case {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
        bool folderTold; // else the file
        bool linked = false; // added through a symbolic link to it (../case-N/units.krd)
    } cases[] = {{"a folder the user may read but not search", 0644, 0644, true},
                 {"a folder the user may neither read nor search", 0, 0644, true},
                 {"a file the user may not read", 0755, 0, false},
                 {"a link to a database in a folder the user may read but not search", 0644, 0644, true, true},
                 {"a link to a database in a folder the user may neither read nor search", 0, 0644, true, true}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = file(QStringLiteral("case-%1").arg(++k));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("units.krd"));
        test::writeFile(path, bytes);
        // The file's mode is set while its folder is still open; once the folder loses its search
        // bit, the file can no longer be reached.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
        // The link in a folder of its own: the message names the file it
        // leads to.
        const QString link = file(QStringLiteral("links-%1/to-shut.krd").arg(k));
        if (c.linked) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
            // The link target is relative to the links folder, so it leads to the same units.krd
            // through another path.
            ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("../case-%1/units.krd").arg(k)).constData(),
                                QFile::encodeName(link).constData()),
                      0);
        }
        // The folder is closed last, after the file and the link inside it are in place.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        prompts.fake.shown.clear();
        EXPECT_FALSE(db.TValidDatabase(c.linked ? link : path));
        // The folder is opened again before any ASSERT below can end the case, so a failure cannot
        // leave it locked for the temporary folder's removal.
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Not opened"));
        const QString why = c.folderTold ? QStringLiteral("you may not open the folder '") + folder + QLatin1Char('\'')
                                         : QStringLiteral("you may not read it");
        // The expected text is built from the real path even for a linked case, so the message
        // names the file the link leads to.
        EXPECT_EQ(prompts.fake.shown[0].text, zRefusalText(path, QStringLiteral("opened"), why, NotDone::Opened, {}));
    }
}

// The cells are the vehicle count, their Inner Sphere/Clan split, the fighter count, and their
// split. With third.krd, one base 0 vehicle and two base 1 ones give
// 33.3333333333333%/66.6666666666667%. A count of 0 shows N/A instead of a split.
TEST_F(SearchFiles, DatabaseRowsCountNamedUnitsWithTheirSplit)
{
    struct Case {
        const char* name;
        std::vector<VehicleSpec> vehicles;
        std::vector<FighterSpec> fighters;
        QStringList cells;
    };
    // In blank-first.krd, the names "" and "   " are both treated as deleted. That leaves B (base
    // 1) and D, giving 50%/50%.
    const Case cases[] = {
        {"empty.krd", {}, {}, {"0", "N/A", "0", "N/A"}},
        {"third.krd",
         {{"A", 0, 0}, {"B", 0, 1, 2}, {"C", 0, 1, 2}},
         {{"F", 2, 1, 3}, {"G", 2, 1, 3}},
         {"3", "33.3333333333333%/66.6666666666667%", "2", "0%/100%"}},
        {"all-is.krd", {{"A"}, {"B"}, {"C"}, {"D"}}, {}, {"4", "100%/0%", "0", "N/A"}},
        // Blank-named entries are deleted ones: not counted, even first.
        {"blank-first.krd", {{""}, {"B", 0, 1, 2}, {"   "}, {"D"}}, {{""}, {"F"}}, {"2", "50%/50%", "1", "100%/0%"}},
        {"all-blank.krd", {{""}, {""}}, {}, {"0", "N/A", "0", "N/A"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = write(QLatin1String(k.name), test::databaseBytes(k.vehicles, k.fighters));
        DatabaseRow row;
        ASSERT_TRUE(db.zAddDBToList(path, &row, QLocale::c()));
        EXPECT_EQ(row.path, path);
        EXPECT_EQ(row.cells, k.cells);
    }
    // The decimal separator is the user's.
    DatabaseRow row;
    // The same file formatted with the German locale uses a comma as the decimal separator.
    ASSERT_TRUE(db.zAddDBToList(file(QStringLiteral("third.krd")), &row, QLocale(QLocale::German)));
    EXPECT_EQ(row.cells[1], QStringLiteral("33,3333333333333%/66,6666666666667%"));
}

// A file with bytes after its last record (left by an older writer) opens
// with a log line; the search takes it as well: it certifies, lists and
// searches it, opens its units, and leaves the extra bytes where they are.
TEST_F(SearchFiles, BytesAfterTheLastRecordArePassedOverAndKept)
{
    const QByteArray records = test::databaseBytes({{"Tail V", 0, 0, 1}, {"Tail W", 1, 1, 2}}, {{"Tail F", 1, 0, 1}});
    struct Case {
        const char* name;
        QByteArray extra;
    };
    const Case cases[] = {
        {"one byte", QByteArray(1, '\0')},
        {"a stale record", records.right(120)},
        {"junk", QByteArray(4096, '\xFE')},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The log is removed for each case so it holds only that case's lines.
        QFile::remove(logPath);
        prompts.fake.shown.clear();
        const QByteArray bytes = records + k.extra;
        const QString path = write(QStringLiteral("tail.krd"), bytes);
        ASSERT_TRUE(db.TValidDatabase(path));
        EXPECT_TRUE(prompts.fake.shown.empty());
        const QStringList log = logLines();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(QDir::toNativeSeparators(path)));
        // The single line carries the native path and the number of extra bytes, here 1, 120 or
        // 4096.
        EXPECT_TRUE(log[0].contains(QStringLiteral("%1 bytes after its last record").arg(k.extra.size())));

        DatabaseRow row;
        ASSERT_TRUE(db.zAddDBToList(path, &row, QLocale::c()));
        // Tail V and Tail W give one vehicle per base, hence 50%/50%. Tail F is base 0, hence
        // 100%/0%.
        EXPECT_EQ(row.cells, (QStringList{"2", "50%/50%", "1", "100%/0%"}));
        QStringList names;
        for (const ResultRow& r : db.search({path}, everything()))
            names << r.name;
        EXPECT_EQ(names, (QStringList{"Tail V", "Tail W", "Tail F"}));
        OpenRecorder opener;
        // Each selection gives the path, index, kind, name and type text. The return value counts
        // the units actually opened.
        EXPECT_EQ(db.openSelected({{path, 1, UnitKindCode::Vehicle, "Tail W", "Wheeled"},
                                   {path, 0, UnitKindCode::Fighter, "Tail F", "Aerospace Fighter"}},
                                  opener),
                  2);
        EXPECT_EQ(opener.opened, (QStringList{"V:Tail W", "F:Tail F"}));
        EXPECT_TRUE(prompts.fake.shown.empty());
        // Logged once, when the file was added; the file is as it was.
        EXPECT_EQ(logLines().size(), 1);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // None of the calls rewrote or truncated the file.
        EXPECT_EQ(f.readAll(), bytes);
    }
}

TEST_F(SearchFiles, ResultRowsAndKeys)
{
    std::vector<VehicleSpec> vehicles;
    for (int i = 0; i < 13; ++i)
        vehicles.push_back({QStringLiteral("V%1").arg(i), 0, 0, 1});
    // Index 12 becomes the only hover, and index 5 gets a blank name, so it counts as deleted.
    vehicles[12] = {"Found", 2, 1, 2, 45, 6};
    vehicles[5].name.clear(); // deleted: never matched
    const QString path = write(QStringLiteral("keys.krd"), test::databaseBytes(vehicles, {{"Fight", 2, 1, 3, 75, 7}}));
    SearchCritRec hover = test::everyUnit(kKindVehicle);
    hover.UnitType = 2;
    CriteriaList criteria;
    criteria.add(hover);
    criteria.add(test::everyUnit(kKindFighter));
    const ResultList rows = db.search({path}, criteria);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].texts(), (QStringList{"Found", "Hover", "1", "2", "45", "6", path}));
    // A vehicle key is the path followed by its index; a fighter key puts "F" before the index.
    EXPECT_EQ(rows[0].key(), path + QStringLiteral("12"));
    EXPECT_EQ(rows[1].texts(), (QStringList{"Fight", "OmniFighter", "1", "3", "75", "7", path}));
    EXPECT_EQ(rows[1].key(), path + QStringLiteral("F0"));

    SearchSelRec sel;
    // selectionFromRow turns a key back into index and kind for the given path. A suffix that is
    // no index, as below, is refused.
    ASSERT_TRUE(selectionFromRow(rows[0].key(), path, "Found", "Hover", &sel));
    EXPECT_EQ(sel.Index, 12);
    EXPECT_EQ(sel.kind, UnitKindCode::Vehicle);
    ASSERT_TRUE(selectionFromRow(rows[1].key(), path, "Fight", "OmniFighter", &sel));
    EXPECT_EQ(sel.Index, 0);
    EXPECT_EQ(sel.kind, UnitKindCode::Fighter);
    EXPECT_FALSE(selectionFromRow(path + QStringLiteral("x"), path, "A", "B", &sel));

    // Every named vehicle of the file once with a criterion for all.
    EXPECT_EQ(db.search({path}, everything()).size(), 13);
}

// SortResults: ascending by path in character codes (capitals before small
// letters, "Z" before "Ä", a folder before what lies in it); results of one
// file keep their order.
TEST(SortResults, SortsByPathInCharacterCodesKeepingTheOrderOfOneFile)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int16_t>> in, out;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {{"/a.krd", 3}}, {{"/a.krd", 3}}},
        {"reversed", {{"/c.krd", 0}, {"/b.krd", 1}, {"/a.krd", 2}}, {{"/a.krd", 2}, {"/b.krd", 1}, {"/c.krd", 0}}},
        {"capitals first", {{"/db/a.krd", 0}, {"/db/B.krd", 1}}, {{"/db/B.krd", 1}, {"/db/a.krd", 0}}},
        {"by code, not by letter", {{"/db/\u00c4.krd", 0}, {"/db/Z.krd", 1}}, {{"/db/Z.krd", 1}, {"/db/\u00c4.krd", 0}}},
        {"a shorter path that begins the longer", {{"/db/x.krd2", 0}, {"/db/x.krd", 1}},
         {{"/db/x.krd", 1}, {"/db/x.krd2", 0}}},
        {"one file's results keep their order",
         {{"/b.krd", 7}, {"/a.krd", 5}, {"/b.krd", 2}, {"/a.krd", 9}, {"/b.krd", 4}},
         {{"/a.krd", 5}, {"/a.krd", 9}, {"/b.krd", 7}, {"/b.krd", 2}, {"/b.krd", 4}}},
    };
    // Each record's name carries its index, so the checks below show that the names travel with
    // their records.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<SearchSelRec> sel;
        for (const auto& [path, index] : k.in) {
            SearchSelRec r;
            r.Path = QString::fromUtf8(path);
            r.Index = index;
            r.name = QStringLiteral("U%1").arg(index);
            sel.push_back(r);
        }
        SortResults(sel);
        ASSERT_EQ(sel.size(), k.out.size());
        for (size_t i = 0; i < sel.size(); ++i) {
            EXPECT_EQ(sel[i].Path, QString::fromUtf8(k.out[i].first)) << i;
            EXPECT_EQ(sel[i].Index, k.out[i].second) << i;
            EXPECT_EQ(sel[i].name, QStringLiteral("U%1").arg(k.out[i].second)) << i;
        }
    }
}

TEST_F(SearchFiles, CriteriaRows)
{
    CriteriaList l;
    SearchCritRec hover = test::everyUnit(kKindVehicle);
    hover.UnitType = 2;
    hover.TechLevel = {-1, 0, -1};
    hover.Speed = 5;
    hover.SpeedCmp = kGreaterThan;
    l.add(hover);
    SearchCritRec items = test::everyUnit(kKindVehicle);
    items.TechBase = {-1, 0};
    items.TechLevel = {0, -1, 0};
    items.Tonnage = 40;
    items.TonnageCmp = kLessThan;
    items.ExtraItems = {QStringLiteral("Jump Jets"), QStringLiteral("Minesweeper")};
    l.add(items);
    SearchCritRec omni = test::everyUnit(kKindFighter);
    omni.UnitType = 2;
    omni.TechBase = {0, -1};
    omni.Tonnage = 50;
    omni.TonnageCmp = kEqualTo;
    l.add(omni);
    SearchCritRec conv = test::everyUnit(kKindFighter);
    conv.UnitType = 0;
    l.add(conv);
    l.add(test::everyUnit(kKindFighter));
    // The removed fifth criterion gets no row. The remaining rows keep the keys key0 to key3 from
    // their positions.
    l.markRemoved(4);
    const std::vector<CriteriaRow> rows = zFillCritList(l);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].key, QStringLiteral("key0"));
    // The columns are type, base, levels, tonnage, speed, and the items joined by a comma without
    // a space. A criterion with no items shows an empty last column.
    EXPECT_EQ(rows[0].texts, (QStringList{"Vehicle: Hover", "I.S. or Clan", "Level 1,3", "Any Tonnage",
                                          "Greater than 5", ""}));
    EXPECT_EQ(rows[1].texts, (QStringList{"All Vehicles", "I.S.", "Level 2", "Less than 40", "Any Speed",
                                          "Jump Jets,Minesweeper"}));
    EXPECT_EQ(rows[2].texts, (QStringList{"Fighter: OmniFighter", "Clan", "Level 1,2,3", "Equal to 50", "Any Speed", ""}));
    EXPECT_EQ(rows[3].texts[0], QStringLiteral("Fighter: Conventional Fighter"));
    EXPECT_EQ(rows[3].key, QStringLiteral("key3"));
}

TEST_F(SearchFiles, RecordFactsEqualTheUnitsReadInFull)
{
    EXPECT_TRUE(recordFactsAvailable(UnitKindCode::Vehicle));
    EXPECT_TRUE(recordFactsAvailable(UnitKindCode::Fighter));
    std::vector<VehicleSpec> vehicles;
    std::vector<FighterSpec> fighters;
    for (int i = 0; i < 40; ++i) {
        // The names carry leading and trailing spaces and a non-ASCII letter, so the check covers
        // name reading as well.
        vehicles.push_back({QStringLiteral(" Ünit %1 ").arg(i), int16_t(i % 8), int16_t(i % 2), int16_t(1 + i % 3),
                            int16_t(5 * i), int16_t(i % 11), [i](Vehicle& v) {
                                int16_t k = 0;
                                for (int16_t* f : {&v.EngineType, &v.ArmorType, &v.RotorConfig, &v.HasTurret,
                                                   &v.HasSecTurret, &v.HasSponsonTurrets, &v.HasBridgeLayer,
                                                   &v.BridgeLayerType, &v.HasBulldozer, &v.HasMinesweeper,
                                                   &v.HasCoolantSystem, &v.HasMASHUnit, &v.HasMobileHQ,
                                                   &v.HasAmphibEquip, &v.HasSnowmobileEquip, &v.HasDuneBuggyEquip,
                                                   &v.HasJumpJet, &v.HasSupercharger})
                                    *f = int16_t((i * 7 + k++ * 3) % 5 - 1);
                            }});
        fighters.push_back({QStringLiteral("F%1").arg(i), int16_t(i % 3), int16_t(i % 2), int16_t(1 + i % 3),
                            int16_t(5 + i), int16_t(i % 9), [i](Fighter& f) {
                                f.EngineType = int16_t(i % 3);
                                f.ArmorType = int16_t(i % 2);
                                // Odd fighters get -1 (VTOL jets present) and even ones get 0.
                                f.HasVTOLJets = int16_t(-(i % 2));
                            }});
    }
    ASSERT_TRUE(db.zOpenDB(write(QStringLiteral("facts.krd"), test::databaseBytes(vehicles, fighters))));
    for (int i = 0; i < db.DBVehicles.count(); ++i) {
        // The facts read from the stored record must equal those of the fully read unit for every
        // fact and every unit.
        const UnitFacts fromRecord = factsOf(db.DBVehicles, i);
        const UnitFacts fromUnit = factsOf(db.DBVehicles[i]);
        for (int f = 0; f < kFactCount; ++f)
            EXPECT_EQ(fromRecord[Fact(f)], fromUnit[Fact(f)]) << i << " " << f;
        EXPECT_EQ(nameOf(db.DBVehicles, i), db.DBVehicles[i].Name);
    }
    for (int i = 0; i < db.DBFighters.count(); ++i) {
        const UnitFacts fromRecord = factsOf(db.DBFighters, i);
        const UnitFacts fromUnit = factsOf(db.DBFighters[i]);
        for (int f = 0; f < kFactCount; ++f)
            EXPECT_EQ(fromRecord[Fact(f)], fromUnit[Fact(f)]) << i << " " << f;
        EXPECT_EQ(nameOf(db.DBFighters, i), db.DBFighters[i].Name);
    }
}

TEST_F(SearchFiles, UnitOutOfRangeIsLoggedOncePerSearchWithoutAMessage)
{
    // The file holds Zero (level 0), Good, Base5 (base 5) and the fighter FBad (level 9). Only
    // Good is in range.
    const QString path = write(QStringLiteral("bad.krd"),
                               test::databaseBytes({{"Zero", 0, 0, 0}, {"Good"}, {"Base5", 0, 5, 1}}, {{"FBad", 1, 0, 9}}));
    for (int search = 1; search <= 2; ++search) {
        const ResultList rows = db.search({path}, everything());
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].name, QStringLiteral("Good"));
        // The three bad units are logged again by each search: 3 lines after the first and 6 after
        // the second.
        EXPECT_EQ(logLines().size(), 3 * search);
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
    const QStringList lines = logLines();
    // Vehicles are checked before the fighter, so the fighter's line comes third.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ProcessVehicle: ")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("'Zero'")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("tech level 0")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ProcessFighter: ")));
}

TEST_F(SearchFiles, AFileThatCanNoLongerBeReadIsSkippedWithOneMessageNamingIt)
{
    const QString a = write(QStringLiteral("a.krd"), test::databaseBytes({{"A1"}, {"A2"}}));
    const QString b = write(QStringLiteral("b.krd"), test::databaseBytes({{"B1"}}));
    const QString c = write(QStringLiteral("c.krd"), test::databaseBytes({{"C1"}}));
    struct Case {
        const char* what;
        QByteArray bytes; // empty: the file is deleted
        const char* title;
    };
    QByteArray damaged = test::databaseBytes({{"B1"}, {"B2"}});
    // Five bytes are cut off the end of a two-vehicle file, so its records are incomplete.
    damaged.chop(5);
    const Case cases[] = {
        {"replaced by another file", QByteArray("just some text, not a database at all"), "Unable to certify"},
        {"now version 1", test::databaseBytes({{"B1"}}, {}, 1), "Wrong DB version"},
        {"cut short", damaged, "Error"},
        {"deleted", QByteArray(), "Error"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.bytes.isEmpty())
            QFile::remove(b);
        else
            test::writeFile(b, k.bytes);
        prompts.fake.shown.clear();
        // The search skips b with one message naming it. Results from a and c keep their order
        // around it.
        const ResultList rows = db.search({a, b, c}, everything());
        QStringList names, paths;
        for (const ResultRow& r : rows)
            names << r.name, paths << r.path;
        EXPECT_EQ(names, (QStringList{"A1", "A2", "C1"}));
        EXPECT_EQ(paths, (QStringList{a, a, c}));
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, QLatin1String(k.title));
        EXPECT_TRUE(prompts.fake.shown[0].text.contains(QDir::toNativeSeparators(b)));
        // The lists of the failed read are empty, not the previous file's.
        EXPECT_FALSE(db.zOpenDB(b));
        EXPECT_TRUE(db.DBVehicles.isBlank(0));
        EXPECT_EQ(db.DBVehicles.count(), 1);
        EXPECT_TRUE(db.DBFighters.isBlank(0));
    }
}

// A huge file with a sound header and junk after it is refused on its
// counts, without being read whole (2 GiB, sparse: no disk space taken).
TEST_F(SearchFiles, AHugeDamagedFileIsRefusedWithoutBeingRead)
{
    QByteArray head = test::databaseBytes({{"H1"}});
    // 32 bytes of a valid file are kept; the 4096 bytes of junk make up the counts read after
    // them.
    head.truncate(32); // header, version, then the vehicle bound as junk
    head += QByteArray(4096, '\xFE');
    const QString huge = file(QStringLiteral("huge.krd"));
    // The file's length is set without writing its data; where that is not possible, the test is
    // skipped rather than writing 2 GiB.
    if (!test::writeSparseFile(huge, head, qint64(2) << 30))
        GTEST_SKIP() << "no sparse files here";
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(db.zOpenDB(huge));
    // A read of the whole 2 GiB file could not finish within this bound.
    EXPECT_LT(t.elapsed(), test::timeLimitMs(200));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QDir::toNativeSeparators(huge)));
    EXPECT_TRUE(db.DBVehicles.isBlank(0));
    QFile::remove(huge);
}

// The units a command reads are let go when it ends: a search of large
// files holds no file's units afterwards.
TEST_F(SearchFiles, EveryCommandLetsGoOfTheUnitsItRead)
{
    const QString path = write(QStringLiteral("held.krd"), test::databaseBytes({{"H0"}, {"H1"}}, {{"HF"}}));
    // After each command, both lists must be back to a single blank entry.
    const auto expectReleased = [this](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(db.DBVehicles.count(), 1);
        EXPECT_TRUE(db.DBVehicles.isBlank(0));
        EXPECT_EQ(db.DBFighters.count(), 1);
        EXPECT_TRUE(db.DBFighters.isBlank(0));
    };
    ASSERT_TRUE(db.TValidDatabase(path));
    expectReleased("the test of a file");
    DatabaseRow row;
    ASSERT_TRUE(db.zAddDBToList(path, &row, QLocale::c()));
    expectReleased("adding it to the list");
    EXPECT_EQ(db.search({path}, everything()).size(), 3);
    expectReleased("a search");
    OpenRecorder opener;
    EXPECT_EQ(db.openSelected({{path, 1, UnitKindCode::Vehicle, "H1", "Tracked"}}, opener), 1);
    expectReleased("opening a result");
}

TEST_F(SearchFiles, OpenSelectedReadsEachFileAgainAndSkipsUnitsThatMoved)
{
    const QString a = write(QStringLiteral("a.krd"), test::databaseBytes({{"A0"}, {"A1", 2}}, {{"FA", 1}}));
    const QString b = write(QStringLiteral("b.krd"), test::databaseBytes({{"B0"}}));
    const ResultList rows = db.search({a, b}, everything());
    ASSERT_EQ(rows.size(), 4);
    std::vector<SearchSelRec> sel;
    // The selection is built in the order A1, B0, A0, FA from the search order A0, A1, FA, B0. The
    // opened list below follows the selection's order.
    for (const ResultRow& r : {rows[1], rows[3], rows[0], rows[2]}) {
        const QStringList t = r.texts();
        SearchSelRec s;
        ASSERT_TRUE(selectionFromRow(r.key(), r.path, t[0], t[1], &s));
        sel.push_back(s);
    }
    OpenRecorder opener;
    EXPECT_EQ(db.openSelected(sel, opener), 4);
    EXPECT_EQ(opener.opened, (QStringList{"V:A1", "V:B0", "V:A0", "F:FA"}));
    EXPECT_TRUE(prompts.fake.shown.empty());

    // a.krd changed: A1 was deleted and another vehicle took index 0; b.krd
    // is gone. Only the fighter is still where it was.
    test::writeFile(a, test::databaseBytes({{"Other"}, {""}}, {{"FA", 1}}));
    QFile::remove(b);
    opener.opened.clear();
    EXPECT_EQ(db.openSelected(sel, opener), 1);
    EXPECT_EQ(opener.opened, (QStringList{"F:FA"}));
    QStringList titles;
    for (const auto& m : prompts.fake.shown)
        titles << m.title;
    EXPECT_EQ(titles, (QStringList{"Database changed", "Error", "Database changed"}));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("A1")));

    // An index past the list, and a type that changed under the same name.
    test::writeFile(a, test::databaseBytes({{"A0", 5}}, {{"FA", 1}}));
    prompts.fake.shown.clear();
    opener.opened.clear();
    EXPECT_EQ(db.openSelected({sel[0], sel[2]}, opener), 0);
    EXPECT_EQ(prompts.fake.shown.size(), 2u);
}

TEST_F(SearchFiles, SameFileThroughALinkOrDotDot)
{
    const QString a = write(QStringLiteral("a.krd"), test::databaseBytes({}));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(a, file(QStringLiteral("sub/link.krd"))));
    EXPECT_TRUE(SearchDatabases::sameFile(a, file(QStringLiteral("sub/link.krd"))));
    EXPECT_TRUE(SearchDatabases::sameFile(a, file(QStringLiteral("sub/../a.krd"))));
    // A.krd was never created, so a name that differs only in letter case is not the same file.
    EXPECT_FALSE(SearchDatabases::sameFile(a, file(QStringLiteral("A.krd"))));
}

} // namespace
} // namespace korvath::search
