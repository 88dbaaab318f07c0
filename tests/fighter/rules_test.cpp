// Construction rules of the fighter: cockpit, thrust, structural integrity,
// engine, heat sinks, fuel, VTOL jets, power amplifiers, targeting computer,
// armor and the total tonnage.
#include "fighter_fixture.h"

#include "core/numeric.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Each test gets its own catalogue and blank fighter.
class FighterRules : public ::testing::Test {
protected:
    CatalogueScope catalogue;
    Fighter f;
};

TEST_F(FighterRules, NewFighterStartsBlank)
{
    EXPECT_TRUE(f.Name.isEmpty());
    EXPECT_EQ(f.frm, nullptr);
    EXPECT_EQ(f.WeaponCount(), 0);
    for (int16_t c = 0; c < kOmniConfigs; ++c) {
        EXPECT_EQ(f.WeaponCount(c), 0);
        for (int16_t i = 0; i <= 6; ++i)
            EXPECT_EQ(f.GetOmniData(i, c), 0);
        for (int16_t i = 7; i <= 10; ++i)
            EXPECT_EQ(f.GetOmniData2(i, c), 0.0);
    }
}

struct ThrustCase {
    int16_t type;
    int16_t tonnage;
    int16_t thrust;
    int16_t rating;
    int16_t flank;
    int16_t si;
    double cockpit;
};

// Rating = (thrust - 2) × tons for types 1 and 2, e.g. (5 - 2) × 45 = 135, or (1 - 2) × 25 = -25.
// For conventional fighters it is thrust × tons: 6 × 30 = 180. Flank is 1.5 × thrust raised: 5 →
// 8. Structure is the larger of thrust and a tenth of the tonnage. A whole tenth is kept (50 → 5);
// any other goes one below its whole part (45 → 4.5 → 3, 25 → 1). The cockpit is 3 t for types 1
// and 2 and a tenth of the tonnage for conventional fighters.
TEST_F(FighterRules, TonnageAndThrustGiveRatingOverthrustStructureAndCockpit)
{
    const ThrustCase cases[] = {
        {1, 45, 5, 135, 8, 5, 3},  // the tonnage alone gives structure 3
        {1, 45, 3, 45, 5, 3, 3},
        {1, 50, 3, 50, 5, 5, 3},
        {1, 25, 1, -25, 2, 1, 3},  // 2.5 is not whole: one below its whole part
        {2, 30, 2, 0, 3, 3, 3},
        {0, 30, 6, 180, 9, 6, 3},  // conventional: controls a tenth of the tonnage
        {0, 25, 4, 100, 6, 4, 2.5},
        {0, 35, 1, 35, 2, 2, 3.5},
    };
    for (const ThrustCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.tonnage << " t, thrust " << c.thrust);
        Fighter g;
        g.FighterType = c.type;
        g.SetTonnage(c.tonnage);
        g.SetCruiseSpeed(c.thrust);
        g.CalcEngineRating();
        EXPECT_EQ(g.EngineRating, c.rating);
        EXPECT_EQ(g.FlankSpeed, c.flank);
        EXPECT_EQ(g.SIRating, c.si);
        EXPECT_EQ(g.CockpitTonnage, c.cockpit);
    }
}

// SetCruiseSpeed leaves the 135 from thrust 5 in place; CalcEngineRating then gives (3 - 2) × 45 =
// 45.
TEST_F(FighterRules, SetCruiseSpeedLeavesTheRatingToTheCaller)
{
    newDesign(f, 1, 45, 5);
    f.SetCruiseSpeed(3);
    EXPECT_EQ(f.EngineRating, 135);
    f.CalcEngineRating();
    EXPECT_EQ(f.EngineRating, 45);
}

struct EngineCase {
    int16_t type;
    int16_t engine;
    int16_t rating;
    double tons;
};

// At rating 180 a conventional engine 0 weighs 14 t; engine 1 weighs three quarters of that and
// engine 2 three eighths. Ratings outside the table get fixed weights by type and engine (100, 50,
// 200, 150, 75). Rating 0 weighs nothing.
TEST_F(FighterRules, EngineWeightByTypeAndRatingOutsideTheTable)
{
    const EngineCase cases[] = {
        {1, 1, 135, 4.5},  {1, 2, 135, 2.25}, {2, 2, 180, 3.5},
        {0, 0, 180, 14},   {0, 1, 180, 10.5}, {0, 2, 180, 5.25},
        {1, 1, -10, 100},  {1, 2, 405, 50},   {0, 0, 7, 200},
        {0, 1, 401, 150},  {0, 2, 402, 75},   {1, 1, 0, 0},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", engine " << c.engine << ", rating " << c.rating);
        Fighter g;
        g.FighterType = c.type;
        g.EngineType = c.engine;
        g.EngineRating = c.rating;
        g.CalcEngineTonnage();
        EXPECT_EQ(g.EngineTonnage, c.tons);
    }
}

// Unlike SetCruiseSpeed, SetTonnage recomputes the rating: with thrust 0, (0 - 2) × 5 = -10, which
// is outside the table and gives 100 t.
TEST_F(FighterRules, NewAerospaceFighterWithoutThrustHasAHundredTonEngine)
{
    f.FighterType = 1;
    f.SetTonnage(5);
    EXPECT_EQ(f.EngineRating, -10);
    EXPECT_EQ(f.EngineTonnage, 100);
}

TEST_F(FighterRules, SixteenBitOverflowIsAFailureNotAWrap)
{
    f.FighterType = 1;
    f.SetCruiseSpeed(300);
    // (300 - 2) × 200 = 59,600, past 32,767, so the call throws after the tonnage is stored.
    EXPECT_THROW(f.SetTonnage(200), RangeError); // (300 - 2) * 200
    EXPECT_EQ(f.Tonnage, 200);                     // what was assigned stays
    EXPECT_THROW(f.SetCruiseSpeed(32767), RangeError);
    EXPECT_THROW(f.SetHeatSinks(-32768), RangeError);
    EXPECT_EQ(fighterErrorInfo(RangeError("Overflow")).number, err::Overflow);
    EXPECT_EQ(fighterErrorInfo(std::out_of_range("x")).number, err::SubscriptOutOfRange);
}

struct HeatCase {
    int16_t engine;
    std::vector<int16_t> items;
    int16_t heatSinks;
    int16_t heatSinkTons;
    double powerAmps;
};

// With engine 0, each point of energy heat needs a sink of a ton (4 lasers × 3 = 12), and power
// amplifiers weigh a tenth of the energy weapons (4 × 1 t → 0.4). With engine 1, at least ten
// sinks come and only those above ten weigh (12 → 2 t; a large laser's 8 heat still gives 10).
TEST_F(FighterRules, ConventionalHeatSinksAndPowerAmplifiersFollowEnergyWeapons)
{
    const HeatCase cases[] = {
        {0, {kMediumLaser, kMediumLaser, kMediumLaser, kMediumLaser}, 12, 12, 0.4},
        {1, {kMediumLaser, kMediumLaser, kMediumLaser, kMediumLaser}, 12, 2, 0},
        {1, {kLargeLaser}, 10, 0, 0},
        {0, {kLargeLaser, kAutocannon}, 8, 8, 0.5}, // ballistic heat is no energy heat
        {0, {}, 0, 0, 0},
    };
    for (const HeatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "engine " << c.engine << ", " << c.items.size() << " items");
        Fighter g;
        newDesign(g, 0, 30, 6);
        g.SetEngineType(c.engine);
        for (int16_t w : c.items)
            g.AddWeapon(w);
        EXPECT_EQ(g.HeatSinks, c.heatSinks);
        EXPECT_EQ(g.HeatSinkTonnage, c.heatSinkTons);
        EXPECT_DOUBLE_EQ(g.PowerAmpTonnage, c.powerAmps);
    }
}

TEST_F(FighterRules, AerospaceHeatSinksAreChosenAndTenComeFree)
{
    newDesign(f, 1, 50, 5);
    f.AddWeapon(kLargeLaser);
    // An aerospace fighter keeps its chosen 10 sinks when weapons are added.
    EXPECT_EQ(f.HeatSinks, 10); // weapons do not change them
    for (int16_t type : {0, 1}) {
        f.SetHeatSinkType(type);
        f.SetHeatSinks(12);
        EXPECT_EQ(f.HeatSinkTonnage, 2);
    }
    // An out-of-range type falls back to 0.
    f.SetHeatSinkType(-1);
    EXPECT_EQ(f.HeatSinkType, 0);
    f.SetHeatSinkType(1);
    EXPECT_EQ(f.HeatSinkType, 1);
    EXPECT_EQ(f.WeaponHeat, 8);
    EXPECT_EQ(f.PowerAmpTonnage, 0);
}

TEST_F(FighterRules, FuelIsStoredAsWholeTons)
{
    newDesign(f, 1, 50, 5);
    f.SetFuelTonnage(4);
    EXPECT_EQ(f.FuelTonnage, 4);
}

TEST_F(FighterRules, VtolJetsWeighATwentiethRaisedToTheHalfTon)
{
    newDesign(f, 0, 25, 4);
    f.SetVTOLJets(1);
    EXPECT_EQ(f.HasVTOLJets, kTrue);
    // 25 t / 20 = 1.25, raised to 1.5; 50 / 20 = 2.5 is already a half ton.
    EXPECT_EQ(f.VTOLJetTonnage, 1.5);
    f.SetTonnage(50);
    EXPECT_EQ(f.VTOLJetTonnage, 2.5);
    f.SetVTOLJets(2); // a grayed box
    EXPECT_EQ(f.HasVTOLJets, kFalse);
    EXPECT_EQ(f.VTOLJetTonnage, 0);
}

struct TCCase {
    std::vector<int16_t> items;
    double tons;
};

// The computer weighs a fifth of the weapons that count, raised to the next ton: 7 → 1.4 → 2, 10 →
// 2, 11 → 2.2 → 3. Ammunition and cargo count for nothing.
TEST_F(FighterRules, TargetingComputerWeighsAFifthOfItsWeaponsRaised)
{
    const TCCase cases[] = {
        {{kAutocannon}, 2},                       // 7 t
        {{kLargeLaser, kLargeLaser}, 2},          // 10 t
        {{kLargeLaser, kLargeLaser, kMediumLaser}, 3},
        {{kACAmmo, kCargoSpace}, 0},              // nothing that counts
        {{}, 0},
    };
    for (const TCCase& c : cases) {
        Fighter g;
        newDesign(g, 1, 50, 5);
        g.SetTCStatus(1);
        for (int16_t w : c.items)
            g.AddWeapon(w);
        EXPECT_EQ(g.TCTonnage, c.tons);
    }
    Fighter without;
    newDesign(without, 1, 50, 5);
    without.AddWeapon(kAutocannon);
    EXPECT_EQ(without.TCTonnage, 0);
}

TEST_F(FighterRules, ArmorPointsAndFerroAluminum)
{
    struct ArmorCase {
        int16_t armorType;
        int16_t techBase;
        int16_t points;
    } cases[] = {{0, 0, 88}, {0, 1, 88}, {1, 0, 99}, {1, 1, 106}};
    // 5.5 t gives 88 standard points (16 a ton) on either tech base, and ferro-aluminum gives 99
    // or 106 by tech base.
    for (const ArmorCase& c : cases) {
        Fighter g;
        newDesign(g, 1, 50, 5, c.techBase);
        g.SetArmorType(c.armorType);
        g.SetArmorTonnage(5.5);
        EXPECT_EQ(g.ArmorPoints, c.points) << "armor " << c.armorType << ", tech base " << c.techBase;
    }
}

TEST_F(FighterRules, TechBaseChangeDoesNotRerateFerroArmor)
{
    newDesign(f, 1, 50, 5, 0);
    f.SetArmorType(1);
    f.SetArmorTonnage(5.5);
    f.SetTechBase(1);
    // The 99 of tech base 0 stays after the change; tech base 1 at build time would give 106.
    EXPECT_EQ(f.ArmorPoints, 99);
}

// On an aerospace fighter the allocation counts ten points less than were placed: 0 → -10, 10 → 0,
// 10 + 7 + 3 → 10. Location 9 is ignored. Conventional fighters have no such offset.
TEST_F(FighterRules, AerospaceCockpitCarriesTenPointsOutsideTheAllocation)
{
    newDesign(f, 1, 50, 5);
    f.SetArmorTonnage(0);
    EXPECT_EQ(f.ArmorAllocated, -10);
    f.SetArmorLoc(4, 10);
    EXPECT_EQ(f.ArmorAllocated, 0);
    f.SetArmorLoc(0, 7);
    f.SetArmorLoc(5, 3);
    f.SetArmorLoc(9, 50); // no such location
    EXPECT_EQ(f.ArmorAllocated, 10);

    Fighter conv;
    newDesign(conv, 0, 30, 6);
    conv.SetArmorLoc(1, 4);
    EXPECT_EQ(conv.ArmorAllocated, 4);
}

// Non-omni fighters: 5 + 3 + 0.1 + 0.5 + 0.5 = 9.1 t. Omni fighters leave out the jets and
// amplifiers: 8.1, raised to the quarter, is 8.25, which is also stored as configuration 0's data.
TEST_F(FighterRules, TotalsAreQuarterTonsOnlyForOmniFighters)
{
    for (int16_t type : {0, 1, 2}) {
        Fighter g;
        g.FighterType = type;
        g.Tonnage = 10;
        g.EngineTonnage = 5;
        g.CockpitTonnage = 3;
        g.WeaponTonnage = 0.1;
        g.VTOLJetTonnage = 0.5;  // not part of an omni total
        g.PowerAmpTonnage = 0.5; // nor this
        g.CalcTotalTonnage();
        if (type == 2) {
            EXPECT_EQ(g.TotalTonnage, 8.25);
            EXPECT_EQ(g.FreeTonnage, 1.75);
            EXPECT_EQ(g.GetOmniData2(9, 0), 8.25);
            EXPECT_EQ(g.GetOmniData2(10, 0), 1.75);
        } else {
            EXPECT_DOUBLE_EQ(g.TotalTonnage, 9.1);
            EXPECT_DOUBLE_EQ(g.FreeTonnage, 0.9);
        }
    }
}

// 10.1 t is raised to 10.25, leaving -0.25 t free.
TEST_F(FighterRules, OmniOverweightIsTakenDownToTheQuarter)
{
    f.FighterType = 2;
    f.Tonnage = 10;
    f.EngineTonnage = 10.1;
    f.CalcTotalTonnage();
    EXPECT_EQ(f.TotalTonnage, 10.25);
    EXPECT_EQ(f.FreeTonnage, -0.25);
}

// Ferro-aluminum unplaces items in slots 0 and 1 of locations 1 and 2, here entries 0, 1 and 3.
// Slot 2 and locations 0 and 3 are left alone.
TEST_F(FighterRules, FerroAluminumFreesWingSlotsZeroAndOne)
{
    newDesign(f, 1, 50, 5);
    const std::pair<int16_t, int16_t> places[] = {{1, 0}, {1, 1}, {1, 2}, {2, 1}, {0, 0}, {3, 0}};
    for (size_t i = 0; i < std::size(places); ++i) {
        f.AddWeapon(kMediumLaser);
        f.UpdateWeaponLocation(static_cast<int16_t>(i), places[i].first, places[i].second);
    }
    f.SetArmorType(1);
    const auto after = entries(f);
    const std::pair<int16_t, int16_t> expected[] = {{-1, -1}, {-1, -1}, {1, 2}, {-1, -1}, {0, 0}, {3, 0}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(after[i].Location, expected[i].first) << i;
        EXPECT_EQ(after[i].CritSlot, expected[i].second) << i;
    }
    f.SetArmorType(0);
    EXPECT_EQ(entries(f)[0].Location, -1); // nothing is restored
    EXPECT_EQ(f.ArmorType, 0);
}

} // namespace
