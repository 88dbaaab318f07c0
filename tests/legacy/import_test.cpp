// The import of previous-generation text databases ("&Open V2 Database"),
// run as the menu command runs it, on .vdt byte strings.
#include "legacy/importv2.h"
#include "legacy/vdtfile.h"

#include "fighter/editorrules.h"
#include "vehicle/editorrules.h"

#include "core/convdata.h"
#include "core/errorreport.h"
#include "core/indicators.h"
#include "core/userfiles.h"
#include "core/version.h"

#include "legacy_support.h"
#include "../database/asuser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <utility>

#include <malloc.h>
#include <unistd.h>

namespace korvath::legacy {
namespace {

const QByteArray kHead = "Korvath Database, Certified\r\n";

// Records the progress dialog and presses Cancel when told to.
class FakeIndicators : public Indicators {
public:
    struct Opened {
        QString title, info;
        int16_t maximum;
    };
    std::vector<Opened> opened;
    std::vector<QString> updates;
    int cancelAt = -1; // the update that answers Cancel
    int polls = 0;      // questions asked within a unit
    int cancelAtPoll = -1; // the question answered with Cancel, and every later one
    int closes = 0;
    QStringList busy;
    std::function<void()> onUpdate; // runs at every update
    std::function<void()> onOpen;   // runs when the dialog opens

    void openProgress(const QString& t, const QString& i, int16_t m) override
    {
        if (onOpen)
            onOpen();
        opened.push_back({t, i, m});
    }
    bool updateProgress(const QString& info, int16_t) override
    {
        if (onUpdate)
            onUpdate();
        updates.push_back(info);
        return static_cast<int>(updates.size()) != cancelAt;
    }
    bool progressCancelled() override { return ++polls >= cancelAtPoll && cancelAtPoll > 0; }
    void closeProgress() override { ++closes; }
    void showMiniProg(const QString& text) override { busy << text; }
};

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.loaded);
        setIndicators(&indicators);
        // An open database that a failed import must leave alone.
        openDb = tmp.filePath(QStringLiteral("open.krd"));
        ASSERT_TRUE(QFile::copy(test::builtSampleDatabase(), openDb));
        ASSERT_TRUE(zOpenDatabase(openDb));
        openBytes = test::readFile(openDb);
        firstVehicle = gVehicles[0].Name;
    }
    // A disk without room, for the cases whose write must fail.
    std::optional<test::ScopedFullDisk> fullDisk;
    void TearDown() override
    {
        setIndicators(nullptr);
        fullDisk.reset();
        gVehicles.clear();
        gFighters.clear();
        gOpenDBFile.clear();
    }

    // Runs the command on source bytes with the target name given.
    void run(const QByteArray& vdt, const QString& targetName = QStringLiteral("new.krd"))
    {
        source = tmp.filePath(QStringLiteral("old.vdt"));
        test::writeFile(source, vdt);
        runOn(source, targetName);
    }
    // Runs the command on the file at path.
    void runOn(const QString& path, const QString& targetName = QStringLiteral("new.krd"))
    {
        source = path;
        target = targetName.isEmpty() ? QString() : tmp.filePath(targetName);
        dialogs.answers = {source, target};
        mnuFileOpenV2_Click(dialogs);
    }

    bool openDatabaseUntouched() const
    {
        return gOpenDBFile == openDb && gVehicles[0].Name == firstVehicle && test::readFile(openDb) == openBytes;
    }

    QStringList titles() const
    {
        QStringList t;
        for (const auto& s : prompts.fake.shown)
            t << s.title;
        return t;
    }

    test::BuiltProgramDir dir;
    test::PromptScope prompts;
    test::FakeDialogs dialogs;
    FakeIndicators indicators;
    QTemporaryDir tmp;
    QString openDb, source, target, firstVehicle;
    QByteArray openBytes;
};

TEST_F(ImportTest, AsksForBothFilesConvertsAndOpensTheNewDatabase)
{
    run(kHead + "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,1,Medium Laser;1;\r\n");
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].kind, QStringLiteral("open"));
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Open"));
    EXPECT_EQ(dialogs.asked[0].filter, QStringLiteral("V2 Databases (*.vdt)|*.vdt"));
    EXPECT_EQ(dialogs.asked[0].dir, zDefaultDatabaseFolder());
    EXPECT_EQ(dialogs.asked[1].kind, QStringLiteral("target"));
    EXPECT_EQ(dialogs.asked[1].title, QStringLiteral("Open"));
    EXPECT_EQ(dialogs.asked[1].filter, QStringLiteral("V3 Databases (*.krd)|*.krd"));
    EXPECT_EQ(dialogs.asked[1].dir, zDefaultDatabaseFolder());
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::None);
    EXPECT_EQ(prompts.fake.shown[0].title, appTitle());
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("Please select the name for the new database..."));
    // Reading, then converting each kind, in the progress dialog with its
    // Cancel button.
    EXPECT_TRUE(indicators.busy.isEmpty());
    ASSERT_EQ(indicators.opened.size(), 3u);
    EXPECT_EQ(indicators.opened[0].title, QStringLiteral("Reading"));
    EXPECT_EQ(indicators.opened[0].info, QStringLiteral("Reading old database..."));
    EXPECT_EQ(indicators.opened[0].maximum, 100);
    EXPECT_EQ(indicators.opened[1].title, QStringLiteral("Converting"));
    EXPECT_EQ(indicators.opened[1].info, QStringLiteral("Converting vehicles..."));
    EXPECT_EQ(indicators.opened[2].info, QStringLiteral("Converting Fighters..."));
    EXPECT_EQ(indicators.opened[2].maximum, 1);

    EXPECT_EQ(gOpenDBFile, target);
    ASSERT_EQ(gVehicles.count(), 1);
    EXPECT_EQ(gVehicles[0].Name, QStringLiteral("Plain"));
    EXPECT_TRUE(gFighters.isBlank(0));
    EXPECT_EQ(test::readFile(openDb), openBytes);
}

// The fixture line by line: what each unit becomes once the new file is
// opened again.
TEST_F(ImportTest, UnitsAreBuiltByTheirRules)
{
    const QByteArray vdt = kHead
        // tech level field 2; a quoted name with a comma; an item the table
        // lacks between found ones; a location the vehicle has not
        + "Vhl,0,2,0,\"Tank, Heavy\",50,4,1,8,30,26,20,26,0,1,"
          "Medium Laser;1;Unknown Gun;0;LRM 10;0;LRM 10 ammo (12);5;Medium Laser;9;\r\n"
        // ends in a lone CR: no turret, so its turret armor and turret item
        // have no place
        + "Vhl,0,0,1,NoTurret,40,4,1,5,20,20,20,7,0,0,Medium Laser;1;\r"
        // a V.T.O.L. takes field 12 as rotor armor
        + "Vhl,0,0,3,Rotor,25,9,1,2,8,8,6,2,0,0,\r\n"
        // unnamed: dropped by itself
        + "Vhl,0,0,0,,20,4,1,1,0,0,0,0,0,0,\r\n"
        // a lone LF stays in the line; the name is not trimmed
        + "Vhl,0,0,0, Two\nLines ,20,4,1,1,4,4,4,4,0,0,\r\n"
        // ferro-aluminum first: its wing slots, a slot past the nose's six and
        // ammunition by the ton (30 and 10 shots of a 15-shot entry)
        + "Fighter,0,0,0,\"Hawk\",30,6,1,5,20,15,25,10,5,1,5,10,0,0,"
          "Ferro Aluminum;0-0;Medium Laser;2-0;Medium Laser;1-5;SRM 6 ammo (30);4-0;SRM 6 ammo (10);4-1;"
          "LRM 5;1-7;\r\n"
        + "Fighter,0,1,1,Crop,20,4,0,2,8,6,6,3,3,0,2,0,0,0,\r\n";
    run(vdt);
    ASSERT_EQ(gOpenDBFile, target);
    QStringList expected{QStringLiteral("The Korvath 3.0"), QStringLiteral("Unable to find weapon")};
    EXPECT_EQ(titles(), expected);
    EXPECT_EQ(prompts.fake.shown[1].icon, UserPrompt::Icon::Critical);
    EXPECT_EQ(prompts.fake.shown[1].text,
              QStringLiteral("Unable to find weapon 'Unknown Gun' in conversion database. This weapon will not be added "
                             "to the converted vehicle named Tank, Heavy."));

    ASSERT_EQ(gVehicles.count(), 4);
    const Vehicle& tank = gVehicles[0];
    EXPECT_EQ(tank.Name, QStringLiteral("Tank, Heavy"));
    EXPECT_EQ(tank.TechBase, 0);
    EXPECT_EQ(tank.TechLevel, 3);
    EXPECT_EQ(tank.TurretArmor, 26);
    EXPECT_EQ(tank.LeftArmor, 26);
    EXPECT_EQ(tank.RightArmor, 26);
    const std::vector<VhlWeaponEntry> tankItems = tank.usedItems();
    ASSERT_EQ(tankItems.size(), 4u);
    EXPECT_EQ(tankItems[0].Location, vloc::MainTurret);
    EXPECT_EQ(tankItems[1].Location, 0);
    EXPECT_EQ(tankItems[2].Location, vloc::Body);
    EXPECT_EQ(tankItems[3].Location, vloc::Unallocated);

    const Vehicle& noTurret = gVehicles[1];
    EXPECT_EQ(noTurret.Name, QStringLiteral("NoTurret"));
    EXPECT_EQ(noTurret.TurretArmor, 0);
    EXPECT_EQ(noTurret.usedItems().at(0).Location, vloc::Unallocated);

    const Vehicle& rotor = gVehicles[2];
    EXPECT_EQ(rotor.SecTurretArmor, 2);
    EXPECT_EQ(rotor.TurretArmor, 0);
    // The import keeps the blanks; the record, as always, drops them at the ends.
    EXPECT_EQ(gVehicles[3].Name, QStringLiteral("Two\nLines"));
    V2VehicleRec blanks;
    blanks.Name = QStringLiteral(" Two ");
    blanks.Tonnage = 20;
    EXPECT_EQ(convertVehicle(blanks)->Name, QStringLiteral(" Two "));

    ASSERT_EQ(gFighters.count(), 2);
    const Fighter& hawk = gFighters[0];
    EXPECT_EQ(hawk.Name, QStringLiteral("Hawk"));
    EXPECT_EQ(hawk.FighterType, ftrtype::Aerospace);
    EXPECT_EQ(hawk.ArmorType, 1);
    std::vector<std::pair<int16_t, int16_t>> places;
    for (int16_t i = 0; i < hawk.WeaponCount(); ++i) {
        hawk.SetFighterWeaponGlobal(i);
        places.emplace_back(gCurFtrWeapon.Location, gCurFtrWeapon.CritSlot);
    }
    EXPECT_EQ(places, (std::vector<std::pair<int16_t, int16_t>>{
                          {-1, -1}, {0, 5}, {3, 0}, {3, 0}, {3, 1}, {-1, -1}}));
    EXPECT_EQ(gFighters[1].FighterType, ftrtype::Conventional);
    EXPECT_EQ(gFighters[1].TechLevel, 2);
}

// The item slots of the 20-ton vehicle of the lines below.
int16_t slotsOfCrowded()
{
    V2VehicleRec probe;
    probe.Name = QStringLiteral("Crowded");
    probe.TechLevel = 1;
    probe.Tonnage = 20;
    probe.CruiseSpeed = 4;
    probe.EngineType = 1;
    probe.ArmorTonnage = 1;
    return convertVehicle(probe)->MaxItems;
}

// Ammunition the vehicle already carries still goes in when its slots are
// full, and lands at its own place.
TEST_F(ImportTest, CarriedAmmunitionStillGoesInWhenTheSlotsAreFull)
{
    const int16_t itemSlots = slotsOfCrowded();
    ASSERT_GT(itemSlots, 1);
    QByteArray items = "Machine Gun ammo (200);0;";
    for (int i = 1; i < itemSlots; ++i)
        items += "Small Laser;0;";
    items += "Machine Gun ammo (200);5;";
    run(kHead + "Vhl,0,0,0,Crowded,20,4,1,1,4,4,4,4,0,0," + items + "\r\nVhl,0,0,0,After,20,4,1,1,4,4,4,4,0,0,\r\n");
    ASSERT_EQ(gOpenDBFile, target);
    EXPECT_EQ(titles(), QStringList{appTitle()});
    ASSERT_EQ(gVehicles.count(), 2);
    const Vehicle& crowded = gVehicles[0];
    EXPECT_EQ(crowded.NumItems, crowded.MaxItems);
    const std::vector<VhlWeaponEntry> used = crowded.usedItems();
    ASSERT_EQ(used.size(), static_cast<size_t>(itemSlots) + 1);
    EXPECT_EQ(used.front().Location, 0);
    EXPECT_EQ(used.back().Location, vloc::Body);
    for (size_t i = 1; i + 1 < used.size(); ++i)
        EXPECT_EQ(used[i].Location, 0);
}

// The first item a vehicle has no slot for ends the conversion: the
// vehicle's "Cannot add item", then the stage's error report, once each,
// however many items follow (a line of 65,000 bytes once gave a box for
// each of its 4,315 items too many, the progress dialog's Cancel out of
// reach behind them). Nothing is written, and the conversion goes no
// further: the line after it is not converted.
TEST_F(ImportTest, TheFirstItemAVehicleRefusesEndsTheConversionWithOneMessage)
{
    const int16_t itemSlots = slotsOfCrowded();
    ASSERT_GT(itemSlots, 1);
    struct Case {
        const char* what;
        int tooMany;
    };
    const Case cases[] = {{"one item too many", 1}, {"a line of 65,000 bytes", 4600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        indicators = FakeIndicators();
        const QString log = tmp.filePath(QStringLiteral("refused.log"));
        QFile::remove(log);
        gLogFile() = log;
        QByteArray items;
        for (int i = 0; i < itemSlots + c.tooMany; ++i)
            items += "Small Laser;0;";
        const QByteArray line = "Vhl,0,0,0,Crowded,20,4,1,1,4,4,4,4,0,0," + items;
        ASSERT_LE(line.size(), 65000);
        run(kHead + line + "\r\nVhl,0,0,0,After,20,4,1,1,4,4,4,4,0,0,\r\n");
        gLogFile().clear();
        EXPECT_EQ(titles(), (QStringList{appTitle(), QStringLiteral("Cannot add item"), QStringLiteral("Error")}));
        ASSERT_EQ(prompts.fake.shown.size(), 3u);
        EXPECT_TRUE(prompts.fake.shown[2].text.contains(QStringLiteral("Function: ConvertV2DB")));
        EXPECT_TRUE(prompts.fake.shown[2].text.contains(QStringLiteral("line 2, vehicle 'Crowded': item %1 'Small Laser'")
                                                            .arg(itemSlots + 1)))
            << prompts.fake.shown[2].text.toStdString();
        // The progress dialog closed before the report, after the first
        // vehicle's line and no further: the reading moved its bar at the
        // first line and at the end, then handed the dialog on to the
        // conversion, which closed it without moving it.
        EXPECT_EQ(indicators.closes, 1);
        EXPECT_EQ(indicators.updates, std::vector<QString>(2, QStringLiteral("Reading old database...")));
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(openDatabaseUntouched());
        // One report in the log, no line per item.
        EXPECT_EQ(test::readFile(log).count("Small Laser"), 1);
    }
}

// The memory the heap holds in use now (0 where the allocator does not
// tell, as under the sanitizers).
size_t heapInUse()
{
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The import keeps of each unit only what the unit holds: not its line of
// up to 64 KiB (as a text, 130 KB a unit), nor the whole file. 300 lines of
// 65,000 bytes (a long name each) once held some 60 MB while they converted;
// the heap in use is looked at after every unit.
TEST_F(ImportTest, LongLinesAreNotKeptWholeWhileTheyConvert)
{
    constexpr int kLines = 300;
    source = tmp.filePath(QStringLiteral("long.vdt"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kHead);
        const QByteArray tail = ",20,4,1,1,4,4,4,4,0,0,Small Laser;0;Small Laser;2;";
        for (int i = 0; i < kLines; ++i) {
            QByteArray line = "Vhl,0,0,0,Long " + QByteArray::number(i) + ' ';
            line += QByteArray(65000 - line.size() - tail.size(), 'N') + tail + "\r\n";
            ASSERT_EQ(f.write(line), line.size());
        }
    }
    const size_t before = heapInUse();
    size_t peak = before;
    indicators.onUpdate = [&peak] { peak = std::max(peak, heapInUse()); };
    runOn(source);
    ASSERT_EQ(gOpenDBFile, target);
    ASSERT_EQ(gVehicles.count(), kLines);
    EXPECT_EQ(gVehicles[kLines - 1].Name.size(), 50);
    EXPECT_TRUE(gVehicles[kLines - 1].Name.startsWith(QStringLiteral("Long 299 NNN")));
    EXPECT_EQ(std::count(indicators.updates.begin(), indicators.updates.end(), QStringLiteral("Converting vehicles...")),
              kLines);
    EXPECT_LT(peak - before, size_t(16) << 20) << "heap in use grew by " << (peak - before) / 1024 << " KiB";
}

// The conversion's bar moves at every thousandth of the units and at the
// last one, not at each of thousands: each move lets the window's events
// run, and 32,767 of them cost a quarter of a second. Between two moves
// Cancel is asked at every unit, and stops the import there.
TEST_F(ImportTest, TheConversionsBarMovesAtEveryThousandthAndCancelIsAskedBetween)
{
    constexpr int kUnits = 4000;
    QByteArray vdt = kHead;
    for (int i = 0; i < kUnits; ++i)
        vdt += "Vhl,0,0,0,Plain " + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,\r\n";
    run(vdt);
    ASSERT_EQ(gOpenDBFile, target);
    EXPECT_EQ(gVehicles.count(), kUnits);
    EXPECT_EQ(std::count(indicators.updates.begin(), indicators.updates.end(), QStringLiteral("Converting vehicles...")),
              1000);

    // The reading asks before each line but its first and last (CancelWithinAUnitWritesNothing).
    const int readingPolls = kUnits - 1;
    for (const int question : {1, 2, 3, 999}) {
        SCOPED_TRACE(testing::Message() << "Cancel at the conversion's question " << question);
        indicators = FakeIndicators();
        indicators.cancelAtPoll = readingPolls + question;
        run(vdt, QStringLiteral("cancelled.krd"));
        EXPECT_EQ(indicators.polls, readingPolls + question) << "no question after the Cancel";
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(gOpenDBFile, tmp.filePath(QStringLiteral("new.krd")));
    }
}

// The internal location of the older format holds cargo only: anything
// else stored there is imported unallocated, with a log line, as a vehicle
// item at a location it lacks is, so that the editor can place it later.
TEST_F(ImportTest, AFighterItemAtTheInternalLocationMustBeCargo)
{
    const QString log = tmp.filePath(QStringLiteral("import.log"));
    gLogFile() = log;
    run(kHead + "Fighter,0,0,0,Hold,30,6,1,5,20,15,25,10,5,0,5,10,0,0,Medium Laser;6-0;Cargo Space;6-0;\r\n");
    gLogFile().clear();
    ASSERT_EQ(gOpenDBFile, target);
    ASSERT_EQ(gFighters.count(), 1);
    const Fighter& hold = gFighters[0];
    std::vector<std::pair<QString, int16_t>> places;
    for (int16_t i = 0; i < hold.WeaponCount(); ++i) {
        hold.SetFighterWeaponGlobal(i);
        places.emplace_back(gWeapons[static_cast<size_t>(gCurFtrWeapon.WeaponIdx)].Name, gCurFtrWeapon.Location);
    }
    EXPECT_EQ(places, (std::vector<std::pair<QString, int16_t>>{{QStringLiteral("Medium Laser"), ftrloc::Unallocated},
                                                                 {QStringLiteral("Cargo Space"), ftrloc::Internal}}));
    EXPECT_TRUE(QString::fromLatin1(test::readFile(log))
                    .contains(QStringLiteral("Open V2 Database: 'Medium Laser' of 'Hold' is not allocated: location 6 "
                                             "(internal) holds only cargo.")));
}

TEST_F(ImportTest, VehiclesLookAmmunitionUpByItsExactNameFightersByItsKind)
{
    run(kHead + "Vhl,0,0,0,Carrier,20,4,1,1,4,4,4,4,0,0,LRM 10 ammo (24);5;\r\n"
        + "Fighter,0,0,0,Hawk,30,6,1,5,20,15,25,10,5,0,5,10,0,0,LRM 10 ammo (24);4-0;Gun ammo;4-1;\r\n");
    ASSERT_EQ(gOpenDBFile, target);
    ASSERT_EQ(titles(), (QStringList{appTitle(), QStringLiteral("Unable to find weapon"),
                                     QStringLiteral("Unable to find weapon")}));
    EXPECT_EQ(prompts.fake.shown[1].text,
              QStringLiteral("Unable to find weapon 'LRM 10 ammo (24)' in conversion database. This weapon will not "
                             "be added to the converted vehicle named Carrier."));
    EXPECT_EQ(prompts.fake.shown[2].text,
              QStringLiteral("Unable to find weapon 'Gun ammo' in conversion database. This weapon will not be added "
                             "to the converted fighter named Hawk."));
    EXPECT_EQ(gVehicles[0].WeaponCount(), 0);
    EXPECT_EQ(gFighters[0].WeaponCount(), 2); // 24 shots of a 12-shot kind: two tons
}

// An item name the conversion table lacks is shown once an import, the
// first time a unit of its kind has it, only among the first items of a
// line as many as the unit has item slots, and in ten boxes an import at
// most; every other such item goes to the log (three lines a unit, then one
// that counts the rest) and one message at the end counts them. A line of
// 5,000 unknown items once gave 5,000 modal boxes, the progress dialog's
// Cancel out of reach behind them.
TEST_F(ImportTest, AnItemTheTableLacksIsShownOnceWithinTheSlotsOfItsLineAndInTenBoxesAnImport)
{
    const int16_t vehicleSlots = slotsOfCrowded();
    ASSERT_LT(vehicleSlots, ImportReport::kNotFoundBoxes);
    ASSERT_GT(Vehicle::itemSlots(tonnageRange(0).maximum), ImportReport::kNotFoundBoxes);
    constexpr int kFighterSlots = 20; // nose, both wings, rear
    auto repeated = [](const QByteArray& item, int times) {
        QByteArray items;
        for (int i = 0; i < times; ++i)
            items += item;
        return items;
    };
    auto distinct = [](const char* location, int count) {
        QByteArray items;
        for (int i = 0; i < count; ++i)
            items += "Gun " + QByteArray::number(i) + ';' + location + ';';
        return items;
    };
    const QByteArray crowded = "Vhl,0,0,0,Crowded,20,4,1,1,4,4,4,4,0,0,";
    const QByteArray hawk = "Fighter,0,0,0,Hawk,30,6,1,5,20,15,25,10,5,0,5,10,0,0,";
    auto everyLine = [&](int count, bool newName) {
        QByteArray lines = crowded + "Small Laser;0;Zap Gun;2;\r\n";
        for (int i = 1; i < count; ++i)
            lines += "Vhl,0,0,0,Tank " + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,Small Laser;0;Zap Gun"
                + (newName ? QByteArray::number(i) : QByteArray()) + ";2;\r\n";
        return lines;
    };
    auto notFound = [](const char* item, const char* noun, const char* unit) {
        return QStringLiteral("Unable to find weapon '%1' in conversion database. This weapon will not be added to the "
                              "converted %2 named %3.")
            .arg(QLatin1String(item), QLatin1String(noun), QLatin1String(unit));
    };
    auto summary = [](int more, const QString& named) {
        return QStringLiteral("Unable to find %1 more weapon(s) in conversion database. They will not be added to the "
                              "converted units; the log names %2.")
            .arg(more)
            .arg(named);
    };
    struct Case {
        const char* what;
        QByteArray lines;
        int boxes;         // "Unable to find weapon" boxes of one item each
        QStringList first; // the texts of the first of them
        QString last;      // the text of the message that counts the rest, if any
        int logLines;      // log lines that name an item left out without a box
        QString logged;    // a log line holds this
    };
    const Case cases[] = {
        {"two names in two units: a box each", crowded + "Zap Gun;0;\r\n" + hawk + "Ray Gun;1-0;\r\n", 2,
         {notFound("Zap Gun", "vehicle", "Crowded"), notFound("Ray Gun", "fighter", "Hawk")}, {}, 0, {}},
        {"a name of a vehicle and a fighter: a box for each kind",
         crowded + "Zap Gun;0;\r\n" + hawk + "Zap Gun;1-0;\r\n", 2,
         {notFound("Zap Gun", "vehicle", "Crowded"), notFound("Zap Gun", "fighter", "Hawk")}, {}, 0, {}},
        // (a line about its turret armor, which has no turret, comes first)
        {"one name 5,000 times in a vehicle line", crowded + repeated("Zap Gun;0;", 5000) + "\r\n", 1,
         {notFound("Zap Gun", "vehicle", "Crowded")}, summary(4999, QStringLiteral("2 of them")), 2,
         QStringLiteral("Open V2 Database: 4997 more line(s) about 'Crowded' were left out of the log.")},
        {"one name 5,000 times in a fighter line", hawk + repeated("Zap Gun;1-0;", 5000) + "\r\n", 1,
         {notFound("Zap Gun", "fighter", "Hawk")}, summary(4999, QStringLiteral("3 of them")), 3,
         QStringLiteral("Open V2 Database: 'Zap Gun' of 'Hawk' is not in the conversion table: it was left out "
                        "without a message.")},
        {"one name in 200 vehicle lines", everyLine(200, false), 1, {notFound("Zap Gun", "vehicle", "Crowded")},
         summary(199, QStringLiteral("them")), 199, QStringLiteral("'Zap Gun' of 'Tank 199' is not in")},
        {"a new name in each of 200 vehicle lines: ten boxes", everyLine(200, true), 10,
         {notFound("Zap Gun", "vehicle", "Crowded"), notFound("Zap Gun1", "vehicle", "Tank 1")},
         summary(190, QStringLiteral("them")), 190, QStringLiteral("'Zap Gun10' of 'Tank 10' is not in")},
        {"5,000 names in a vehicle line: a box for each slot", crowded + distinct("0", 5000) + "\r\n", vehicleSlots,
         {notFound("Gun 0", "vehicle", "Crowded"), notFound("Gun 1", "vehicle", "Crowded")},
         summary(5000 - vehicleSlots, QStringLiteral("2 of them")), 2,
         QStringLiteral("'Gun %1' of 'Crowded' is not in the conversion table").arg(vehicleSlots)},
        {"5,000 names in a line of the heaviest ship: ten boxes",
         "Vhl,0,0,5,Giant,300,1,1,1,4,4,4,4,0,0," + distinct("0", 5000) + "\r\n", 10,
         {notFound("Gun 0", "vehicle", "Giant")}, summary(4990, QStringLiteral("2 of them")), 2, {}},
        {"5,000 names in a fighter line: ten boxes", hawk + distinct("1-0", 5000) + "\r\n", 10,
         {notFound("Gun 0", "fighter", "Hawk")}, summary(4990, QStringLiteral("3 of them")), 3,
         QStringLiteral("'Gun 10' of 'Hawk' is not in the conversion table")},
        {"20 names, the fighter's slots, in a fighter line", hawk + distinct("1-0", kFighterSlots) + "\r\n", 10,
         {notFound("Gun 0", "fighter", "Hawk")}, summary(10, QStringLiteral("3 of them")), 3, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        const QString log = tmp.filePath(QStringLiteral("missing.log"));
        QFile::remove(log);
        gLogFile() = log;
        run(kHead + c.lines, QStringLiteral("new%1.krd").arg(++n)); // a new file each: no "Overwrite?"
        gLogFile().clear();
        EXPECT_EQ(gOpenDBFile, target);
        const QStringList shown = titles();
        const int messages = c.boxes + (c.last.isEmpty() ? 0 : 1);
        ASSERT_EQ(shown.size(), messages + 1);
        EXPECT_EQ(shown.count(QStringLiteral("Unable to find weapon")), messages);
        for (qsizetype i = 0; i < c.first.size() && i + 1 < shown.size(); ++i)
            EXPECT_EQ(prompts.fake.shown[static_cast<size_t>(i) + 1].text, c.first[i]);
        if (!c.last.isEmpty()) {
            EXPECT_EQ(prompts.fake.shown.back().text, c.last);
        }
        const QString logText = QString::fromLatin1(test::readFile(log));
        EXPECT_EQ(logText.count(QStringLiteral("is not in the conversion table")), c.logLines)
            << logText.left(2000).toStdString();
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(logText.contains(c.logged)) << logText.left(2000).toStdString();
        }
    }
}

// Counts the messages, keeps the last one and answers each with its first
// button: a file of thousands of lines may ask for many more messages than
// a test would keep.
class CountingPrompt : public UserPrompt {
public:
    int shown = 0;
    int notFound = 0; // "Unable to find weapon"
    QString last;
    Answer message(Icon, const QString& title, const QString& text, Buttons buttons) override
    {
        ++shown;
        if (title == QLatin1String("Unable to find weapon"))
            ++notFound;
        last = text;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};

// Every log line of the import is shorter than this (two names of 50
// characters and "...", the text around them).
constexpr qsizetype kLongestLogLine = 300;

// 4,000 vehicle lines of 65 new names each (65 item slots a line) once gave
// 260,000 modal boxes, an hour of pressing Enter with the progress
// dialog's Cancel out of reach. Ten boxes an import, then one message that
// counts the rest; the log stays within its bound.
TEST_F(ImportTest, FourThousandLinesOfNewNamesGiveTenBoxesAndOneMessage)
{
    constexpr int kLines = 4000;
    constexpr int kNames = 65;
    ASSERT_EQ(Vehicle::itemSlots(300), kNames);
    source = tmp.filePath(QStringLiteral("names.vdt"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kHead);
        for (int i = 0; i < kLines; ++i) {
            QByteArray line = "Vhl,0,0,5,Ship " + QByteArray::number(i) + ",300,1,1,1,4,4,4,0,0,0,";
            for (int k = 0; k < kNames; ++k)
                line += "A weapon the table never heard of on line " + QByteArray::number(i) + " item "
                    + QByteArray::number(k) + ";0;";
            ASSERT_EQ(f.write(line + "\r\n"), line.size() + 2);
        }
    }
    const QString log = tmp.filePath(QStringLiteral("names.log"));
    gLogFile() = log;
    CountingPrompt counting;
    ScopedPrompt scope(&counting);
    runOn(source);
    gLogFile().clear();
    ASSERT_EQ(gOpenDBFile, target);
    ASSERT_EQ(gVehicles.count(), kLines);
    EXPECT_EQ(counting.notFound, ImportReport::kNotFoundBoxes + 1);
    EXPECT_EQ(counting.shown, ImportReport::kNotFoundBoxes + 2); // and "Please select ..."
    EXPECT_EQ(counting.last, QStringLiteral("Unable to find %1 more weapon(s) in conversion database. They will not "
                                            "be added to the converted units; the log names %2 of them.")
                                 .arg(kLines * kNames - ImportReport::kNotFoundBoxes)
                                 // three lines a unit and the line that counts the rest
                                 .arg(ImportReport::kImportLogLines / (ImportReport::kUnitLogLines + 1)
                                      * ImportReport::kUnitLogLines));
    const QByteArray logBytes = test::readFile(log);
    EXPECT_LE(logBytes.size(), ImportReport::kImportLogLines * kLongestLogLine);
    EXPECT_LE(logBytes.count('\n'), ImportReport::kImportLogLines + 1);
    EXPECT_TRUE(logBytes.contains("'A weapon the table never heard of on line 1 item 0' of 'Ship 1' is not in"))
        << logBytes.left(1000).toStdString();
}

// Of the names it showed the report keeps no more than it shows: 4,000
// units of 65 new names of 200 characters once held every name shown
// (537 MB for lines of long names).
TEST(ImportReportMemory, KeepsNoMoreNamesThanItShows)
{
    CountingPrompt counting;
    ScopedPrompt scope(&counting);
    ImportReport report;
    const size_t before = heapInUse();
    size_t peak = before;
    for (int unit = 0; unit < 4000; ++unit) {
        report.startUnit("vehicle", QStringLiteral("Ship %1").arg(unit), 65);
        for (int k = 0; k < 65; ++k)
            report.notFound(QString(200, QLatin1Char('W')) + QString::number(unit * 65 + k), static_cast<size_t>(k));
        report.endUnit();
        peak = std::max(peak, heapInUse());
    }
    report.finish(true);
    EXPECT_EQ(counting.notFound, ImportReport::kNotFoundBoxes + 1);
    EXPECT_LT(peak - before, size_t(1) << 20) << "heap in use grew by " << (peak - before) / 1024 << " KiB";
}

// A unit has no more than its three log lines and one that counts the
// rest, whether the lines come from items the table lacks or from items
// placed where the unit has no such location, and whatever the units
// before it logged: over units of 0 to 9 lines each, few enough that the
// import's own bound is never reached, each unit's lines are its first
// three and the counting line names exactly the others.
TEST(ImportReportLog, AUnitHasThreeLinesAndOneThatCountsTheRest)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString log = tmp.filePath(QStringLiteral("units.log"));
    gLogFile() = log;
    std::mt19937 rng(7);
    std::vector<int> logged;
    ImportReport report;
    for (int unit = 0; unit < 60; ++unit) {
        const int lines = static_cast<int>(rng() % 10);
        logged.push_back(lines);
        const size_t slotCount = 2;
        report.startUnit(unit % 2 ? "fighter" : "vehicle", QStringLiteral("Unit %1").arg(unit), slotCount);
        for (int k = 0; k < lines; ++k) {
            const QString item = QStringLiteral("Item %1-%2").arg(unit).arg(k);
            if (rng() % 2)
                report.notFound(item, slotCount); // beyond its slots: to the log, no box
            else
                report.log(item, [] { return QStringLiteral("is not allocated: location 9 is unknown."); });
        }
        report.endUnit();
    }
    report.finish(false);
    gLogFile().clear();
    const QString text = QString::fromLatin1(test::readFile(log));
    for (int unit = 0; unit < static_cast<int>(logged.size()); ++unit) {
        SCOPED_TRACE(testing::Message() << "unit " << unit << " with " << logged[unit] << " line(s)");
        const QString name = QStringLiteral("'Unit %1'").arg(unit);
        const int shown = std::min(logged[unit], ImportReport::kUnitLogLines);
        for (int k = 0; k < logged[unit]; ++k)
            EXPECT_EQ(text.contains(QStringLiteral("'Item %1-%2' of %3").arg(unit).arg(k).arg(name)), k < shown) << k;
        const int counted = static_cast<int>(text.count(QStringLiteral("more line(s) about %1").arg(name)));
        EXPECT_EQ(counted, logged[unit] > shown ? 1 : 0);
        if (logged[unit] > shown) {
            EXPECT_TRUE(text.contains(QStringLiteral("%1 more line(s) about %2 were left out of the log.")
                                          .arg(logged[unit] - shown)
                                          .arg(name)));
        }
    }
    EXPECT_FALSE(text.contains(QStringLiteral("lines of one import")));
}

// The log of an import is bounded whatever the file holds: a line gives of
// a unit's and an item's name the 50 characters a record keeps, "..."
// marking the cut; a unit has three lines and one that counts the rest, an
// import 500 and one more. Lines of 65,000 bytes once logged their whole
// name with each of their items (75 MB for one line, 300 GB for a file of
// 260 MB). The log grows by as much for 130 such lines as for 260, so by
// as much for the 4,000 of a file of 260 MB.
TEST_F(ImportTest, TheLogOfAnImportIsBoundedWhateverTheFile)
{
    constexpr int kLineBytes = 65000;
    // Six items at a location the fighter lacks, six new names the table
    // lacks; the name fills the rest of the line.
    auto tail = [](int line) {
        QByteArray items = ",30,6,1,5,20,15,25,10,5,0,5,10,0,0,";
        for (int k = 0; k < 6; ++k)
            items += "Medium Laser;9-0;Ray Gun " + QByteArray::number(line) + '-' + QByteArray::number(k) + ";1-0;";
        return items;
    };
    qint64 growth[2] = {};
    const int lineCounts[2] = {130, 260};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(lineCounts[run]);
        source = tmp.filePath(QStringLiteral("long%1.vdt").arg(run));
        {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kHead);
            for (int i = 0; i < lineCounts[run]; ++i) {
                QByteArray line = "Fighter,0,0,0,Long " + QByteArray::number(i) + ' ';
                line += QByteArray(kLineBytes - line.size() - tail(i).size(), 'N') + tail(i);
                ASSERT_EQ(f.write(line + "\r\n"), kLineBytes + 2);
            }
        }
        const QString log = tmp.filePath(QStringLiteral("long%1.log").arg(run));
        test::writeFile(log, "an earlier line\r\n");
        gLogFile() = log;
        prompts.fake.shown.clear();
        runOn(source, QStringLiteral("long%1.krd").arg(run));
        gLogFile().clear();
        QFile::remove(source);
        ASSERT_EQ(gOpenDBFile, target);
        ASSERT_EQ(gFighters.count(), lineCounts[run]);
        const QByteArray logBytes = test::readFile(log);
        growth[run] = logBytes.size() - qsizetype(sizeof("an earlier line\r\n") - 1);
        EXPECT_LE(growth[run], qint64(200) << 10);
        const QList<QByteArray> lines = logBytes.split('\n');
        for (const QByteArray& l : lines)
            ASSERT_LE(l.size(), kLongestLogLine) << l.left(200).toStdString();
        EXPECT_EQ(lines.size() - 2, ImportReport::kImportLogLines + 1);
        // The third line: its first item, then one the table lacks (no box
        // left), then the line that counts its other ten lines.
        const QByteArray cut = "Long 2 " + QByteArray(ImportReport::kLoggedNameChars - 7, 'N') + "...";
        EXPECT_TRUE(logBytes.contains("Open V2 Database: 'Medium Laser' of '" + cut
                                      + "' is not allocated: location 9 is unknown.\r\n"));
        EXPECT_TRUE(logBytes.contains("Open V2 Database: 'Ray Gun 2-0' of '" + cut + "' is not in"));
        EXPECT_TRUE(logBytes.contains("Open V2 Database: 9 more line(s) about '" + cut
                                      + "' were left out of the log.\r\n"));
        EXPECT_EQ(logBytes.count("more line(s) were left out of the log, which takes no more than 500 lines of one "
                                 "import."),
                  1);
        // Ten boxes, then the one that counts the rest.
        EXPECT_EQ(titles().count(QStringLiteral("Unable to find weapon")), ImportReport::kNotFoundBoxes + 1);
    }
    EXPECT_LE(std::abs(growth[1] - growth[0]), 4) << "only the count of lines left out grows";
}

TEST_F(ImportTest, OnlyTheCertificationLineGivesAnEmptyDatabase)
{
    run(kHead);
    ASSERT_EQ(gOpenDBFile, target);
    EXPECT_EQ(test::readFile(target).size(), kEmptyDatabaseBytes);
    ASSERT_EQ(indicators.opened.size(), 3u);
    EXPECT_EQ(indicators.opened[1].maximum, 1);
    EXPECT_EQ(indicators.opened[2].maximum, 1);
}

// As with New Database, a name typed without an extension gets ".KRD", so
// that Open Database lists the new file; the overwrite question is asked
// about the file of that name.
TEST_F(ImportTest, ANameWithoutExtensionGetsKrdAndTheNameMayBeTheOpenDatabase)
{
    run(kHead + "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\n", QStringLiteral("no extension"));
    EXPECT_EQ(gOpenDBFile, tmp.filePath(QStringLiteral("no extension.KRD")));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("no extension"))));
    EXPECT_EQ(titles(), QStringList{appTitle()});
    prompts.fake.shown.clear();
    prompts.fake.answers = {UserPrompt::Answer::Ok, UserPrompt::Answer::No};
    run(kHead + "Vhl,0,0,0,Second,20,4,1,1,4,4,4,4,0,0,\r\n", QStringLiteral("no extension"));
    EXPECT_EQ(titles(), (QStringList{appTitle(), QStringLiteral("Overwrite?")}));
    EXPECT_EQ(gVehicles[0].Name, QStringLiteral("Plain"));
    // A name with an extension of its own keeps it.
    prompts.fake.answers.clear();
    run(kHead + "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\n", QStringLiteral("mine.db"));
    EXPECT_EQ(gOpenDBFile, tmp.filePath(QStringLiteral("mine.db")));

    ASSERT_TRUE(zOpenDatabase(openDb));
    prompts.fake.shown.clear();
    run(kHead + "Vhl,0,0,0,Replacement,20,4,1,1,4,4,4,4,0,0,\r\n", QStringLiteral("open.krd"));
    EXPECT_EQ(titles(), (QStringList{appTitle(), QStringLiteral("Overwrite?")}));
    EXPECT_EQ(prompts.fake.shown[1].text, QStringLiteral("This file already exists, would you like to overwrite it?"));
    EXPECT_TRUE(prompts.fake.shown[1].atStake) << "Yes replaces the file";
    EXPECT_EQ(gOpenDBFile, openDb);
    ASSERT_EQ(gVehicles.count(), 1);
    EXPECT_EQ(gVehicles[0].Name, QStringLiteral("Replacement"));
}

// An import over the open database whose write the disk did not confirm
// ("Saved, not confirmed", the previous version kept beside it) left the
// imported database in the file: the command opens it, as after any
// import, so that the program's lists are what the file holds.
TEST_F(ImportTest, AnImportTheDiskDidNotConfirmIsOpenedAsTheFileHoldsIt)
{
    {
        test::ScopedUnconfirmedSaves faults;
        run(kHead + "Vhl,0,0,0,Replacement,20,4,1,1,4,4,4,4,0,0,\r\n", QStringLiteral("open.krd"));
        EXPECT_EQ(faults.faults(), 1);
    }
    EXPECT_EQ(titles(), (QStringList{appTitle(), QStringLiteral("Overwrite?"), QStringLiteral("Saved, not confirmed")}));
    EXPECT_EQ(test::readFile(openDb + QStringLiteral(".korvath-previous")), openBytes);
    std::cout << "[ figure   ] an unconfirmed import over the open database: the open database is "
              << QFileInfo(gOpenDBFile).fileName().toStdString() << " with " << gVehicles.count()
              << " vehicles, the first " << gVehicles[0].Name.toStdString() << std::endl;
    EXPECT_EQ(gOpenDBFile, openDb);
    ASSERT_EQ(gVehicles.count(), 1);
    EXPECT_EQ(gVehicles[0].Name, QStringLiteral("Replacement"));
}

TEST_F(ImportTest, FailuresLeaveTheChosenFileAndTheOpenDatabaseAlone)
{
    const QByteArray existing("an older file the user agreed to replace");
    struct Case {
        const char* what;
        QByteArray vdt;
        std::function<void()> arrange;
        QString report; // the function line of the report, or the title shown
    };
    const QByteArray good = kHead + "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\nFighter,0,0,0,F,20,4,0,2,8,6,6,3,3,0,2,0,0,0,\r\n";
    const Case cases[] = {
        {"a bad number on line 4", good + "Vhl,0,0,0,Bad,twenty,4,1,1,4,4,4,4,0,0,\r\n", {},
         QStringLiteral("OpenV2DB")},
        {"a short line", kHead + "Vhl,0,0,0,Short,20\r\n", {}, QStringLiteral("OpenV2DB")},
        {"a malformed item list", kHead + "Vhl,0,0,0,Items,20,4,1,1,4,4,4,4,0,0,Medium Laser;0;Medium Laser\r\n", {},
         QStringLiteral("ConvertV2DB")},
        {"a failed write", good,
         [this] {
             fullDisk.emplace(0);
         },
         QStringLiteral("Not saved")},
        {"Cancel while the file is read", good, [this] { indicators.cancelAt = 1; }, QString()},
        {"Cancel at the end of the reading", good, [this] { indicators.cancelAt = 2; }, QString()},
        {"Cancel while vehicles convert", good, [this] { indicators.cancelAt = 3; }, QString()},
        {"Cancel while fighters convert", good, [this] { indicators.cancelAt = 4; }, QString()},
        {"not certified", "Korvath Database, Certified \r\n", {}, QStringLiteral("Cannot read database")},
        {"an empty file", QByteArray(), {}, QStringLiteral("OpenV2DB")},
        {"32,768 vehicles", kHead + QByteArray("Vhl,0,0,0,V,20,4,1,1,4,4,4,4,0,0,\r\n").repeated(32768), {},
         QStringLiteral("ConvertV2DB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        indicators = FakeIndicators();
        test::writeFile(tmp.filePath(QStringLiteral("new.krd")), existing);
        if (c.arrange)
            c.arrange();
        run(c.vdt);
        fullDisk.reset();
        EXPECT_EQ(test::readFile(target), existing);
        EXPECT_TRUE(openDatabaseUntouched());
        const QStringList shown = titles();
        ASSERT_GE(shown.size(), 2);
        EXPECT_EQ(shown[1], QStringLiteral("Overwrite?"));
        if (c.report.isEmpty()) {
            EXPECT_EQ(shown.size(), 2);
        } else if (c.report == QLatin1String("Not saved")) {
            // A refusal, told as one: nothing imported, the file as it was.
            ASSERT_EQ(shown.size(), 3);
            EXPECT_EQ(shown[2], c.report);
            EXPECT_EQ(prompts.fake.shown[2].text,
                      zRefusalText(target, QStringLiteral("saved"), QStringLiteral("the disk is full"),
                                   NotDone::Imported, target));
        } else if (c.report.startsWith(QLatin1String("Cannot"))) {
            ASSERT_EQ(shown.size(), 3);
            EXPECT_EQ(shown[2], c.report);
            EXPECT_EQ(prompts.fake.shown[2].text,
                      QStringLiteral("This database file cannot be read. It may not be a version 2 database."));
        } else {
            ASSERT_EQ(shown.size(), 3);
            EXPECT_EQ(shown[2], QStringLiteral("Error"));
            EXPECT_TRUE(prompts.fake.shown[2].text.contains(QStringLiteral("Function: ") + c.report));
            if (c.report == QLatin1String("OpenV2DB") && QByteArray(c.what).contains("line 4")) {
                EXPECT_TRUE(prompts.fake.shown[2].text.contains(QStringLiteral("line 4")));
            }
        }
        EXPECT_LE(QDir(tmp.path()).entryList(QDir::Files).size(), 3);
    }
}

// Cancel is asked for between the items of a unit too: a unit of thousands
// of items, or the last unit of the file, is cancelled where the user
// pressed it, and nothing is written (a Cancel in the last unit once went
// unseen and the file was written).
TEST_F(ImportTest, CancelWithinAUnitWritesNothing)
{
    const QByteArray existing("an older file the user agreed to replace");
    const QByteArray fighters = "Fighter,0,0,0,First,30,6,1,5,20,15,25,10,5,0,5,10,0,0,Medium Laser;1-0;\r\n"
                                "Fighter,0,0,0,Last,30,6,1,5,20,15,25,10,5,0,5,10,0,0,SRM 6 ammo (45);4-0;\r\n";
    struct Case {
        const char* what;
        QByteArray lines;
        int cancelAtPoll;
        int updates;        // units converted before the Cancel
        QStringList before; // messages of the conversion before it
    };
    const Case cases[] = {
        {"among the 5,000 items of the last vehicle",
         "Vhl,0,0,0,Long,20,4,1,1,4,4,4,4,0,0," + QByteArray("Zap Gun;0;").repeated(5000) + "\r\n", 2500, 1,
         {QStringLiteral("Unable to find weapon")}},
        {"at the first item of the last fighter", fighters, 2, 2, {}},
        {"among the tons of ammunition of the last fighter", fighters, 4, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        indicators = FakeIndicators();
        // The reading moves the bar at its first line and at its end, and
        // asks before each line between.
        const QByteArray lines = "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\n" + c.lines;
        const int readingPolls = static_cast<int>(lines.count("\r\n")) - 1;
        indicators.cancelAtPoll = readingPolls + c.cancelAtPoll;
        test::writeFile(tmp.filePath(QStringLiteral("new.krd")), existing);
        run(kHead + lines);
        EXPECT_EQ(indicators.polls, readingPolls + c.cancelAtPoll) << "no question after the Cancel";
        EXPECT_EQ(static_cast<int>(indicators.updates.size()), 2 + c.updates);
        EXPECT_EQ(indicators.closes, 1); // the reading's dialog, handed on to the conversion
        EXPECT_EQ(test::readFile(target), existing);
        EXPECT_TRUE(openDatabaseUntouched());
        EXPECT_EQ(titles(), QStringList({appTitle(), QStringLiteral("Overwrite?")}) + c.before);
    }
}

// The source changes after it was read, before its units are read again
// for the conversion (the progress dialog opens between the two) or while
// they convert: an edit of the same length, a line put in at the top, the
// file cut short. The import stops at the first line that is not as it was
// read, names the file in a message of its own (nothing is unstable), logs
// the line and writes nothing.
TEST_F(ImportTest, ASourceThatChangesDuringTheImportIsRefusedAndNothingIsWritten)
{
    const QByteArray vdt = kHead + "Vhl,0,0,0,Zank 01,20,4,1,1,4,4,4,4,0,0,Medium Laser;0;\r\n"
        + "Vhl,0,0,0,Zank 02,20,4,1,1,4,4,4,4,0,0,\r\n" + "Vhl,0,0,0,Zank 03,20,4,1,1,4,4,4,4,0,0,\r\n"
        + "Fighter,0,0,0,Vesk 01,20,4,0,2,8,6,6,3,3,0,2,0,0,0,\r\n";
    const auto replaced = [vdt](const char* from, const char* to) {
        return [vdt, from, to] { return QByteArray(vdt).replace(from, to); };
    };
    const struct Case {
        const char* what;
        std::function<QByteArray()> now;
        bool whileConverting; // else before the first unit is read again
        int line;             // the line refused
    } cases[] = {
        {"an edit of the same length", replaced("Zank 03", "Zank 04"), false, 4},
        {"a line put in at the top", [vdt] { return kHead + "Vhl,0,0,0,Zank 00,20,4,1,1,4,4,4,4,0,0,\r\n" + vdt.mid(kHead.size()); },
         false, 2},
        {"the file cut short", [vdt] { return vdt.left(vdt.size() - 30); }, false, 5},
        {"an edit while the units convert", replaced("Vesk 01", "Vesk 02"), true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        indicators = FakeIndicators();
        const QString path = tmp.filePath(QStringLiteral("old.vdt"));
        bool changed = false;
        const auto change = [&] {
            if (!std::exchange(changed, true)) {
                ASSERT_TRUE(test::writeFile(path, c.now()));
            }
        };
        // The conversion's dialog opens after the reading's; its first
        // update follows the reading's.
        if (c.whileConverting)
            indicators.onUpdate = [&] { if (indicators.updates.size() == 2) change(); };
        else
            indicators.onOpen = [&] { if (indicators.opened.size() == 1) change(); };
        const QString log = tmp.filePath(QStringLiteral("changed.log"));
        QFile::remove(log);
        gLogFile() = log;
        run(vdt);
        gLogFile().clear();
        EXPECT_TRUE(changed);
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(openDatabaseUntouched());
        ASSERT_EQ(titles(), (QStringList{appTitle(), QStringLiteral("Database changed")}));
        EXPECT_EQ(prompts.fake.shown[1].icon, UserPrompt::Icon::Warning);
        EXPECT_EQ(prompts.fake.shown[1].text, QStringLiteral("'%1' changed while it was being imported; nothing was "
                                                             "written.")
                                                  .arg(QDir::toNativeSeparators(path)));
        const QString logged = QString::fromUtf8(test::readFile(log));
        EXPECT_TRUE(logged.contains(QStringLiteral("'%1' changed while it was being imported; nothing was written (line "
                                                   "%2 is no longer as it was read).")
                                        .arg(QDir::toNativeSeparators(path))
                                        .arg(c.line)))
            << logged.toStdString();
    }
}

// Huge files are refused where the reader meets the limit, without reading
// on: a line at its 64 KiB-th byte, a kind at its 32,768th unit (2 GiB
// sparse files: no disk space taken).
TEST_F(ImportTest, HugeFilesAreRefusedAtTheirLimitAtOnce)
{
    const QByteArray vehicle = "Vhl,0,0,0,V,20,4,1,1,4,4,4,4,0,0,\r\n";
    struct Case {
        const char* what;
        QByteArray head;
        QString report;
    };
    const Case cases[] = {
        {"one line of 2 GiB", kHead,
         QStringLiteral("Function: OpenV2DB\r\n\tError Number: 13\r\n\tError Description: Type mismatch in '%1' "
                        "(line 2: it is longer than 65536 bytes)")},
        {"32,768 vehicles before a line of 2 GiB", kHead + vehicle.repeated(32768),
         QStringLiteral("Function: ConvertV2DB\r\n\tError Number: 6\r\n\tError Description: Overflow in '%1' "
                        "(line 32769: more than 32767 vehicles)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        const QString huge = tmp.filePath(QStringLiteral("huge.vdt"));
        if (!test::writeSparseFile(huge, c.head, qint64(2) << 30)) {
            GTEST_SKIP() << "no sparse files here";
        }
        QElapsedTimer t;
        t.start();
        runOn(huge);
        const qint64 ms = t.elapsed();
        QFile::remove(huge);
        // Reading on to the end takes seconds; the bound itself is guarded
        // without the clock by VdtLineScan. This margin holds on a loaded
        // machine, where the 32,767 vehicles alone took 6.9 s under the
        // address sanitizer.
        EXPECT_LT(ms, test::timeLimitMs(2000));
        EXPECT_TRUE(openDatabaseUntouched());
        EXPECT_FALSE(QFileInfo::exists(target));
        ASSERT_EQ(titles(), (QStringList{appTitle(), QStringLiteral("Error")}));
        EXPECT_TRUE(prompts.fake.shown[1].text.contains(c.report.arg(QDir::toNativeSeparators(huge))))
            << prompts.fake.shown[1].text.toStdString();
    }
}

// A device of size bytes: head, then 'x' without a line end. Counts what
// it hands out.
class EndlessLine : public QIODevice {
public:
    EndlessLine(QByteArray head, qint64 size) : head_(std::move(head)), size_(size) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 delivered = 0;

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min(max, size_ - delivered);
        for (qint64 i = 0; i < n; ++i)
            data[i] = delivered + i < head_.size() ? head_.at(delivered + i) : 'x';
        delivered += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    qint64 size_;
};

// The reader reads no more of a line without an end than its limit (64 KiB
// and a byte) and the piece it reads ahead need: of 64 MiB it takes a few,
// counted, not timed, and refuses the line with its number.
TEST(VdtLineScan, ReadsNoFurtherThanTheLineLimitNeeds)
{
    struct Case {
        const char* what;
        QByteArray head;
        VdtRead::Outcome outcome;
        int badLine;
    };
    const Case cases[] = {
        {"a first line without an end", QByteArray(), VdtRead::Outcome::NotCertified, 1},
        {"a second line without an end", kHead, VdtRead::Outcome::Bad, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndlessLine device(c.head, qint64(64) << 20);
        const VdtRead read = readVdt(device);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.badLine, c.badLine);
        EXPECT_LE(device.delivered, qint64(4) << 20);
    }
}

// From a program folder the user cannot write (an installed copy), both
// dialogs start where New and Open Database start: the user's data folder,
// where the new database can be written, not the read-only program folder.
TEST_F(ImportTest, BothDialogsStartInTheDefaultDatabasesFolder)
{
    test::UserFoldersScope folders;
    if (zProgramDirIsWritable())
        GTEST_SKIP() << "the build's program folder must be read-only for this user, as an installed copy is; "
                        "the suite runs this as an ordinary user";
    run(kHead + "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,1,Medium Laser;1;\r\n");
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].dir, folders.dataFolder());
    EXPECT_EQ(dialogs.asked[1].dir, folders.dataFolder());
}

TEST_F(ImportTest, CancelOrNoEndsTheCommandWithoutAChange)
{
    const QByteArray vdt = kHead + "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\n";
    run(vdt, QString()); // Cancel in the second dialog
    EXPECT_TRUE(openDatabaseUntouched());
    EXPECT_EQ(titles(), QStringList{appTitle()});

    prompts.fake.shown.clear();
    dialogs.answers.clear();
    mnuFileOpenV2_Click(dialogs); // Cancel in the first
    EXPECT_TRUE(prompts.fake.shown.empty());

    test::writeFile(tmp.filePath(QStringLiteral("new.krd")), "keep");
    prompts.fake.answers = {UserPrompt::Answer::Ok, UserPrompt::Answer::No};
    run(vdt);
    EXPECT_EQ(test::readFile(target), QByteArray("keep"));
    EXPECT_TRUE(openDatabaseUntouched());

    // The source itself is never the target.
    prompts.fake.shown.clear();
    test::writeFile(tmp.filePath(QStringLiteral("old.vdt")), vdt);
    dialogs.answers = {tmp.filePath(QStringLiteral("old.vdt")), tmp.filePath(QStringLiteral("OLD.vdt"))};
    mnuFileOpenV2_Click(dialogs);
    EXPECT_EQ(titles(), (QStringList{appTitle(), QStringLiteral("Cannot overwrite")}));
    EXPECT_EQ(test::readFile(tmp.filePath(QStringLiteral("old.vdt"))), vdt);
}

// A target no save could write: its folder is not there, does not let the
// user make files in it, or is sticky and the file there is another user's.
// The command says so as soon as the target is chosen, naming the file and
// the folder (through a symbolic link to a folder, the folder the link leads
// to, also where that folder is missing) and that nothing was imported,
// before the source is read (no progress dialog opens) or the user is asked
// to overwrite; nothing is left in the folder and the open
// database stays. The command runs as a user without root's rights (root
// writes anywhere); rows with a second user's folder or file need root and
// run in the test labelled root.
class ImportTargetFolderTest : public ImportTest {
protected:
    void inEveryFolder(bool twoUsers)
    {
        using test::FolderCases;
        using test::FolderSays;
        const uid_t saverOwns = uid_t(-1);
        const gid_t asMade = gid_t(-1);
        struct Case {
            const char* what;
            bool needsTwoUsers;
            const char* folder;   // the target's folder, below the case's own
            bool makeFolder;      // else it is not there (or plain.txt is a file)
            uid_t folderOwner;    // -1: the saver
            gid_t folderGroup;
            mode_t folderMode;
            uid_t targetOwner;    // a database at the target's name: its owner (-1: none there)
            FolderSays says;
            const char* link = nullptr; // the target named through a symbolic link of this name to folder
        };
        const uid_t none = uid_t(-1);
        const Case cases[] = {
            {"a folder not made yet", false, "designs", false, saverOwns, asMade, 0, none, FolderSays::NotFound},
            {"a file where the folder would be", false, "plain.txt", false, saverOwns, asMade, 0, none,
             FolderSays::NotFound},
            {"the user's own folder, read-only (0555)", false, "designs", true, saverOwns, asMade, 0555, none,
             FolderSays::CannotSave},
            {"the user's own folder", false, "designs", true, saverOwns, asMade, 0755, none, FolderSays::Saved},
            {"a folder root made (0755)", true, "designs", true, 0, 0, 0755, none, FolderSays::CannotSave},
            {"a group's folder the group may not write (2750)", true, "designs", true, test::kTestUserA,
             test::kTestGroup, 02750, none, FolderSays::CannotSave},
            {"a sticky folder (1777) where the target is another user's", true, "designs", true, 0, 0, 01777,
             test::kTestUserA, FolderSays::CannotReplace},
            {"a sticky group folder (3775) where the target is another member's", true, "designs", true, 0,
             test::kTestGroup, 03775, test::kTestUserA, FolderSays::CannotReplace},
            {"a link to a folder not made yet", false, "designs", false, saverOwns, asMade, 0, none,
             FolderSays::NotFound, "link"},
            {"a link to the user's own folder, read-only (0555)", false, "designs", true, saverOwns, asMade, 0555, none,
             FolderSays::CannotSave, "link"},
            {"a link to the user's own folder", false, "designs", true, saverOwns, asMade, 0755, none,
             FolderSays::Saved, "link"},
            {"a link to a folder root made (0755)", true, "designs", true, 0, 0, 0755, none, FolderSays::CannotSave,
             "link"},
            {"a link to a sticky folder (1777) where the target is another user's", true, "designs", true, 0, 0, 01777,
             test::kTestUserA, FolderSays::CannotReplace, "link"},
        };
        FolderCases scratch(QStringLiteral("korvath-import"));
        ASSERT_TRUE(scratch.valid());
        const QString vdt = QDir(scratch.base()).filePath(QStringLiteral("old.vdt"));
        ASSERT_TRUE(test::writeFile(vdt, kHead + QByteArray("Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\n").repeated(200)));
        ASSERT_EQ(::chmod(QFile::encodeName(vdt).constData(), 0644), 0);
        const QByteArray existing = "a database of another user's";
        scratch.forEach(cases, twoUsers, [&](const Case& c, const QString& own) {
            const QString folder = QDir(own).filePath(QString::fromUtf8(c.folder));
            const QString inFolder = QDir(folder).filePath(QStringLiteral("new.krd"));
            // The target as the user names it: in the folder, or through the link.
            const QString newFile = c.link ? QDir(own).filePath(QString::fromUtf8(c.link) + QStringLiteral("/new.krd"))
                                           : inFolder;
            if (c.link) {
                const QByteArray link = QFile::encodeName(QDir(own).filePath(QString::fromUtf8(c.link)));
                ASSERT_EQ(::symlink(c.folder, link.constData()), 0);
            }
            if (QByteArray(c.folder) == "plain.txt") {
                ASSERT_TRUE(test::writeFile(folder, "text"));
            }
            if (c.makeFolder) {
                ASSERT_TRUE(QDir().mkpath(folder));
                if (c.targetOwner != none) {
                    ASSERT_TRUE(test::writeFile(inFolder, existing));
                    ASSERT_TRUE(FolderCases::place(inFolder, c.targetOwner, asMade, 0666));
                }
                ASSERT_TRUE(FolderCases::place(folder, c.folderOwner, c.folderGroup, c.folderMode));
            }
            const QStringList before = test::treeBelow(own);
            const test::ChildFindings found = test::unpackMessages(test::runInChild(FolderCases::saver(), [&] {
                test::PromptScope quiet;
                indicators = FakeIndicators();
                dialogs.answers = {vdt, newFile};
                mnuFileOpenV2_Click(dialogs);
                return test::packMessages(
                    quiet.fake, {QString::number(indicators.opened.size() + indicators.updates.size()), gOpenDBFile,
                                 gVehicles.count() > 0 ? gVehicles[0].Name : QString()});
            }));
            ASSERT_EQ(found.more.size(), 3) << found.more.join(QLatin1Char(' ')).toStdString();
            const QString asked = appTitle() + QStringLiteral(": Please select the name for the new database...");
            if (c.says == FolderSays::Saved) {
                EXPECT_EQ(test::lines(found.shown), asked.toStdString());
                EXPECT_NE(found.more[0], QStringLiteral("0")); // read with its progress shown
                EXPECT_EQ(found.more[1], newFile);
                EXPECT_EQ(found.more[2], QStringLiteral("Plain"));
                QStringList made = before;
                made << QDir(own).relativeFilePath(inFolder);
                made.sort();
                EXPECT_EQ(test::lines(test::treeBelow(own)), test::lines(made));
            } else {
                EXPECT_EQ(test::lines(found.shown),
                          test::lines({asked, test::folderMessage(c.says, QStringLiteral("new.krd"),
                                                                  QDir::cleanPath(folder), QStringLiteral("imported"))}));
                EXPECT_EQ(found.more[0], QStringLiteral("0")); // nothing read
                EXPECT_EQ(found.more[1], openDb);
                EXPECT_EQ(found.more[2], firstVehicle);
                EXPECT_EQ(test::lines(test::treeBelow(own)), test::lines(before));
                if (c.targetOwner != none) {
                    EXPECT_EQ(test::readFile(newFile), existing);
                }
            }
        });
        EXPECT_TRUE(openDatabaseUntouched());
    }
};

TEST_F(ImportTargetFolderTest, AFolderThatWillNotTakeTheTargetIsToldBeforeAnythingIsRead)
{
    inEveryFolder(false);
}

TEST_F(ImportTargetFolderTest, AnotherUsersTargetFolderOrStickyFileIsToldBeforeAnythingIsRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the command as other users; the suite runs it as root";
    inEveryFolder(true);
}

TEST(ImportWithoutTable, SaysSoAndAsksForNoFile)
{
    test::ScratchProgramDir dir;
    test::PromptScope prompts;
    test::FakeDialogs dialogs;
    mnuFileOpenV2_Click(dialogs);
    EXPECT_TRUE(dialogs.asked.empty());
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Unable to find file"));
    EXPECT_EQ(prompts.fake.shown[1].icon, UserPrompt::Icon::Critical);
    EXPECT_EQ(prompts.fake.shown[1].title, QStringLiteral("Can not load data."));
    EXPECT_EQ(prompts.fake.shown[1].text,
              QStringLiteral("Unable to load V2 conversion data. You will not be able to open this database."));
}

TEST(SampleVdt, ImportsWithoutMessagesAndEveryUnitPassesItsSaveChecks)
{
    test::BuiltProgramDir dir;
    ASSERT_TRUE(dir.loaded);
    test::PromptScope prompts;
    ASSERT_TRUE(TLoadConversionData());
    QTemporaryDir tmp;
    const QString target = tmp.filePath(QStringLiteral("imported.krd"));
    const QByteArray sample = test::readFile(QDir(programDir()).filePath(QStringLiteral("sample.vdt")));
    EXPECT_TRUE(sample.startsWith(kHead));
    EXPECT_EQ(sample.count('\n'), sample.count("\r\n"));
    ASSERT_TRUE(writeImportedDatabase(QDir(programDir()).filePath(QStringLiteral("sample.vdt")), target));
    for (const auto& s : prompts.fake.shown)
        ADD_FAILURE() << s.title.toStdString() << ": " << s.text.toStdString();

    test::TestDatabase t;
    auto& [vehicles, fighters, open, db] = t;
    ASSERT_TRUE(db.open(target));
    EXPECT_GE(vehicles.count(), 3);
    EXPECT_GE(fighters.count(), 2);
    for (int i = 0; i < vehicles.count(); ++i) {
        auto v = zCopyVehicle(vehicles[i]);
        const SaveCheck check = zValidateSaveRule(*v, v->Name, 1, QLocale::c());
        std::string why;
        for (const auto& m : check.messages)
            why += m.title.toStdString() + ": " + m.text.toStdString() + "; ";
        EXPECT_TRUE(check.ok) << v->Name.toStdString() << " " << why;
    }
    for (int i = 0; i < fighters.count(); ++i) {
        auto f = zCopyFighter(fighters[i]);
        const auto refusal = ftredit::saveRefusal(*f, f->Name);
        EXPECT_FALSE(refusal) << f->Name.toStdString() << " " << (refusal ? refusal->title.toStdString() : "");
    }
}

} // namespace
} // namespace korvath::legacy
