// The database over the real vehicle and fighter records: byte-exact save
// and reopen, databases holding fighters, the unit copies the editors open,
// new units and the overwrite question for every unit type.
#include "database/database.h"

#include "fighter/ftrweaponentry.h"

#include "filebytes.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace korvath {
namespace {

using test::PromptScope;
using test::ScratchProgramDir;
using test::readFile;
using test::writeFile;
using Answer = UserPrompt::Answer;

// Builds a vehicle whose contents follow from its arguments. FrontArmor is items + 3, and item i
// gets weapon index i * 3 and location i % 4. For example, items 5 gives FrontArmor 8, which the
// reopen test checks on vehicles[5].
std::unique_ptr<Vehicle> makeVehicle(const QString& name, int16_t type, int16_t base, int items)
{
    auto v = zCreateVehicle(base, 3, type);
    v->OverrideInteractiveMode();
    v->Name = name;
    v->FrontArmor = static_cast<int16_t>(items + 3);
    // The size argument is the last index, not the count, so a vehicle with no items passes -1.
    v->SetWeaponsArraySize(static_cast<int16_t>(items - 1));
    for (int i = 0; i < items; ++i)
        v->UpdateWeapon(static_cast<int16_t>(i), VhlWeaponEntry{int16_t(i * 3), 1, int16_t(i % 4), -1});
    return v;
}

// Fills one weapon list, either the plain list (config is nullopt) or one omni configuration.
// UpdateWeapon takes only an index and a config, so the entry must be put in gCurFtrWeapon before
// each call. The third field is -1 in omni configurations and 0 in the plain list.
void putItems(Fighter& f, int count, OmniConfig config, int16_t first)
{
    f.SetWeaponsArraySize(static_cast<int16_t>(count - 1), config);
    for (int i = 0; i < count; ++i) {
        gCurFtrWeapon = FtrWeaponEntry{int16_t(first + i), 1, int16_t(config ? -1 : 0), -1, int16_t(i), int16_t(i % 3)};
        f.UpdateWeapon(static_cast<int16_t>(i), config);
    }
}

// Omni fighters get tech base 1 and the other types get 0, which the overwrite question test
// relies on. A plain fighter gets one list of items starting at weapon index 10.
std::unique_ptr<Fighter> makeFighter(const QString& name, int16_t type, int items)
{
    auto f = zCreateFighter(type, type == ftrtype::Omni ? 1 : 0, 3);
    f->Name = name;
    f->FrontArmor = 4;
    if (type != ftrtype::Omni) {
        putItems(*f, items, std::nullopt, 10);
        return f;
    }
    // Configuration c holds items + c entries starting at index 20 * c, and its omni data follow
    // c. With items 2, configuration 4 holds 6 entries, its heat sinks in configuration 3 are 13,
    // and free tonnage in configuration 5 is -2.5, the values the reopen test expects.
    f->OmniBaseLocked = -1;
    for (int16_t c = 0; c < kOmniConfigs; ++c) {
        putItems(*f, items + c, c, int16_t(20 * c));
        f->SetOmniData(5, c, int16_t(10 + c));      // heat sinks
        f->SetOmniData(3, c, -1);                  // used
        f->SetOmniData2(9, c, 30.25 + c);          // total tonnage
        f->SetOmniData2(10, c, -0.5 * c);          // free tonnage
    }
    return f;
}

// Members are built in declaration order, so the lists and openPath exist before db takes them,
// and db must stay declared after them.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureCoreApp(); }

    ScratchProgramDir dir;
    PromptScope prompts;
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString openPath;
    KorvathDatabase db{vehicles, fighters, openPath};
};

// Stores eight vehicles and three fighters into a fresh file, checks the file size and a few
// reopened fields, then saves again and expects the same bytes.
TEST_F(DatabaseTest, UnitsSaveAndReopenByteForByte)
{
    const QString path = dir.file(QStringLiteral("units.krd"));
    ASSERT_TRUE(db.create(path));
    qsizetype expected = kEmptyDatabaseBytes;
    for (int16_t type = 0; type < 8; ++type) {
        // The item count equals the type, so vehicle 5 has 5 items. Type 7 takes tech base 0 and
        // the others alternate by type % 2.
        auto v = makeVehicle(QStringLiteral("Vehicle %1").arg(type), type, type == 7 ? 0 : type % 2, type);
        ASSERT_TRUE(db.store(*v));
        // Each size is the record size for the vehicle just stored, whose item count is also its
        // type.
        expected += VehicleRecord::size(type);
    }
    struct {
        int16_t type;
        int items;
    } ftrs[] = {{ftrtype::Conventional, 0}, {ftrtype::Aerospace, 5}, {ftrtype::Omni, 2}};
    for (const auto& c : ftrs) {
        auto f = makeFighter(QStringLiteral("Fighter %1").arg(c.type), c.type, c.items);
        ASSERT_TRUE(db.store(*f));
    }
    // The conventional fighter has no items and the aerospace fighter has 5.
    expected += kFighterRecordBase + kFighterRecordBase + 5 * kFtrWeaponEntryBytes;
    // An omni fighter with items 2 has configurations of 2 through 7 entries, so these six lists
    // add 27 entries to the omni base record.
    expected += kOmniFighterRecordBase + (2 + 3 + 4 + 5 + 6 + 7) * kFtrWeaponEntryBytes;

    const QByteArray first = readFile(path);
    EXPECT_EQ(first.size(), expected);
    ASSERT_TRUE(db.open(path));
    ASSERT_EQ(vehicles.count(), 8);
    ASSERT_EQ(fighters.count(), 3);
    EXPECT_EQ(vehicles[7].VhlType, 7);
    EXPECT_EQ(vehicles[5].WeaponCount(), 5);
    EXPECT_EQ(vehicles[5].FrontArmor, 8);
    EXPECT_EQ(fighters[1].WeaponCount(), 5);
    const Fighter& omni = fighters[2];
    EXPECT_EQ(omni.OmniBaseLocked, -1);
    EXPECT_EQ(omni.WeaponCount(int16_t(4)), 6);
    EXPECT_EQ(omni.GetOmniData(5, 3), 13);
    EXPECT_EQ(omni.GetOmniData2(10, 5), -2.5);
    // A save straight after the open must reproduce the file written by the stores, byte for byte.
    ASSERT_TRUE(db.save());
    EXPECT_EQ(readFile(path), first);
}

TEST_F(DatabaseTest, DatabaseHoldingOnlyFightersOpens)
{
    // Written record by record, as another program with the same layout
    // would: no vehicle, three fighters.
    BinWriter w;
    // The layout is a 30-byte title, version 2, the vehicle upper bound (-1 for none), then the
    // vehicle records, then the fighter upper bound (2 for three fighters) and the fighter
    // records.
    w.fixedText(QStringLiteral("Korvath 3 Database"), 30);
    w.i16(2);
    w.i16(-1);
    w.i16(2);
    auto a = makeFighter(QStringLiteral("Sparrow"), ftrtype::Conventional, 2);
    auto b = makeFighter(QStringLiteral("Kestrel"), ftrtype::Aerospace, 0);
    auto c = makeFighter(QStringLiteral("Tarrick"), ftrtype::Omni, 1);
    ASSERT_TRUE(a->SaveData(w) && b->SaveData(w) && c->SaveData(w));
    const QString path = dir.file(QStringLiteral("fighters.KRD"));
    ASSERT_TRUE(writeFile(path, w.data()));

    ASSERT_TRUE(db.open(path));
    // A sound file opens without showing any prompt.
    EXPECT_TRUE(prompts.fake.shown.empty());
    EXPECT_TRUE(vehicles.isBlank(0));
    ASSERT_EQ(fighters.count(), 3);
    EXPECT_EQ(fighters[0].Name, QStringLiteral("Sparrow"));
    EXPECT_EQ(fighters[0].WeaponCount(), 2);
    EXPECT_EQ(fighters[1].FighterType, ftrtype::Aerospace);
    // A locked omni fighter reads its working list from "Primary".
    EXPECT_EQ(fighters[2].WeaponCount(), 2);
    EXPECT_EQ(fighters[2].WeaponCount(int16_t(0)), 1);
    ASSERT_TRUE(db.save());
    // Saving rewrites the hand-built file unchanged.
    EXPECT_EQ(readFile(path), w.data());
}

// The open measures each record from its count fields and reads it into a
// unit only when it is first used; every record the open accepts must then
// read without a report. Odd but sound records: a fighter type code outside
// 0 to 2 (the plain layout), an omni fighter without items, a vehicle
// without items.
TEST_F(DatabaseTest, EveryRecordTheOpenAcceptsReadsQuietly)
{
    auto bare = makeVehicle(QStringLiteral("Bare"), 3, 0, 0);
    auto odd = makeFighter(QStringLiteral("Odd type"), ftrtype::Aerospace, 2);
    // The type is changed after the list is filled, so the record carries type code 7 with two
    // items.
    odd->FighterType = 7;
    auto empty = makeFighter(QStringLiteral("Empty omni"), ftrtype::Omni, 0);
    // Passing -1 as the last index leaves every configuration of this omni fighter empty.
    for (int16_t c = 0; c < kOmniConfigs; ++c)
        empty->SetWeaponsArraySize(-1, c);
    BinWriter w;
    w.fixedText(QStringLiteral("Korvath 3 Database"), 30);
    w.i16(2);
    // An upper bound of 0 means one vehicle, and the fighter bound of 1 written below means two
    // fighters.
    w.i16(0);
    ASSERT_TRUE(bare->SaveData(w));
    w.i16(1);
    ASSERT_TRUE(odd->SaveData(w) && empty->SaveData(w));
    const QString path = dir.file(QStringLiteral("odd.krd"));
    ASSERT_TRUE(writeFile(path, w.data()));

    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(vehicles[0].WeaponCount(), 0);
    EXPECT_EQ(fighters[0].FighterType, 7);
    EXPECT_EQ(fighters[0].WeaponCount(), 2);
    EXPECT_EQ(fighters[1].WeaponCount(int16_t(3)), 0);
    // The reads above go through every record, and none of them may report.
    EXPECT_TRUE(prompts.fake.shown.empty());
    // Read back into units and written by them, the records are unchanged.
    BinWriter again;
    // Copies are made from the opened units so that their writes pass through the copy path as
    // well as the record reader.
    auto v = zCopyVehicle(vehicles[0]);
    auto f0 = zCopyFighter(fighters[0]);
    auto f1 = zCopyFighter(fighters[1]);
    ASSERT_TRUE(v->SaveData(again) && f0->SaveData(again) && f1->SaveData(again));
    // The file less its header, version and two upper bounds.
    const QByteArray expected = w.data().mid(34, VehicleRecord::size(0)) + w.data().mid(34 + VehicleRecord::size(0) + 2);
    EXPECT_EQ(again.data(), expected);
}

// A failed open must report once, leave the database already open and its units as they were, and
// leave the damaged file unchanged.
TEST_F(DatabaseTest, DamagedRecordIsReportedOnceNamingTheFile)
{
    const QString good = dir.file(QStringLiteral("good.krd"));
    ASSERT_TRUE(db.create(good));
    auto kept = makeVehicle(QStringLiteral("Kept"), 0, 0, 2);
    ASSERT_TRUE(db.store(*kept));

    BinWriter w;
    w.fixedText(QStringLiteral("Korvath 3 Database"), 30);
    w.i16(2);
    w.i16(-1);
    w.i16(0);
    auto omni = makeFighter(QStringLiteral("Cut"), ftrtype::Omni, 3);
    ASSERT_TRUE(omni->SaveData(w));
    QByteArray cut = w.data();
    // Cutting 30 bytes from the end leaves the counts intact but ends the file inside the omni
    // fighter's record.
    cut.chop(30); // inside the omni tail
    const QString bad = dir.file(QStringLiteral("cut.krd"));
    ASSERT_TRUE(writeFile(bad, cut));

    // Clears any prompts from the earlier steps so that only the open's reports are counted.
    prompts.fake.shown.clear();
    EXPECT_FALSE(db.open(bad));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Function: zOpenDatabase")));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("cut.krd")));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("fighter record 0")));
    // The open path still names the database opened before, not the damaged one.
    EXPECT_EQ(openPath, good);
    EXPECT_EQ(vehicles[0].Name, QStringLiteral("Kept"));
    EXPECT_EQ(readFile(bad), cut);
}

// For each type, storing a second unit with the same name asks one question. Answering No makes
// the store return false.
TEST_F(DatabaseTest, OverwriteQuestionNamesEveryUnitType)
{
    ASSERT_TRUE(db.create(dir.file(QStringLiteral("types.krd"))));
    const char* vehicleTexts[] = {"tracked vehicle", "wheeled vehicle", "hovercraft", "V.T.O.L.",
                                  "hydrofoil",       "ship",            "submarine",  "super heavy tank"};
    for (int16_t type = 0; type < 8; ++type) {
        // Both vehicles use tech base 1, so each question names a Clan unit.
        auto a = makeVehicle(QStringLiteral("Twin"), type, 1, 0);
        auto b = makeVehicle(QStringLiteral("Twin"), type, 1, 0);
        ASSERT_TRUE(db.store(*a));
        prompts.fake.shown.clear();
        // One queued No answers the single question expected.
        prompts.fake.answers = {Answer::No};
        EXPECT_FALSE(db.store(*b));
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].text,
                  QStringLiteral("There is already  a Clan %1 named Twin in this database, would you like to "
                                 "overwrite it?")
                      .arg(QLatin1String(vehicleTexts[type])));
    }
    const char* fighterTexts[] = {"conventional fighter", "aerospace fighter", "omni-fighter"};
    // The fighters take tech base 1 only for the omni type, so the omni question says Clan and the
    // others say Inner Sphere. The argument starts with a space, so the expected text has two
    // spaces after "already", as in the vehicle text.
    for (int16_t type = 0; type < 3; ++type) {
        auto a = makeFighter(QStringLiteral("Twin"), type, 0);
        auto b = makeFighter(QStringLiteral("Twin"), type, 0);
        ASSERT_TRUE(db.store(*a));
        prompts.fake.shown.clear();
        prompts.fake.answers = {Answer::No};
        EXPECT_FALSE(db.store(*b));
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].text,
                  QStringLiteral("There is already %1 %2 named Twin in this database, would you like to overwrite "
                                 "it?")
                      .arg(type == ftrtype::Omni ? QStringLiteral(" a Clan") : QStringLiteral(" an Inner Sphere"),
                           QLatin1String(fighterTexts[type])));
    }
}

// A copy of a unit keeps its values but shares no state with it. Changes to the copy leave the
// source as it was.
TEST_F(DatabaseTest, OpenedCopiesShareNothingWithTheStoredUnit)
{
    auto source = makeVehicle(QStringLiteral("Source"), 0, 0, 3);
    // An entry not in use in the middle of the list: the copy keeps only
    // the items in use, in their order.
    source->UpdateWeapon(1, VhlWeaponEntry{});
    source->TotalTonnage = 123.5; // stale derived values are copied as they stand
    source->TCLocation = 3;
    auto copy = zCopyVehicle(*source);
    // The copy starts with frm null.
    EXPECT_EQ(copy->frm, nullptr);
    EXPECT_EQ(copy->TotalTonnage, 123.5);
    EXPECT_EQ(copy->TCLocation, 3);
    ASSERT_EQ(copy->itemList().size(), 2u);
    EXPECT_EQ(copy->itemList()[0].WeaponIdx, 0);
    EXPECT_EQ(copy->itemList()[1].WeaponIdx, 6);
    copy->UpdateWeaponLocation(0, 2);
    copy->Name = QStringLiteral("Changed");
    EXPECT_EQ(source->itemList()[0].Location, 0);
    EXPECT_EQ(source->Name, QStringLiteral("Source"));

    auto empty = makeVehicle(QStringLiteral("Bare"), 2, 0, 0);
    auto bare = zCopyVehicle(*empty);
    // Even a vehicle with no items copies to a list of one entry that is not in use.
    ASSERT_EQ(bare->itemList().size(), 1u);
    EXPECT_EQ(bare->itemList()[0].InUse, 0);

    auto omni = makeFighter(QStringLiteral("Omni"), ftrtype::Omni, 2);
    auto fcopy = zCopyFighter(*omni);
    // Configuration 5 of an omni fighter made with items 2 holds 7 entries.
    EXPECT_EQ(fcopy->WeaponCount(int16_t(5)), 7);
    fcopy->SetOmniData(5, 1, 40);
    // The source keeps heat sinks 11, which is 10 + 1, after the copy changes its own
    // configuration 1.
    EXPECT_EQ(omni->GetOmniData(5, 1), 11);
}

// What an editor's save puts in the file is its unit's own record: the copy
// the list keeps loses nothing of it, for every unit type (an omni fighter
// saved while another configuration is current included).
TEST_F(DatabaseTest, StoredCopyWritesTheEditorsOwnRecord)
{
    // Vehicle type t gets t + 1 items, and tech base 1 except for type 7.
    std::vector<std::unique_ptr<Vehicle>> vehicleUnits;
    for (int16_t type = 0; type < 8; ++type) {
        auto v = makeVehicle(QStringLiteral("Design %1").arg(type), type, type == 7 ? 0 : 1, type + 1);
        v->TotalTonnage = 17.25 + type; // stored as it stands, not recomputed
        v->HasTurret = type % 2 ? kTrue : kFalse;
        vehicleUnits.push_back(std::move(v));
    }
    std::vector<std::unique_ptr<Fighter>> fighterUnits;
    for (int16_t type = 0; type < 3; ++type)
        fighterUnits.push_back(makeFighter(QStringLiteral("Craft %1").arg(type), type, 3));
    // The omni fighter is saved while configuration 3 is current.
    fighterUnits.back()->ChangeOmniConfig(3);

    // Each unit goes into its own fresh database. The expected file is the header, version 2 and
    // the two upper bounds around the unit's own record. The unit's type sets which bound is 0,
    // and the other is -1. The generic lambda takes both vehicles and fighters.
    const auto check = [&](auto& unit, bool vehicle) {
        SCOPED_TRACE(unit.Name.toStdString());
        BinWriter own;
        ASSERT_TRUE(unit.SaveData(own));
        const QString path = dir.file(unit.Name + QStringLiteral(".krd"));
        ASSERT_TRUE(db.create(path));
        ASSERT_TRUE(db.store(unit));
        BinWriter expected;
        expected.fixedText(QStringLiteral("Korvath 3 Database"), 30);
        expected.i16(2);
        expected.i16(vehicle ? 0 : -1);
        if (vehicle)
            expected.bytes(own.data());
        expected.i16(vehicle ? -1 : 0);
        if (!vehicle)
            expected.bytes(own.data());
        EXPECT_EQ(readFile(path), expected.data());
    };
    for (auto& v : vehicleUnits)
        check(*v, true);
    for (auto& f : fighterUnits)
        check(*f, false);
}

TEST(NewUnits, VehiclesStartWithAWorkingEngine)
{
    for (int16_t type = 0; type < 8; ++type) {
        for (int16_t base : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("type %1 base %2").arg(type).arg(base).toStdString());
            auto v = zCreateVehicle(base, 3, type);
            // A type 7 vehicle starts at 100 tons and every other type starts at 5.
            EXPECT_EQ(v->Tonnage, type == 7 ? 100 : 5);
            EXPECT_EQ(v->TechBase, base);
            EXPECT_EQ(v->TechLevel, 3);
            EXPECT_EQ(v->VhlType, type);
            EXPECT_GE(v->EngineRating, 5);
            EXPECT_LE(v->EngineRating, 400);
            EXPECT_LT(v->EngineTonnage, 50.0);
            EXPECT_LT(v->TotalTonnage, v->Tonnage + 1.0);
        }
    }
    // Nothing pushes a tracked vehicle's speed past 1.
    EXPECT_EQ(zCreateVehicle(0, 1, 0)->CruiseSpeed, 1);
}

TEST(NewUnits, FightersStartWithAWorkingEngine)
{
    struct Case {
        int16_t type, base, level, thrust;
    } cases[] = {{0, 0, 1, 1}, {1, 0, 2, 3}, {2, 1, 3, 3}, {1, 1, 2, 3}};
    for (const Case& c : cases) {
        auto f = zCreateFighter(c.type, c.base, c.level);
        EXPECT_EQ(f->FighterType, c.type);
        EXPECT_EQ(f->TechBase, c.base);
        EXPECT_EQ(f->TechLevel, c.level);
        EXPECT_EQ(f->Tonnage, 5);
        EXPECT_EQ(f->CruiseSpeed, c.thrust);
        EXPECT_EQ(f->EngineRating, 5);
        EXPECT_LE(f->TotalTonnage, 5.0);
    }
}

// The same save path, run through the program-wide database and its global lists instead of the
// fixture's database.
TEST_F(DatabaseTest, EditorStoreThroughTheProgramDatabase)
{
    zDatabase().create(dir.file(QStringLiteral("program.krd")));
    auto editorUnit = makeVehicle(QStringLiteral("Editor"), 1, 0, 1);
    zAttachEditorUnit(editorUnit.get());
    ASSERT_TRUE(zSaveVehicle(*editorUnit));
    // Saving the attached editor unit again replaces its own entry and asks no question.
    ASSERT_TRUE(zSaveVehicle(*editorUnit)); // its own entry: no question
    EXPECT_TRUE(prompts.fake.shown.empty());
    EXPECT_EQ(gVehicles.count(), 1);
    // The list holds its own copy, not the editor's unit.
    EXPECT_NE(&gVehicles[0], editorUnit.get());
    // The unit is released before the database is reopened.
    zReleaseEditorUnit(editorUnit.get());
    ASSERT_TRUE(zOpenDatabase(dir.file(QStringLiteral("program.krd"))));
    EXPECT_EQ(gVehicles[0].Name, QStringLiteral("Editor"));
    // Opening sets gOpenDBFile to the opened path.
    EXPECT_EQ(gOpenDBFile, dir.file(QStringLiteral("program.krd")));
}

} // namespace
} // namespace korvath
