// What one line of an older text database can become: ammunition beyond
// what its unit can carry (for a vehicle, with its cargo space and
// passengers) is refused as a bad line, naming it, before it becomes
// entries. A fighter line of 132 bytes once became 12,800 entries and froze
// the program for two minutes; 4,000 vehicle lines of carried ammunition,
// 3,821 entries each, took 46 minutes.
#include "legacy/importv2.h"
#include "legacy/vdtfile.h"

#include "core/convdata.h"
#include "core/errorreport.h"
#include "core/itemindex.h"

#include "allocations.h"
#include "denselines.h"
#include "legacy_support.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>

namespace korvath::legacy {
namespace {

const QByteArray kHead = "Korvath Database, Certified\r\n";
const QByteArray kFighter = "Fighter,0,0,0,Hawk,50,6,1,5,20,15,25,10,5,0,5,10,0,0,";

QByteArray repeated(const QByteArray& item, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += item;
    return out;
}

// A line converted as the import converts it: the refusal's problem text
// (empty when it converts) and the entries it became; and what its
// conversion cost: the log texts it made, the passes through the unit's
// item list, the entries taken into its sums and the catalogue facts
// compared.
struct Converted {
    QString refusal;
    int32_t number = 0; // the refusal's error number
    int entries = 0;
    int64_t logTexts = 0;
    uint64_t listPasses = 0;
    uint64_t sumSteps = 0;
    uint64_t factChecks = 0;
    uint64_t allocations = 0; // the heap allocations of its conversion
};

// With shared, the line is converted into that report, as a line of a
// whole file is.
Converted convertLine(const QByteArray& line, ImportReport* shared = nullptr)
{
    QBuffer in;
    in.setData(kHead + line + "\r\n");
    in.open(QIODevice::ReadOnly);
    const VdtRead read = readVdt(in);
    Converted c;
    EXPECT_EQ(read.outcome, VdtRead::Outcome::Ok) << read.problem.toStdString();
    if (read.outcome != VdtRead::Outcome::Ok) {
        c.refusal = QStringLiteral("not read: ") + read.problem;
        return c;
    }
    QString problem;
    ImportReport own;
    ImportReport& report = shared ? *shared : own;
    const int64_t texts = report.itemTextsMade();
    const uint64_t passes = gItemListPasses;
    const uint64_t steps = gItemSumSteps;
    const uint64_t checks = gCatalogueFactChecks;
    const uint64_t allocations = test::allocationsSoFar();
    try {
        if (!read.vehicles.empty()) {
            V2VehicleRec rec;
            EXPECT_TRUE(readVehicleLine(in, QStringLiteral("line.vdt"), read.vehicles.front(), &rec, &problem));
            c.entries = convertVehicle(rec, report)->WeaponCount();
        } else {
            V2FighterRec rec;
            EXPECT_TRUE(readFighterLine(in, QStringLiteral("line.vdt"), read.fighters.front(), &rec, &problem));
            c.entries = convertFighter(rec, report)->WeaponCount();
        }
    } catch (const ConversionFailure& failure) {
        c.number = failure.number;
        c.refusal = failure.problem;
    }
    c.logTexts = report.itemTextsMade() - texts;
    c.listPasses = gItemListPasses - passes;
    c.sumSteps = gItemSumSteps - steps;
    c.factChecks = gCatalogueFactChecks - checks;
    c.allocations = test::allocationsSoFar() - allocations;
    return c;
}

class ImportBound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.loaded);
        ASSERT_TRUE(TLoadConversionData());
    }
    test::BuiltProgramDir dir;
    test::PromptScope prompts;
};

TEST_F(ImportBound, AmmunitionBeyondWhatTheUnitCanCarryIsRefusedNamingTheLine)
{
    struct Case {
        const char* what;
        QByteArray line;
        const char* refusal; // empty: the line converts into entries
        int entries;
    };
    const QByteArray carrier = "Vhl,0,0,0,Carrier,50,4,1,1,4,4,4,4,0,0,AC/2;0;";
    const Case cases[] = {
        {"the 132-byte fighter line", kFighter + "AC/20 ammo (32000);1-0;AC/20 ammo (32000);1-0;",
         "line 2, fighter 'Hawk': item 1 'AC/20 ammo (32000)' brings its ammunition to 6400 tons, beyond the 50 "
         "tons the fighter can carry",
         0},
        {"a fighter with as many tons of ammunition as it weighs", kFighter + "AC/20 ammo (200);1-0;AC/20 ammo (50);1-1;",
         "", 50},
        {"a fighter with a ton more", kFighter + "AC/20 ammo (200);1-0;Medium Laser;1-2;AC/20 ammo (55);1-1;",
         "line 2, fighter 'Hawk': item 3 'AC/20 ammo (55)' brings its ammunition to 51 tons, beyond the 50 tons the "
         "fighter can carry",
         0},
        {"a fighter of more than the heaviest tonnage",
         "Fighter,0,0,1,Hawk,200,6,1,5,20,15,25,10,5,0,5,10,0,0,AC/20 ammo (255);1-0;",
         "line 2, fighter 'Hawk': its tonnage 200 lies outside the 5 to 50 tons of its type", 0},
        {"a fighter with four items a ton besides its ammunition",
         kFighter + repeated("Machine Gun;1-0;", 200) + "AC/20 ammo (100);1-1;", "", 220},
        {"a fighter line of one item more", kFighter + repeated("Small Laser;1-0;", 201),
         "line 2, fighter 'Hawk': item 201 'Small Laser' is more than the 200 items besides ammunition (four a ton) "
         "the fighter can carry",
         0},
        {"a vehicle with as many tons of carried ammunition as it weighs", carrier + repeated("AC/2 ammo (45);5;", 50),
         "", 51},
        {"a vehicle line of carried ammunition", carrier + repeated("AC/2 ammo (45);5;", 3820),
         "line 2, vehicle 'Carrier': item 52 'AC/2 ammo (45)' goes beyond the 50 tons of ammunition, cargo and "
         "passengers the vehicle can carry",
         0},
        {"cargo space and passengers count with it",
         carrier + repeated("AC/2 ammo (45);5;", 20) + repeated("Cargo Space;5;", 20) + repeated("Passengers;5;", 20),
         "line 2, vehicle 'Carrier': item 52 'Passengers' goes beyond the 50 tons of ammunition, cargo and passengers "
         "the vehicle can carry",
         0},
        {"a vehicle of more than its type's heaviest tonnage",
         "Vhl,0,0,2,Skimmer,200,4,1,1,4,4,4,4,0,0," + repeated("Cargo Space;5;", 51),
         "line 2, vehicle 'Skimmer': its tonnage 200 lies outside the 5 to 50 tons of its type", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted converted = convertLine(c.line);
        EXPECT_EQ(converted.refusal.toStdString(), c.refusal);
        EXPECT_EQ(converted.number, *c.refusal ? err::InvalidData : 0);
        EXPECT_EQ(converted.entries, c.entries);
    }
}

// Whatever tonnage a line's field spells, its unit holds no more entries
// than the heaviest unit of its type could (its item slots and, a ton an
// entry, the ammunition, cargo and passengers it may carry; a fighter's
// ammunition and four items a ton besides): a tonnage outside its type's
// range is refused naming the line, before anything is built. Every
// vehicle type and both fighter types, over every tonnage around the range
// and others across the 16-bit range, each with a line that fills the unit
// as far as its tonnage lets it and one of far more items than any unit
// holds (TAGs and ammunition; the speed 4 of some once ended in an
// overflow instead).
TEST_F(ImportBound, NoUnitHoldsMoreEntriesThanTheHeaviestOfItsTypeCould)
{
    struct Kind {
        const char* noun;
        int16_t type, lightest, heaviest;
    };
    // The tonnage ranges of the game: vehicle types 0 to 7, then the
    // fighters (field 0 aerospace, else conventional).
    const Kind kinds[] = {{"vehicle", 0, 5, 100},   {"vehicle", 1, 5, 80},   {"vehicle", 2, 5, 50},
                          {"vehicle", 3, 5, 30},    {"vehicle", 4, 5, 100},  {"vehicle", 5, 5, 300},
                          {"vehicle", 6, 5, 300},   {"vehicle", 7, 100, 200}, {"fighter", 0, 5, 100},
                          {"fighter", 1, 5, 50}};
    std::mt19937 rng(11);
    int converted = 0, refused = 0;
    for (const Kind& k : kinds) {
        const bool vehicle = QLatin1String(k.noun) == QLatin1String("vehicle");
        const int heaviestEntries =
            vehicle ? Vehicle::itemSlots(k.heaviest) + k.heaviest : k.heaviest + 4 * k.heaviest;
        std::vector<int> tonnages = {INT16_MIN, -5, -1, 0, 301, 1000, 6540, 20000, INT16_MAX};
        for (int t = k.lightest - 3; t <= k.heaviest + 3; ++t)
            tonnages.push_back(t);
        for (int i = 0; i < 20; ++i)
            tonnages.push_back(std::uniform_int_distribution<int>(INT16_MIN, INT16_MAX)(rng));
        for (int tons : tonnages) {
            const bool inRange = tons >= k.lightest && tons <= k.heaviest;
            const QByteArray head = vehicle ? "Vhl,0,0," + QByteArray::number(k.type) + ",Big," + QByteArray::number(tons)
                                                  + (tons % 2 ? ",4" : ",0") + ",1,1,4,4,4,4,0,0,"
                                            : "Fighter,0,0," + QByteArray::number(k.type) + ",Big,"
                                                  + QByteArray::number(tons) + ",6,1,5,20,15,25,10,5,0,5,10,0,0,";
            // As full as the tonnage lets it be (within a line's 64 KiB),
            // and far fuller.
            const int fill = std::clamp(tons, 0, vehicle ? 1000 : 300);
            const QByteArray full =
                vehicle ? repeated("TAG;0;", std::max(Vehicle::itemSlots(static_cast<int16_t>(fill)) - 1, 0))
                              + repeated("AC/2 ammo (45);5;", fill)
                        : repeated("Small Laser;1-0;", 4 * fill) + repeated("AC/20 ammo (5);1-1;", fill);
            const QByteArray fuller = vehicle ? repeated("TAG;0;", 6540) + repeated("AC/2 ammo (45);5;", 100)
                                              : repeated("TAG;1-0;", 6000) + "AC/20 ammo (32000);1-1;";
            // (the fuller line at every fifth tonnage of the range, to keep
            // the test short)
            std::vector<const QByteArray*> lines{&full};
            if (!inRange || tons % 5 == 0)
                lines.push_back(&fuller);
            for (const QByteArray* line : lines) {
                const QByteArray& items = *line;
                SCOPED_TRACE(testing::Message() << k.noun << " type " << k.type << ", " << tons << " tons, "
                                                << items.size() << " bytes of items");
                const Converted c = convertLine(head + items);
                EXPECT_LE(c.entries, heaviestEntries);
                if (!c.refusal.isEmpty()) {
                    ++refused;
                    EXPECT_TRUE(c.refusal.startsWith(QStringLiteral("line 2, %1 'Big': ").arg(QLatin1String(k.noun))))
                        << c.refusal.toStdString();
                } else {
                    ++converted;
                }
                if (!inRange) {
                    EXPECT_EQ(c.refusal, QStringLiteral("line 2, %1 'Big': its tonnage %2 lies outside the %3 to %4 tons "
                                                        "of its type")
                                             .arg(QLatin1String(k.noun))
                                             .arg(tons)
                                             .arg(k.lightest)
                                             .arg(k.heaviest));
                    EXPECT_EQ(c.number, err::InvalidData);
                } else if (&items == &full) {
                    // A unit as full as its tonnage lets it be converts whole.
                    EXPECT_EQ(c.refusal, QString());
                    EXPECT_EQ(c.entries, vehicle ? Vehicle::itemSlots(static_cast<int16_t>(tons)) - 1 + tons : 5 * tons);
                }
            }
        }
    }
    EXPECT_GT(converted, 500);
    EXPECT_GT(refused, 500);
}

// A value far outside what the editor offers, within a tonnage of the
// type's range, that takes a rule past 16 bits (a speed of 32,767 makes an
// engine rating of millions) refuses the line naming it, as every bad line
// is, not as an error report of its own.
TEST_F(ImportBound, ARuleFailureRefusesTheLineNamingIt)
{
    struct Case {
        const char* what;
        QByteArray line;
        int32_t number;
        const char* refusal;
    };
    const Case cases[] = {
        {"a vehicle's speed", "Vhl,0,0,0,Fast,100,32767,1,1,4,4,4,4,0,0,Medium Laser;0;", err::Overflow,
         "line 2, vehicle 'Fast': Overflow"},
        {"a fighter's thrust", "Fighter,0,0,0,Fast,100,32767,1,5,20,15,25,10,5,0,5,10,0,0,Medium Laser;1-0;",
         err::Overflow, "line 2, fighter 'Fast': Overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted converted = convertLine(c.line);
        EXPECT_EQ(converted.refusal.toStdString(), c.refusal);
        EXPECT_EQ(converted.number, c.number);
    }
}

// Through the menu command's own path: the error report names the line,
// and nothing is written.
TEST_F(ImportBound, TheRefusedLineEndsTheImportWithNothingWritten)
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath(QStringLiteral("old.vdt"));
    const QString target = tmp.filePath(QStringLiteral("new.krd"));
    const QByteArray line = kFighter + "AC/20 ammo (32000);1-0;AC/20 ammo (32000);1-0;";
    test::writeFile(source, kHead + "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,1,Medium Laser;1;\r\n" + line + "\r\n");
    EXPECT_FALSE(writeImportedDatabase(source, target));
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    const QString text = prompts.fake.shown[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("Function: ConvertV2DB"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("line 3, fighter 'Hawk': item 1 'AC/20 ammo (32000)'"))) << text.toStdString();
}

// What a line of many items costs follows from its bytes: of the log
// lines its items ask for, the text of only those the log takes is made
// (three a unit, five hundred an import; each of 16 million items made its
// own before), the unit's item list is gone through a few dozen times
// however long it grows (a fighter's first 32 items made 560 passes
// before), each item is taken into the unit's sums once as it is added and
// once by the unit's last count (a vehicle's item placed after it was added
// was taken in again), and the catalogue facts its sums were taken with are
// compared once for the unit, not once for each item (a unit of eighty
// weapon kinds compared each kind at each of its 500 items before: a file
// of such lines took twice as long as one of few kinds). Fighters and
// vehicles, items at locations their unit lacks and at those it has, and
// items of every kind the table knows.
TEST_F(ImportBound, ALinesCostFollowsFromItsBytes)
{
    // The weapons and ammunition the conversion table knows, by their
    // names in lines.
    QList<QByteArray> weapons, ammunition;
    for (const ConvRec& c : gConvData) {
        const QByteArray name = c.Name.toLatin1();
        if (name.contains(',') || name.contains(';') || name.contains('"'))
            continue; // not in a line's item list
        if (ConversionTable::isAmmoEntry(c))
            ammunition << name;
        else if (!name.startsWith("Cargo") && name != "Passengers" && name != "Ferro Aluminum")
            weapons << name;
    }
    ASSERT_GE(weapons.size(), 50);
    ASSERT_GE(ammunition.size(), 15);
    const auto items = [](const QList<QByteArray>& names, int n, const QByteArray& at) {
        QByteArray out;
        for (int k = 0; k < n; ++k)
            out += names.at(k % names.size()) + ';' + at + ';';
        return out;
    };
    const QByteArray fighter = "Fighter,0,0,0,Hawk,100,6,1,5,20,15,25,10,5,0,5,10,0,0,";
    const QByteArray ferroFighter = "Fighter,0,0,0,Hawk,100,6,1,5,20,15,25,10,5,1,5,10,0,0,";
    const QByteArray ship = "Vhl,0,0,5,Barge,300,2,1,10,40,40,40,0,0,0,";
    struct Case {
        const char* what;
        QByteArray line;
        int entries;
        int logged; // item log lines the line asks for
        int kinds;  // weapon numbers it holds
    };
    const QList<QByteArray> smallLaser{"Small Laser"}, ac20Ammo{"AC/20 ammo (5)"};
    const QList<QByteArray> ac2{"AC/2"}, ac2Ammo{"AC/2 ammo (45)"};
    const Case cases[] = {
        {"fighter items at a location no fighter has",
         fighter + items(smallLaser, 400, "5-0") + items(ac20Ammo, 100, "5-0"), 500, 500, 2},
        {"fighter items past their location's slots", fighter + items(smallLaser, 400, "4-5"), 400, 400, 1},
        {"fighter items at the internal location", fighter + items(smallLaser, 400, "6-0"), 400, 400, 1},
        {"fighter items at slots the armor takes", ferroFighter + items(smallLaser, 400, "2-0"), 400, 400, 1},
        {"vehicle items at a location no vehicle has", ship + items(ac2, 50, "7") + items(ac2Ammo, 300, "7"), 350,
         350, 2},
        {"vehicle items in a turret the vehicle lacks", ship + items(ac2, 50, "1") + items(ac2Ammo, 300, "1"), 350,
         350, 2},
        {"fighter items of every kind", fighter + items(weapons, 400, "1-0") + items(ammunition, 100, "1-1"), 500, 0,
         static_cast<int>(std::min(weapons.size(), qsizetype(400)) + std::min(ammunition.size(), qsizetype(100)))},
        {"vehicle items of fifty kinds and fifteen of ammunition",
         ship + items(weapons.mid(0, 50), 50, "0") + items(ammunition.mid(0, 15), 300, "5"), 350, 0, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted converted = convertLine(c.line);
        ASSERT_EQ(converted.refusal.toStdString(), "");
        EXPECT_EQ(converted.entries, c.entries);
        EXPECT_EQ(converted.logTexts, std::min(c.logged, ImportReport::kUnitLogLines));
        EXPECT_LE(converted.listPasses, 60u);
        // Besides the passes over the first few items, before the list keeps its index.
        EXPECT_LE(converted.sumSteps, 2u * static_cast<uint64_t>(c.entries) + 64u);
        EXPECT_LE(converted.factChecks, 4u * static_cast<uint64_t>(c.kinds));
    }

    // A whole file of such lines: no more texts than the log of an import takes.
    ImportReport report;
    const QByteArray line = fighter + items(smallLaser, 400, "5-0");
    for (int unit = 0; unit < 300; ++unit)
        ASSERT_EQ(convertLine(line, &report).refusal.toStdString(), "");
    EXPECT_LE(report.itemTextsMade(), ImportReport::kImportLogLines);
    EXPECT_GE(report.itemTextsMade(), ImportReport::kImportLogLines / (ImportReport::kUnitLogLines + 1));
    report.finish(false);
}

// A log line the log leaves out is never made, neither in the log nor at
// the call that would give it: a line whose every item asks for one (350
// naval items at a location no vehicle has, 500 fighter items at one no
// fighter has; the log takes kUnitLogLines of a unit's) allocates no more
// than the same line with every item placed, but for the lines the log
// takes. A text made for each item before the log looked (one allocation
// an item at least) cost a 262 MB file of such lines 11 to 16 million.
TEST_F(ImportBound, ALogLineLeftOutIsNeverMade)
{
    const test::ScopedLog log;
    const struct {
        const char* what;
        bench::DenseShape unplaced, placed;
        int entries;
    } cases[] = {
        {"naval vehicle items at a location no vehicle has", bench::DenseShape::NavalUnplaced,
         bench::DenseShape::NavalPlaced, 350},
        {"fighter items at a location no fighter has", bench::DenseShape::FightersUnplaced,
         bench::DenseShape::FightersPlaced, 500},
    };
    // What a line written to the log may allocate (its text, its bytes).
    constexpr uint64_t kPerLineTaken = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted placed = convertLine(bench::denseLine(c.placed, 1));
        const Converted unplaced = convertLine(bench::denseLine(c.unplaced, 1));
        ASSERT_EQ(placed.refusal.toStdString(), "");
        ASSERT_EQ(unplaced.refusal.toStdString(), "");
        EXPECT_EQ(placed.entries, c.entries);
        EXPECT_EQ(unplaced.entries, c.entries);
        EXPECT_EQ(unplaced.logTexts, ImportReport::kUnitLogLines);
        std::cout << "[ figure   ] " << c.what << ": " << unplaced.allocations << " allocations, placed "
                  << placed.allocations << std::endl;
        EXPECT_LE(unplaced.allocations, placed.allocations + (ImportReport::kUnitLogLines + 1) * kPerLineTaken);
    }
}

} // namespace
} // namespace korvath::legacy
