// The version-1 vehicle: its record, read from bytes laid out by the offset
// table, its item list and its version-1 rules.
#include "legacy/vehiclev1.h"

#include "vehicle/vehiclerecord.h"

#include "legacy_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvath::legacy {
namespace {

using test::V1Record;

// A record with a distinct value in every field: each 16-bit field holds its
// offset, each double a value whose bits differ in every byte.
V1Record distinctRecord()
{
    // Builds the record from the layout table, so every field the table lists gets a value and a
    // misplaced read shows up as a wrong number.
    V1Record r;
    r.name = "  Tank Two  ";
    // Each layout entry is an offset and a width. A width of 2 stores 1000 plus the offset as a
    // 16-bit value; any other width stores the offset plus one third as a double. For example,
    // offset 50 holds 1050.
    for (const auto& [offset, width] : V1Record::layout()) {
        if (width == 2)
            r.ints[offset] = static_cast<int16_t>(1000 + offset);
        else
            r.doubles[offset] = offset + 1.0 / 3.0;
    }
    // Two item entries, so the byte size below is the size for two entries.
    r.items = {{12, 1, 4, -1}, {7, 2, 99, -1}};
    return r;
}

// Compares doubles by their bit pattern, so an expected value passes only on an exact match.
uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

TEST(VehicleV1Record, EveryFieldComesFromItsOffsetAndIsWrittenBackByteForByte)
{
    const QByteArray bytes = distinctRecord().bytes();
    // Checks the byte count before reading, so a short record fails here and not inside LoadData.
    ASSERT_EQ(bytes.size(), VehicleRecordV1::size(2));
    VehicleV1 v;
    BinReader r(bytes);
    ASSERT_TRUE(v.LoadData(r));
    // The reader must have used every byte; leftover bytes would mean the layout and the reader
    // disagree on size.
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(v.Name, QStringLiteral("Tank Two"));
    // Fields the record order puts away from their declaration order.
    EXPECT_EQ(v.VhlType, 1050);
    EXPECT_EQ(v.HasTurret, 1132);
    EXPECT_EQ(v.RotorConfig, 1328);
    EXPECT_EQ(v.HasTC, 1330);
    EXPECT_EQ(v.EnergyHeat, 1340);
    // WeaponTonnage is read from offset 358 and TurretTonnage from 134, both bit-exact.
    EXPECT_EQ(bitsOf(v.WeaponTonnage), bitsOf(358 + 1.0 / 3.0));
    EXPECT_EQ(bitsOf(v.TurretTonnage), bitsOf(134 + 1.0 / 3.0));
    // Every 16-bit field was given a value of 1000 or more, yet the test expects TCLocation to be
    // zero.
    EXPECT_EQ(v.TCLocation, 0);
    // Both entries count as weapons, including the one whose third value is 99.
    EXPECT_EQ(v.WeaponCount(), 2);

    BinWriter w;
    ASSERT_TRUE(v.SaveData(w));
    // The name is written back without the blanks the reader removed.
    V1Record trimmed = distinctRecord();
    trimmed.name = "Tank Two";
    // Apart from the trimmed name, the written bytes must match the input exactly.
    EXPECT_EQ(w.data(), trimmed.bytes());
}

TEST(VehicleV1Record, ItemListEdges)
{
    struct Case {
        const char* what;
        std::vector<std::array<int16_t, 4>> items;
        bool overrideUpper;
        int16_t upper;
        bool loads;
        int16_t inUse;
        size_t listSize;
    };
    // In every case the list holds exactly one entry, even when no item was stored. An upper bound
    // of -2 is the only case that fails to load.
    const Case cases[] = {
        {"no item", {}, false, 0, true, 0, 1},
        {"one blank entry", {{0, 0, 0, 0}}, false, 0, true, 0, 1},
        {"an entry not in use is kept as stored", {{5, 1, 2, 3}}, false, 0, true, 0, 1},
        {"upper bound -2", {}, true, -2, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PromptScope prompts;
        V1Record rec;
        rec.name = "X";
        rec.items = c.items;
        rec.overrideUpper = c.overrideUpper;
        rec.upperOverride = c.upper;
        VehicleV1 v;
        BinReader r(rec.bytes());
        EXPECT_EQ(v.LoadData(r), c.loads);
        EXPECT_EQ(v.WeaponCount(), c.inUse);
        EXPECT_EQ(v.itemList().size(), c.listSize);
        // A failed load shows exactly one prompt, which names Vehicle.LoadData, and leaves the
        // first entry at its default.
        if (!c.loads) {
            ASSERT_EQ(prompts.fake.shown.size(), 1u);
            EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Vehicle.LoadData")));
            EXPECT_EQ(v.itemList()[0], VhlWeaponEntry{});
        }
        // The first stored entry comes back exactly, even {5,1,2,3}, which does not count as in
        // use.
        if (!c.items.empty()) {
            EXPECT_EQ(v.itemList()[0], (VhlWeaponEntry{c.items[0][0], c.items[0][1], c.items[0][2], c.items[0][3]}));
        }
    }
}

TEST(VehicleV1Record, SavingCompactsTheListAndCutsTheName)
{
    VehicleV1 v;
    v.Name = QString(60, QLatin1Char('N'));
    int16_t upper = 2;
    // An upper bound of 2 gives three slots, numbered 0 to 2. Filling slots 0 and 2 leaves slot 1
    // free.
    v.SetWeaponsArraySize(upper);
    gCurVhlWeapon = {3, 1, 0, -1};
    v.UpdateWeapon(0);
    gCurVhlWeapon = {4, 1, 1, -1};
    v.UpdateWeapon(2);
    BinWriter w;
    ASSERT_TRUE(v.SaveData(w));
    ASSERT_EQ(w.data().size(), VehicleRecordV1::size(2));
    // The 60-character name is cut to its first 50 bytes.
    EXPECT_EQ(w.data().left(50), QByteArray(50, 'N'));
    // Offset 366 stores the upper bound of the saved entries. Two entries remain after the free
    // slot is dropped, so the value is 1.
    EXPECT_EQ(qFromLittleEndian<int16_t>(w.data().constData() + 366), 1);
    // Saving also shrinks the list in memory, from three slots to two.
    EXPECT_EQ(v.itemList().size(), 2u);

    // A free first element with used ones after it: the used ones are kept.
    VehicleV1 gap;
    upper = 1;
    gap.SetWeaponsArraySize(upper);
    gCurVhlWeapon = {6, 1, 2, -1};
    gap.UpdateWeapon(1);
    BinWriter g;
    ASSERT_TRUE(gap.SaveData(g));
    ASSERT_EQ(g.data().size(), VehicleRecordV1::size(1));
    // The only used entry moves to the front: the upper bound is 0, and the entry's first value,
    // 6, starts at offset 368.
    EXPECT_EQ(qFromLittleEndian<int16_t>(g.data().constData() + 366), 0);
    EXPECT_EQ(qFromLittleEndian<int16_t>(g.data().constData() + 368), 6);

    VehicleV1 empty;
    BinWriter e;
    ASSERT_TRUE(empty.SaveData(e));
    // With nothing stored, the record ends at 368 bytes, right after an upper bound of -1.
    ASSERT_EQ(e.data().size(), 368);
    EXPECT_EQ(qFromLittleEndian<int16_t>(e.data().constData() + 366), -1);
}

TEST(VehicleV1Record, IsTheCurrentRecordWithoutTheFourCornerValues)
{
    Vehicle current;
    current.Name = QStringLiteral("Same");
    current.HasTurret = kTrue;
    current.FrontLeftArmor = 7;
    current.RearRightArmor = 9;
    current.WeaponTonnage = 12.5;
    BinWriter cw;
    ASSERT_TRUE(current.SaveData(cw));
    QByteArray asV1 = cw.data();
    // The version-1 record is the current record without the 8 bytes at offset 132, the four
    // corner armor values.
    asV1.remove(132, 8);

    VehicleV1 v;
    copyValues(current, v);
    BinWriter vw;
    ASSERT_TRUE(v.SaveData(vw));
    EXPECT_EQ(vw.data(), asV1);
}

// The upper bound is the entry count minus one; for an empty list that gives -1. Each entry is
// placed by loading it into gCurVhlWeapon and then calling UpdateWeapon.
VehicleV1 withItems(std::initializer_list<VhlWeaponEntry> entries)
{
    VehicleV1 v;
    int16_t upper = static_cast<int16_t>(entries.size()) - 1;
    v.SetWeaponsArraySize(upper);
    int16_t i = 0;
    for (const VhlWeaponEntry& e : entries) {
        gCurVhlWeapon = e;
        v.UpdateWeapon(i++);
    }
    return v;
}

TEST(VehicleV1Items, CountsAndLookupsSkipFreeEntries)
{
    const VhlWeaponEntry a{1, 1, -1, -1}, b{2, 1, 0, -1};
    VehicleV1 v = withItems({VhlWeaponEntry{}, a, b});
    // The default entry is free, so only a and b count. Of these, only a has -1 as its third
    // value.
    EXPECT_EQ(v.WeaponCount(), 2);
    EXPECT_EQ(v.WcUnallocatedWeapons(), 1);
    gCurVhlWeapon = {};
    // The index counts used entries only. Index 0 therefore skips the free slot and loads a.
    EXPECT_EQ(v.SetVehicleWeaponGlobal(0), 1);
    EXPECT_EQ(gCurVhlWeapon, a);
    const VhlWeaponEntry marker{9, 9, 9, 9};
    gCurVhlWeapon = marker;
    // Index 2 is past the two used entries, so the call returns 0 and leaves the global unchanged.
    EXPECT_EQ(v.SetVehicleWeaponGlobal(2), 0);
    EXPECT_EQ(gCurVhlWeapon, marker);

    VehicleV1 fresh;
    EXPECT_EQ(fresh.WeaponCount(), 0);
    EXPECT_EQ(fresh.SetVehicleWeaponGlobal(0), 0);
    EXPECT_EQ(gCurVhlWeapon, marker);

    // An upper bound of -1 is raised to 0 through the reference, which still gives one slot.
    int16_t upper = -1;
    fresh.SetWeaponsArraySize(upper);
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(fresh.itemList().size(), 1u);
    upper = 3;
    fresh.SetWeaponsArraySize(upper);
    // An upper bound of 3 gives four slots, none of them in use.
    EXPECT_EQ(fresh.itemList().size(), 4u);
    EXPECT_EQ(fresh.WeaponCount(), 0);
}

class VehicleV1Rules : public ::testing::Test {
protected:
    // Each rule test runs with the build's program directory in place.
    test::BuiltProgramDir dir;
};

TEST_F(VehicleV1Rules, EngineTonnageHasNoLargeEngineTable)
{
    struct Case {
        int16_t rating, type;
        double tons;
    };
    // Ratings 405 and 102 both give 200, 150, 75 and 100 tons for engine types 0 to 3.
    const Case cases[] = {{100, 0, 6},   {100, 2, 2.25}, {210, 1, 13.5}, {405, 0, 200}, {405, 1, 150},
                          {405, 2, 75},  {405, 3, 100},  {102, 0, 200},  {102, 2, 75}};
    for (const Case& c : cases) {
        VehicleV1 v;
        v.EngineRating = c.rating;
        v.EngineType = c.type;
        v.CalcEngineTonnage();
        EXPECT_EQ(v.EngineTonnage, c.tons) << c.rating << " type " << c.type;
    }
}

TEST_F(VehicleV1Rules, ItemSlotsOfTheEngine)
{
    // With TechBase 1, only engine type 2 takes item slots, and it takes 2.
    for (auto [type, engineSlots] : {std::pair<int16_t, int16_t>{2, 2}, {4, 0}, {5, 0}, {1, 0}}) {
        VehicleV1 v;
        v.TechBase = 1;
        v.EngineType = type;
        v.CalcItemCount();
        EXPECT_EQ(v.NumItems, engineSlots) << "engine " << type;
    }
}

TEST_F(VehicleV1Rules, ArmorPointsAndTheSixLocations)
{
    VehicleV1 v;
    // 10.5 tons give 168 points, which is 16 per ton. Armor type 1 raises the total to 188.
    v.SetArmorTonnage(10.5);
    EXPECT_EQ(v.ArmorPoints, 168);
    v.SetArmorType(1);
    EXPECT_EQ(v.ArmorPoints, 188);
    // Locations 0 to 5 get 1 to 6 points, which adds up to 21.
    for (int16_t loc = 0; loc <= 5; ++loc)
        v.SetArmorLoc(loc, static_cast<int16_t>(loc + 1));
    EXPECT_EQ(v.ArmorAllocated, 21);
    // Location 8 is outside the six locations and leaves the total unchanged.
    v.SetArmorLoc(8, 5);
    EXPECT_EQ(v.ArmorAllocated, 21);
}

TEST_F(VehicleV1Rules, TargetingComputerWeighsATonPerFiveServedTons)
{
    // Large Laser (weapon 2) weighs 5 tons and serves the computer.
    for (auto [lasers, tons] : {std::pair{4, 4.0}, std::pair{2, 2.0}, std::pair{0, 0.0}}) {
        for (int16_t base : {0, 1}) {
            VehicleV1 v = withItems({});
            int16_t upper = static_cast<int16_t>(std::max(lasers - 1, 0));
            v.SetWeaponsArraySize(upper);
            for (int i = 0; i < lasers; ++i) {
                gCurVhlWeapon = {2, static_cast<int16_t>(i + 1), 0, -1};
                v.UpdateWeapon(static_cast<int16_t>(i));
            }
            v.TechBase = base;
            v.SetTargComp(1);
            EXPECT_EQ(v.TCTonnage, tons) << lasers << " lasers, base " << base;
            // Passing -1 removes the computer: the flag goes back to 0 and the tonnage to zero.
            v.SetTargComp(-1);
            EXPECT_EQ(v.HasTC, 0);
            EXPECT_EQ(v.TCTonnage, 0);
        }
    }
}

TEST_F(VehicleV1Rules, TonnageSpeedAndTurrets)
{
    VehicleV1 hover;
    hover.SetType(2);
    hover.SetTonnage(35);
    // A 35-ton hover gets 3.5 tons of internal structure, 2 tons of controls, 12 item slots and
    // 3.5 tons of lift equipment.
    EXPECT_EQ(hover.ISTonnage, 3.5);
    EXPECT_EQ(hover.ControlTonnage, 2.0);
    EXPECT_EQ(hover.MaxItems, 12);
    EXPECT_EQ(hover.LiftEqTonnage, 3.5);

    VehicleV1 tracked;
    tracked.SetTonnage(35);
    // The default type gets no lift equipment.
    EXPECT_EQ(tracked.LiftEqTonnage, 0);

    VehicleV1 superHeavy;
    superHeavy.SetType(7);
    superHeavy.SetTonnage(100);
    EXPECT_EQ(superHeavy.ISTonnage, 10);

    tracked.SetCruiseSpeed(5);
    // Flank speed is 1.5 times cruise speed, rounded up: 5 gives 7.5, rounded to 8, and 4 gives 6.
    EXPECT_EQ(tracked.FlankSpeed, 8);
    tracked.SetCruiseSpeed(4);
    EXPECT_EQ(tracked.FlankSpeed, 6);

    VehicleV1 turret = withItems({{0, 1, 4, -1}, {1, 1, 4, -1}});
    turret.HasTurret = kTrue;
    turret.SetTurret(1);
    // After SetTurret(1), both entries placed at location 4 count as unallocated, and the turret
    // flag stays set.
    EXPECT_EQ(turret.WcUnallocatedWeapons(), 2);
    EXPECT_EQ(turret.HasTurret, kTrue);

    VehicleV1 gappy = withItems({VhlWeaponEntry{}, {0, 1, 0, -1}});
    // The remove call drops the free slot: the list shrinks to one entry, and the used weapon
    // remains.
    gappy.RemoveWeapon(40, 1);
    EXPECT_EQ(gappy.itemList().size(), 1u);
    EXPECT_EQ(gappy.WeaponCount(), 1);
}

} // namespace
} // namespace korvath::legacy
