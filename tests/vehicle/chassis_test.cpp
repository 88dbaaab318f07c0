// Chassis rules: type, tonnage, speed, engine, heat sinks, power amplifiers,
// armor, targeting computer and the total.
#include "vehicle_fixture.h"

#include "core/numeric.h"
#include "core/rules.h"
#include "vehicle/vehicle.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

// A new vehicle has no weapons, yet its item list holds one default entry. It starts interactive,
// with no editor window attached and every tonnage zero.
TEST(VehicleObject, NewVehicleHoldsZeroValuesAndOneEmptyEntry)
{
    Vehicle v;
    EXPECT_EQ(v.WeaponCount(), 0);
    ASSERT_EQ(v.itemList().size(), 1u);
    EXPECT_EQ(v.itemList()[0], VhlWeaponEntry{});
    EXPECT_TRUE(v.Name.isEmpty());
    EXPECT_TRUE(v.InteractiveMode());
    EXPECT_EQ(v.frm, nullptr);
    EXPECT_EQ(v.Tonnage, 0);
    EXPECT_EQ(v.TotalTonnage, 0.0);
    EXPECT_EQ(v.HasTurret, 0);
    // OverrideInteractiveMode switches interactive mode off. Most tests below build through
    // newVehicle or call this so that setters run without an editor.
    v.OverrideInteractiveMode();
    EXPECT_FALSE(v.InteractiveMode());
}

TEST(VehicleChassis, NewFiveTonTrackedVehicle)
{
    // The new-vehicle order: the tonnage rates the engine while the speed is
    // still 0, so the rating is minus the suspension factor until re-rated.
    Vehicle v;
    v.OverrideInteractiveMode();
    v.SetTechBase(0);
    v.SetTechLevel(1);
    v.SetType(1); // wheeled: suspension factor 20
    v.SetTonnage(5);
    v.SetCruiseSpeed(1);
    // At 5 t the structure is a tenth of the tonnage, 0.5 t, and the controls also come to 0.5 t.
    // Type 1 carries no lift equipment.
    EXPECT_DOUBLE_EQ(v.ISTonnage, 0.5);
    EXPECT_DOUBLE_EQ(v.ControlTonnage, 0.5);
    EXPECT_DOUBLE_EQ(v.LiftEqTonnage, 0.0);
    EXPECT_EQ(v.MaxItems, 6);
    // SetCruiseSpeed derives the flank speed: cruise 1 gives flank 2.
    EXPECT_EQ(v.FlankSpeed, 2);
    // SetTonnage rated the engine while the cruise speed was still 0, so the rating is 5 x 0 - 20
    // = -20.
    EXPECT_EQ(v.EngineRating, -20);
    v.CalcEngineRating();
    // Re-rating with cruise 1 gives 5 x 1 - 20 = -15.
    EXPECT_EQ(v.EngineRating, 5 - 20);
}

// One row per chassis type and tonnage, with the structure, control and lift tonnage and the item
// slots that SetTonnage should produce.
struct TonnageCase {
    int16_t type;
    int16_t tons;
    double is;
    double control;
    double lift;
    int16_t maxItems;
};

class SetTonnageByType : public ::testing::TestWithParam<TonnageCase> {};

TEST_P(SetTonnageByType, RecomputesStructureControlsLiftAndSlots)
{
    const TonnageCase c = GetParam();
    Vehicle v = newVehicle(c.type, c.tons);
    EXPECT_EQ(v.ISTonnage, c.is);
    EXPECT_EQ(v.ControlTonnage, c.control);
    EXPECT_EQ(v.LiftEqTonnage, c.lift);
    EXPECT_EQ(v.MaxItems, c.maxItems);
    // The suspension factor is checked against zSuspensionFactor for the same type and tonnage
    // rather than against a fixed number.
    EXPECT_EQ(v.SuspensionFactor, zSuspensionFactor(c.type, c.tons));
}

// Rows read: structure is a tenth of the tonnage, except type 7 at a fifth (100 t gives 20). Lift
// equals the structure for types 2, 3, 4 and 6, and is 0 for types 0, 5 and 7. Controls are a
// twentieth raised to the half ton (25 t gives 1.25, raised to 1.5). Slots are tonnage / 5 + 5,
// truncated (33 t gives 11).
INSTANTIATE_TEST_SUITE_P(
    Cases, SetTonnageByType,
    ::testing::Values(TonnageCase{2, 100, 10, 5, 10, 25}, TonnageCase{7, 100, 20, 5, 0, 25},
                      TonnageCase{3, 30, 3, 1.5, 3, 11}, TonnageCase{6, 50, 5, 2.5, 5, 15},
                      TonnageCase{5, 50, 5, 2.5, 0, 15}, TonnageCase{4, 25, 2.5, 1.5, 2.5, 10},
                      // a 16-bit value by a constant is a single-precision quotient
                      TonnageCase{0, 33, static_cast<double>(33.0f / 10.0f), 2.0, 0, 11},
                      TonnageCase{2, 33, static_cast<double>(33.0f / 10.0f), 2.0,
                                  static_cast<double>(33.0f / 10.0f), 11}));

TEST(VehicleChassis, OnlySetTonnageRecomputesWhatTheTonnageDrives)
{
    // A 50 t type-0 vehicle starts with 5 t of structure and 15 slots.
    Vehicle v = newVehicle(0, 50);
    v.Tonnage = 80; // a direct write recomputes nothing
    EXPECT_DOUBLE_EQ(v.ISTonnage, 5.0);
    EXPECT_EQ(v.MaxItems, 15);
    // SetTonnage(80) recomputes everything from the tonnage: structure 8, slots 80 / 5 + 5 = 21,
    // controls 80 / 20 = 4, and the engine rated again to 80.
    v.SetTonnage(80);
    EXPECT_DOUBLE_EQ(v.ISTonnage, 8.0);
    EXPECT_EQ(v.MaxItems, 21);
    EXPECT_DOUBLE_EQ(v.ControlTonnage, 4.0);
    EXPECT_EQ(v.EngineRating, 80);
}

TEST(VehicleChassis, SetTypeLeavesStructureAndLiftToTheTonnage)
{
    Vehicle v = newVehicle(0, 50);
    // SetType updates the suspension factor at once (235 for type 2 at 50 t) but leaves the lift
    // at 0 until SetTonnage runs again and sets it to a tenth of 50.
    v.SetType(2);
    EXPECT_DOUBLE_EQ(v.LiftEqTonnage, 0.0);
    EXPECT_EQ(v.SuspensionFactor, 235);
    v.SetTonnage(50);
    EXPECT_DOUBLE_EQ(v.LiftEqTonnage, 5.0);
}

TEST(VehicleChassis, FlankSpeedAndNoReRating)
{
    // Cruise to flank pairs: flank is 1.5 x cruise raised to a whole number, so 3 gives 4.5 and
    // then 5.
    const std::pair<int16_t, int16_t> cases[] = {{1, 2}, {2, 3}, {3, 5}, {4, 6}, {5, 8}};
    Vehicle v = newVehicle(0, 50);
    v.SetEngineType(1);
    const int16_t rating = v.EngineRating;
    const double engine = v.EngineTonnage;
    for (auto [cruise, flank] : cases) {
        v.SetCruiseSpeed(cruise);
        EXPECT_EQ(v.FlankSpeed, flank) << cruise;
    }
    // Changing the cruise speed does not re-rate the engine, so rating and engine weight stay as
    // they were until CalcEngineRating.
    EXPECT_EQ(v.EngineRating, rating);
    EXPECT_EQ(v.EngineTonnage, engine);
    v.CalcEngineRating();
    // 50 t at cruise 5 gives 250.
    EXPECT_EQ(v.EngineRating, 250);
    EXPECT_DOUBLE_EQ(v.EngineTonnage, 18.75); // 12.5 t base weight, fusion x 1.5
}

TEST(VehicleChassis, EngineTonnageByTypeAndRating)
{
    // Base weights: rating 200 weighs 8.5 t in the standard table, rating 405
    // 56.5 t in the large table (100 t in the standard one, which is all a
    // small engine type reads). Vehicle factors: I.C.E. x 2, fusion x 1.5,
    // XL half the fusion weight, XXL a third; raised to the quarter ton.
    const struct {
        int16_t type;
        int16_t tons;
        int16_t cruise;
        int16_t engine;
        double weight;
        double supercharger; // a tenth of the engine, raised to the half ton
    } cases[] = {
        {0, 50, 4, kEngineICE, 17.0, 2.0},
        {0, 50, 4, kEngineFusion, 12.75, 1.5},
        {0, 50, 4, kEngineFusionXL, 6.5, 1.0}, // 6.375 raised
        {0, 50, 4, kEngineLargeICE, 17.0, 2.0},
        {0, 50, 4, kEngineFusionXXL, 4.25, 0.5},
        {0, 50, 4, kEngineLargeFusionXL, 6.5, 1.0},
        {0, 50, 4, kEngineLargeFusionXXL, 4.25, 0.5},
        {0, 50, 4, kEngineLargeFusion, 12.75, 1.5},
        {7, 135, 3, kEngineLargeFusion, 84.75, 8.5},
        {7, 135, 3, kEngineLargeICE, 113.0, 11.5},
        {7, 135, 3, kEngineLargeFusionXL, 42.5, 4.5}, // 42.375 raised
        {7, 135, 3, kEngineLargeFusionXXL, 28.25, 3.0},
        {7, 135, 3, kEngineFusion, 150.0, 15.0}, // not a large engine
        {7, 135, 3, kEngineICE, 200.0, 20.0},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh vehicle.
        Vehicle v = newVehicle(c.type, c.tons, 0, 3);
        v.SetCruiseSpeed(c.cruise);
        // The engine is rated before SetEngineType, because setting the type is what recomputes
        // the weight from the current rating. At 50 t and cruise 4 the rating is 200, with a base
        // weight of 8.5 t.
        v.CalcEngineRating();
        v.SetEngineType(c.engine);
        EXPECT_DOUBLE_EQ(v.EngineTonnage, c.weight) << "engine " << c.engine << ", rating " << v.EngineRating;
        // The supercharger weighs a tenth of the engine, raised to the half ton: 12.75 t gives
        // 1.275, raised to 1.5.
        v.SetSupercharger(1);
        EXPECT_DOUBLE_EQ(v.SuperchargerTonnage, c.supercharger) << "engine " << c.engine;
        v.CalcEngineRating(); // re-rating carries the supercharger along
        EXPECT_DOUBLE_EQ(v.SuperchargerTonnage, c.supercharger) << "engine " << c.engine;
    }
}

TEST(VehicleChassis, LargeEnginesAbove400UseTheLargeTable)
{
    Vehicle v = newVehicle(7, 135, 0, 3);
    v.SetEngineType(kEngineLargeFusion);
    v.SetCruiseSpeed(3);
    v.CalcEngineRating(); // 405
    EXPECT_EQ(v.EngineRating, 405);
    EXPECT_DOUBLE_EQ(v.EngineTonnage, 84.75); // 56.5 x 1.5
    v.SetEngineType(kEngineFusion); // not a large engine: the standard table's default of 100 t
    EXPECT_DOUBLE_EQ(v.EngineTonnage, 150.0);
}

TEST(VehicleChassis, RatingBeyondSixteenBitsFailsAndKeepsTheOldRating)
{
    // The rating is kept so the test can check that a failed re-rating leaves it untouched.
    Vehicle v = newVehicle(0, 100);
    const int16_t rating = v.EngineRating;
    // 100 t at cruise 400 would rate 40,000, beyond the 32,767 an int16_t holds.
    v.SetCruiseSpeed(400);
    EXPECT_THROW(v.CalcEngineRating(), RangeError);
    EXPECT_EQ(v.EngineRating, rating);
}

// Energy weapon heat, engine type, and the expected sink count and sink weight.
struct HeatCase {
    int16_t heat;
    int16_t engine;
    int16_t sinks;
    int16_t sinkTons;
};

TEST(VehicleChassis, HeatSinksByEngineType)
{
    // Engine types 1, 2 and 3 include 10 sinks, so heat 12 needs 12 sinks of which 2 t are paid
    // for, and heat 6 still shows 10. Engine 0 includes none, so each of its 12 sinks weighs a ton
    // and heat 0 gives 0.
    const HeatCase cases[] = {{12, 1, 12, 2}, {12, 0, 12, 12}, {12, 3, 12, 2}, {6, 1, 10, 0}, {10, 2, 10, 0},
                              {0, 0, 0, 0}};
    for (const HeatCase& c : cases) {
        Vehicle v = newVehicle(0, 50);
        // EnergyHeat is written directly; SetEngineType is what recomputes the sinks from it.
        v.EnergyHeat = c.heat;
        v.SetEngineType(c.engine);
        EXPECT_EQ(v.HeatSinks, c.sinks) << c.heat << " heat, engine " << c.engine;
        EXPECT_EQ(v.HeatSinkTonnage, c.sinkTons) << c.heat << " heat, engine " << c.engine;
    }
}

TEST(VehicleChassis, PowerAmplifiersOnlyForTheICE)
{
    const struct {
        double energy;
        int16_t engine;
        double amps;
    } cases[] = {{7.0, 0, 0.7}, {7.5, 0, 0.8}, {7.0, 3, 0.0}, {7.0, 1, 0.0}};
    for (const auto& c : cases) {
        Vehicle v = newVehicle(0, 50);
        v.EnergyTonnage = c.energy;
        v.SetEngineType(c.engine);
        EXPECT_DOUBLE_EQ(v.PowerAmpTonnage, c.amps) << c.energy << " t, engine " << c.engine;
    }
}

TEST(VehicleChassis, ArmorPointsRoundHalfToEvenThenFerroRating)
{
    const struct {
        double tons;
        int16_t type;
        int16_t base;
        int16_t points;
    } cases[] = {
        {2.5, 0, 0, 40},
        {8.5 / 16, 0, 0, 8},  // 8.5 points: the even neighbour 8
        {9.5 / 16, 0, 0, 10}, // 9.5 points: the even neighbour 10
        {2.5, 1, 0, 45},      // 40 x 1.12 = 44.8
        {2.5, 1, 1, 48},      // Clan 40 x 1.2
        {2.5, 4, 0, 40},      // laser reflective keeps the points
    };
    for (const auto& c : cases) {
        Vehicle v = newVehicle(0, 50, c.base);
        // The armor type is set before the tonnage so the points are computed with the type's
        // factor.
        v.SetArmorType(c.type);
        v.SetArmorTonnage(c.tons);
        EXPECT_EQ(v.ArmorPoints, c.points) << c.tons << " t of type " << c.type;
    }
}

TEST(VehicleChassis, EachArmorLocationCodeStoresItsOwnValue)
{
    // Every armor location field, so each code can be checked to touch one field and leave the
    // other nine at 0.
    int16_t Vehicle::*const locations[] = {
        &Vehicle::FrontArmor,      &Vehicle::LeftArmor,      &Vehicle::RightArmor,     &Vehicle::RearArmor,
        &Vehicle::TurretArmor,     &Vehicle::SecTurretArmor, &Vehicle::FrontRightArmor, &Vehicle::FrontLeftArmor,
        &Vehicle::RearRightArmor,  &Vehicle::RearLeftArmor};
    // Codes 0-5 and 8-11 each name a field. Codes 6, 7 and 12, and the out-of-range -1 and 99,
    // store nothing.
    const std::pair<int16_t, int16_t Vehicle::*> codes[] = {
        {0, &Vehicle::FrontArmor},       {1, &Vehicle::LeftArmor},        {2, &Vehicle::RightArmor},
        {3, &Vehicle::RearArmor},        {4, &Vehicle::TurretArmor},      {5, &Vehicle::SecTurretArmor},
        {8, &Vehicle::FrontRightArmor},  {9, &Vehicle::FrontLeftArmor},   {10, &Vehicle::RearRightArmor},
        {11, &Vehicle::RearLeftArmor},   {6, nullptr},                    {7, nullptr},
        {12, nullptr},                   {-1, nullptr},                   {99, nullptr}};
    for (auto [code, target] : codes) {
        // A fresh vehicle for each code keeps earlier writes out of the sum.
        Vehicle v = newVehicle(7, 150, 0, 3);
        v.SetArmorLoc(code, 7);
        for (int16_t Vehicle::*loc : locations)
            EXPECT_EQ(v.*loc, loc == target ? 7 : 0) << "code " << code;
        EXPECT_EQ(v.ArmorAllocated, target ? 7 : 0) << "code " << code;
    }
}

TEST(VehicleChassis, ArmorLocationsAndTheAllocatedSum)
{
    Vehicle v = newVehicle(7, 150, 0, 3);
    v.SetArmorLoc(0, 10);
    v.SetArmorLoc(8, 5);
    v.SetArmorLoc(9, 7);
    v.SetArmorLoc(10, 1);
    v.SetArmorLoc(11, 2);
    EXPECT_EQ(v.FrontRightArmor, 5);
    EXPECT_EQ(v.FrontLeftArmor, 7);
    EXPECT_EQ(v.RearRightArmor, 1);
    EXPECT_EQ(v.RearLeftArmor, 2);
    // 10 + 5 + 7 + 1 + 2 = 25.
    EXPECT_EQ(v.ArmorAllocated, 25);

    v.RightArmor = 4; // direct write: the sum follows only the next setter
    EXPECT_EQ(v.ArmorAllocated, 25);
    v.SetArmorLoc(6, 99); // a sponson stores nothing but re-sums
    // The re-sum now includes the direct write: 25 + 4 = 29.
    EXPECT_EQ(v.ArmorAllocated, 29);

    // The model does not hold the allocation within the points.
    v.SetArmorTonnage(0.5);
    // 0.5 t gives 8 points, while 29 stay allocated.
    EXPECT_EQ(v.ArmorPoints, 8);
    EXPECT_EQ(v.ArmorAllocated, 29);

    // A sum beyond 16 bits fails after the location was stored.
    EXPECT_THROW(v.SetArmorLoc(1, 32767), RangeError);
    EXPECT_EQ(v.LeftArmor, 32767);
    EXPECT_EQ(v.ArmorAllocated, 29);
}

TEST(VehicleChassis, TargetingComputerWeighsWhatItServes)
{
    CatalogueScope cat;
    // An Inner Sphere computer weighs the served weapon tonnage over 4, raised to the whole ton.
    Vehicle is = newVehicle(0, 50, 0);
    mount(is, Autocannon, 0);
    mount(is, MediumLaser, 0);
    mount(is, HeavyLaser, 0); // not served
    is.SetTargComp(1);
    EXPECT_EQ(is.HasTC, kTrue);
    EXPECT_DOUBLE_EQ(is.TCTonnage, 3.0); // 9 t / 4 raised

    Vehicle clan = newVehicle(0, 50, 1);
    mount(clan, Autocannon, 0);
    mount(clan, MediumLaser, 0);
    mount(clan, MediumLaser, 1);
    clan.SetTargComp(1);
    EXPECT_DOUBLE_EQ(clan.TCTonnage, 2.0); // 10 t / 5

    // Only 1 switches the computer on; -1, 0 and 2 each switch it off and clear its weight.
    for (int16_t off : {int16_t{-1}, int16_t{0}, int16_t{2}}) {
        clan.SetTargComp(1);
        clan.SetTargComp(off);
        EXPECT_EQ(clan.HasTC, kFalse) << off;
        EXPECT_EQ(clan.TCTonnage, 0.0) << off;
    }

    Vehicle none = newVehicle(0, 50);
    none.SetTargComp(1);
    // With no weapons to serve, the computer weighs nothing.
    EXPECT_EQ(none.TCTonnage, 0.0);
    none.SetTCLocation(99);
    // SetTCLocation stores the value as given, even 99.
    EXPECT_EQ(none.TCLocation, 99);
}

TEST(VehicleChassis, TotalAndFreeTonnageToTheQuarterTon)
{
    // A default vehicle has every other component at 0, so the total comes from the structure
    // alone.
    Vehicle v;
    v.Tonnage = 50;
    v.ISTonnage = 49.8;
    v.CalcTotalTonnage();
    // The total is raised to the quarter ton: 49.8 gives 50.0, leaving 50 - 50 = 0 free.
    EXPECT_DOUBLE_EQ(v.TotalTonnage, 50.0);
    EXPECT_DOUBLE_EQ(v.FreeTonnage, 0.0);
    v.ISTonnage = 50.25;
    v.CalcTotalTonnage();
    EXPECT_DOUBLE_EQ(v.FreeTonnage, -0.25);
    v.ISTonnage = 50.1; // 0.1 over shows as a quarter
    v.CalcTotalTonnage();
    EXPECT_DOUBLE_EQ(v.TotalTonnage, 50.25);
    EXPECT_DOUBLE_EQ(v.FreeTonnage, -0.25);
}

// All 24 listed parts at 1 t plus 2 t of heat sinks total 26, leaving 100 - 26 = 74 free.
TEST(VehicleChassis, TotalAddsEveryComponentOnce)
{
    Vehicle v;
    v.Tonnage = 100;
    double* parts[] = {&v.ISTonnage, &v.EngineTonnage, &v.ArmorTonnage, &v.TurretTonnage, &v.SecTurretTonnage,
                       &v.SponsonTurretTonnage, &v.ControlTonnage, &v.PowerAmpTonnage, &v.LiftEqTonnage,
                       &v.WeaponTonnage, &v.TCTonnage, &v.SuperchargerTonnage, &v.MastMountTonnage,
                       &v.CrewTonnage, &v.BridgeLayerTonnage, &v.BulldozerTonnage, &v.MinesweeperTonnage,
                       &v.MASHTonnage, &v.AmphibTonnage, &v.DuneBuggyTonnage, &v.SnowmobileTonnage,
                       &v.CoolantSystemTonnage, &v.JumpJetTonnage, &v.MobileHQTonnage};
    for (double* p : parts)
        *p = 1.0;
    v.HeatSinkTonnage = 2;
    v.TurretWeaponTonnage = 50; // parts of WeaponTonnage, not added again
    v.EnergyTonnage = 50;
    v.CalcTotalTonnage();
    EXPECT_DOUBLE_EQ(v.TotalTonnage, 26.0);
    EXPECT_DOUBLE_EQ(v.FreeTonnage, 74.0);
}
