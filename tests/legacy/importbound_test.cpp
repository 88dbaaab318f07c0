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

#include "legacy_support.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
// (empty when it converts) and the entries it became.
struct Converted {
    QString refusal;
    int entries = 0;
};

Converted convertLine(const QByteArray& line)
{
    QBuffer in;
    in.setData(kHead + line + "\r\n");
    in.open(QIODevice::ReadOnly);
    const VdtRead read = readVdt(in);
    EXPECT_EQ(read.outcome, VdtRead::Outcome::Ok) << read.problem.toStdString();
    Converted c;
    QString problem;
    ImportReport report;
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
        EXPECT_EQ(failure.number, err::InvalidData);
        c.refusal = failure.problem;
    }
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
         "line 2, fighter 'Hawk': item 1 'AC/20 ammo (255)' brings its ammunition to 51 tons, beyond the 50 tons the "
         "fighter can carry",
         0},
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
         "line 2, vehicle 'Skimmer': item 51 'Cargo Space' goes beyond the 50 tons of ammunition, cargo and "
         "passengers the vehicle can carry",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted converted = convertLine(c.line);
        EXPECT_EQ(converted.refusal.toStdString(), c.refusal);
        EXPECT_EQ(converted.entries, c.entries);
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

} // namespace
} // namespace korvath::legacy
