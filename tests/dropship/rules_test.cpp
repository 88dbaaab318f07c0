// The dropship construction rules: engine, structure, heat sinks, fuel,
// bridge, armor and the totals, with the tables' seams and the failures.
#include "dropship/dropship.h"

#include "core/numeric.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvath;
using namespace korvath::dropship;

namespace {

// Sets type, tech base and use before the setters, because the structure and engine figures
// checked below differ by type and base. It calls CalcEngineSize last, since SetThrust leaves the
// engine at zero.
Dropship design(int16_t techBase, int16_t type, int16_t use, int32_t tons, int16_t thrust)
{
    Dropship ds;
    ds.DSType = type;
    ds.TechBase = techBase;
    ds.DSUse = use;
    ds.SetTonnage(tons);
    ds.SetThrust(thrust);
    ds.CalcEngineSize();
    return ds;
}

// A default design starts with interactive mode -1 and one blank weapon entry. SetTonnage(100)
// fills bridge and fuel, but engine and structure stay zero until a thrust is set.
TEST(DropshipRules, NewDesignAtHundredTons)
{
    Dropship ds;
    EXPECT_EQ(ds.wInteractiveMode, -1);
    ASSERT_EQ(ds.weapons().size(), 1u);
    EXPECT_EQ(ds.weapons()[0], DSWeaponEntry{});
    ds.SetTonnage(100);
    EXPECT_EQ(ds.EngineTonnage, 0);
    EXPECT_EQ(ds.FreeHeatSinks, 0);
    EXPECT_EQ(ds.ISTonnage, 0);
    EXPECT_EQ(ds.BridgeTonnage, 1); // 0.75 up
    EXPECT_EQ(ds.TacticalFuel, 16);
    EXPECT_DOUBLE_EQ(ds.StrategicFuel, 1.84);

    ds.SetThrust(1);
    EXPECT_EQ(ds.MaxThrust, 2);
    EXPECT_EQ(ds.BaseSIRating, 2);
    EXPECT_EQ(ds.SIRating, 2);
    // A Spheroid's structure is SIRating x tonnage / 500, raised to the whole ton: 2 x 100 / 500 =
    // 0.4 gives 1.
    EXPECT_EQ(ds.ISTonnage, 1); // 0.4 up
    EXPECT_EQ(ds.EngineTonnage, 0) << "the thrust setter leaves the engine to the editor";
    ds.CalcEngineSize();
    EXPECT_EQ(ds.EngineTonnage, 7);
    EXPECT_EQ(ds.FreeHeatSinks, 7);
    // The total of 9 is engine 7 + structure 1 + bridge 1, so 100 - 9 leaves 91 free.
    ds.CalcTotalTonnage();
    EXPECT_EQ(ds.TotalTonnage, 9);
    EXPECT_EQ(ds.FreeTonnage, 91);
}

TEST(DropshipRules, HundredTonVariants)
{
    // Aerodyne structure: 2 x 100 / 200; Clan engine 6.1 up to 7.
    Dropship aero = design(0, dstype::Aerodyne, dsuse::Military, 100, 1);
    EXPECT_EQ(aero.ISTonnage, 1);
    Dropship clan = design(1, dstype::Spheroid, dsuse::Military, 100, 1);
    EXPECT_EQ(clan.EngineTonnage, 7);
}

struct FiveThousandCase {
    const char* name;
    int16_t techBase, type, use, tug;
    int32_t is, engine;
    int16_t freeHS;
    double strategic;
    int32_t total;
};

// Every case gives thrust 4, max 6 and bridge 38 (37.5 up). The totals are structure + engine +
// 38: the IS Military case gives 60 + 1300 + 38 = 1398. The tug flag -1 adds 6 tons of structure.
// Clan shrinks the engine to 1220 and raises the free heat sinks. A civilian Aerodyne's structure
// is 6 x 5000 / 200 = 150.
TEST(DropshipRules, FiveThousandTonDesigns)
{
    const FiveThousandCase cases[] = {
        {"IS Military Spheroid", 0, dstype::Spheroid, dsuse::Military, 0, 60, 1300, 93, 1.84, 1398},
        {"as a tug", 0, dstype::Spheroid, dsuse::Military, -1, 66, 1300, 93, 1.84, 1404},
        {"Clan", 1, dstype::Spheroid, dsuse::Military, 0, 60, 1220, 102, 1.84, 1318},
        {"IS Civilian Aerodyne", 0, dstype::Aerodyne, dsuse::Civilian, 0, 150, 1300, 22, 3.37, 1488},
    };
    for (const FiveThousandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dropship ds;
        ds.DSType = c.type;
        ds.TechBase = c.techBase;
        ds.DSUse = c.use;
        ds.SetTugStatus(c.tug);
        ds.SetTonnage(5000);
        ds.SetThrust(4);
        ds.CalcEngineSize();
        ds.CalcTotalTonnage();
        EXPECT_EQ(ds.MaxThrust, 6);
        EXPECT_EQ(ds.SIRating, 6);
        EXPECT_EQ(ds.ISTonnage, c.is);
        EXPECT_EQ(ds.EngineTonnage, c.engine);
        EXPECT_EQ(ds.FreeHeatSinks, c.freeHS);
        EXPECT_EQ(ds.TacticalFuel, 6);
        EXPECT_DOUBLE_EQ(ds.StrategicFuel, c.strategic);
        EXPECT_EQ(ds.BridgeTonnage, 38);
        EXPECT_EQ(ds.TotalTonnage, c.total);
        EXPECT_EQ(ds.FreeTonnage, 5000 - c.total);
    }
}

// Each pair straddles a seam of the table, where the rate drops. Military 19 tons gives 19 sinks
// but 20 gives 10, and 16999 gives 378 but 17000 gives 340. Fractions are raised, so 49 gives 25
// and Civilian 19 gives 7.
TEST(DropshipRules, FreeHeatSinksAtTheTablesSeams)
{
    struct Case {
        int16_t use;
        double engine;
        int16_t freeHS;
    };
    const Case cases[] = {
        {dsuse::Military, 19, 19},    {dsuse::Military, 20, 10},    {dsuse::Military, 49, 25},
        {dsuse::Military, 12000, 300}, {dsuse::Military, 16999, 378}, {dsuse::Military, 17000, 340},
        {dsuse::Civilian, 19, 7},      {dsuse::Civilian, 20, 5},      {dsuse::Civilian, 15999, 178},
        {dsuse::Civilian, 16000, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        Dropship ds;
        ds.DSUse = c.use;
        ds.EngineTonnage = c.engine;
        ds.CalcFreeHS();
        EXPECT_EQ(ds.FreeHeatSinks, c.freeHS);
    }
    // An Aerodyne divides by 20 (Military) or 60 (Civilian) at any size.
    Dropship aero;
    aero.DSType = dstype::Aerodyne;
    aero.EngineTonnage = 1300;
    aero.CalcFreeHS();
    EXPECT_EQ(aero.FreeHeatSinks, 65);
    // The largest count the editor's ranges allow still fits.
    Dropship big = design(0, dstype::Aerodyne, dsuse::Military, 1000000, 10);
    EXPECT_EQ(big.EngineTonnage, 650000);
    EXPECT_EQ(big.FreeHeatSinks, 32500);
}

// The base and the max thrust take the same value from each thrust: 3 gives 5, and 10 gives 15.
TEST(DropshipRules, ThrustSequences)
{
    struct Case {
        int16_t thrust;
        int16_t max;
    };
    for (const Case& c : {Case{1, 2}, Case{2, 3}, Case{3, 5}, Case{9, 14}, Case{10, 15}}) {
        Dropship ds;
        ds.SetTonnage(1000);
        ds.SetThrust(c.thrust);
        EXPECT_EQ(ds.MaxThrust, c.max) << c.thrust;
        EXPECT_EQ(ds.BaseSIRating, c.max);
    }
    // A lower thrust lowers the base but never the structural integrity.
    Dropship ds;
    ds.SetTonnage(1000);
    ds.SetThrust(10);
    ds.SetThrust(9);
    EXPECT_EQ(ds.BaseSIRating, 14);
    EXPECT_EQ(ds.SIRating, 15);
    // SetSIRating stores what it is given, below the base too.
    ds.SetSIRating(3);
    EXPECT_EQ(ds.SIRating, 3);
    // The structure follows the stored rating: 3 x 1000 / 500 = 6.
    EXPECT_EQ(ds.ISTonnage, 6);
}

// Strategic fuel reads 8.83 at 100000 tons, and also past the table at 100001. Tactical fuel at
// that size is 2.
TEST(DropshipRules, FuelAndArmorBeyondTheirTablesTakeTheLastRow)
{
    Dropship civil;
    civil.DSUse = dsuse::Civilian;
    civil.SetTonnage(100);
    EXPECT_DOUBLE_EQ(civil.StrategicFuel, 1.84);
    civil.SetTonnage(100000);
    EXPECT_DOUBLE_EQ(civil.StrategicFuel, 8.83);
    civil.SetTonnage(100001);
    EXPECT_DOUBLE_EQ(civil.StrategicFuel, 8.83);
    EXPECT_EQ(civil.TacticalFuel, 2);

    struct Case {
        int16_t type, techBase;
        int32_t tons;
        double perTon;
    };
    // The pairs straddle the armor table's seams. Clan (tech base 1) reads 0.1 above the Inner
    // Sphere rate at the same row, and 900000 tons falls back to the last row.
    const Case cases[] = {
        {dstype::Aerodyne, 0, 35000, 0.6}, {dstype::Aerodyne, 0, 35001, 0.6}, {dstype::Aerodyne, 1, 35001, 0.7},
        {dstype::Aerodyne, 0, 5999, 1.6},  {dstype::Aerodyne, 1, 6000, 1.7},  {dstype::Spheroid, 0, 12499, 1.6},
        {dstype::Spheroid, 1, 12500, 1.7}, {dstype::Spheroid, 0, 65000, 0.6}, {dstype::Spheroid, 1, 900000, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tons);
        Dropship ds;
        ds.DSType = c.type;
        ds.TechBase = c.techBase;
        ds.SetTonnage(c.tons);
        ds.SetSIRating(10);
        ds.CalcTotalArmor();
        EXPECT_DOUBLE_EQ(ds.ArmorPointsPerTon, c.perTon);
        // Armor tonnage depends only on SIRating, not on the hull's tonnage: at SIRating 10 an
        // Aerodyne gets 45 and a Spheroid 36.
        const double tons = c.type == dstype::Aerodyne ? 45.0 : 36.0;
        EXPECT_DOUBLE_EQ(ds.ArmorTonnage, tons);
        // nearbyint rounds to nearest in the default rounding mode, so a product on a half rounds
        // to even.
        EXPECT_EQ(ds.ArmorPoints, static_cast<int16_t>(std::nearbyint(c.perTon * tons)));
    }
    // A type outside the two keeps its rate.
    Dropship odd;
    odd.DSType = 2;
    odd.ArmorPointsPerTon = 1.25;
    odd.SetSIRating(4);
    odd.CalcTotalArmor();
    EXPECT_DOUBLE_EQ(odd.ArmorPointsPerTon, 1.25);
    EXPECT_EQ(odd.ArmorPoints, 18); // 1.25 x 14.4
}

// With no thrust the structure is zero, so setting the engine to sum minus bridge makes the sum
// exact. Sums are raised to the whole ton (100.3 gives 101), but 100.005 stays 100. A small excess
// over the whole ton is dropped.
TEST(DropshipRules, TotalTonnageIsRaisedToTheWholeTon)
{
    struct Case {
        double sum;
        int32_t total;
    };
    for (const Case& c : {Case{100.3, 101}, Case{101.3, 102}, Case{100.0, 100}, Case{100.005, 100},
                          Case{99.76, 100}, Case{0.0, 0}}) {
        Dropship ds;
        ds.SetTonnage(500);
        ds.EngineTonnage = c.sum - ds.BridgeTonnage;
        ds.CalcTotalTonnage();
        EXPECT_EQ(ds.TotalTonnage, c.total) << c.sum;
        EXPECT_EQ(ds.FreeTonnage, 500 - c.total);
    }
    // Fuel and pumps count.
    Dropship ds;
    ds.SetTonnage(1000);
    ds.SetFuelTanks(120);
    // The pumps weigh 2% of the tanks, raised: 120 gives 2.4, which becomes 3.
    EXPECT_EQ(ds.FuelPumpTonnage, 3); // 2.4 up
    ds.CalcTotalTonnage();
    // The 8 is the bridge of a 1000-ton design (7.5 raised).
    EXPECT_EQ(ds.TotalTonnage, 120 + 3 + 8);
}

// Only the flag -1 adds the tug share; flag 1 leaves the 5000-ton structure at 60.
TEST(DropshipRules, TugShareOnlyForTrueFlag)
{
    Dropship ds;
    ds.SetTonnage(5000);
    ds.SetThrust(4);
    ds.SetTugStatus(1);
    EXPECT_EQ(ds.ISTonnage, 60);
    ds.SetTugStatus(-1);
    EXPECT_EQ(ds.ISTonnage, 66);
}

TEST(DropshipRules, FailuresLeaveTheirType)
{
    Dropship ds;
    // The armor slots are 0 to 3, so 4 and -1 throw out_of_range.
    EXPECT_THROW(ds.SetArmor(4, 10), std::out_of_range);
    EXPECT_THROW(ds.GetArmor(-1), std::out_of_range);
    ds.SetArmor(0, 10);
    ds.SetArmor(3, 7);
    EXPECT_EQ(ds.GetArmor(3), 7);
    EXPECT_EQ(ds.ArmorAllocated, 17);
    // 10 + 7 + 32750 reaches 32767 exactly, so any further point throws RangeError.
    ds.SetArmor(1, 32750);
    EXPECT_EQ(ds.ArmorAllocated, 32767);
    EXPECT_THROW(ds.SetArmor(2, 1), RangeError) << "the sum leaves 16 bits";

    Dropship big;
    big.SetTonnage(1000000);
    // 32767 x 1000000 is past the 32-bit range. The rating is stored before the product is
    // checked, so it stays.
    EXPECT_THROW(big.SetSIRating(32767), RangeError) << "SIRating x Tonnage leaves 32 bits";
    EXPECT_EQ(big.SIRating, 32767) << "what was stored before the failure stays";
}

} // namespace
