// Special equipment, supercharger, mast mount, turrets, crew and the editor
// link.
#include "vehicle_fixture.h"

#include "core/numeric.h"
#include "vehicle/vehicle.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

// One row per special equipment code and flag: the has-flag and tonnage members it should set, the
// value stored in the flag, the weight, and the item slots it takes.
struct SpecialCase {
    int16_t code;
    int16_t flag;
    int16_t Vehicle::*has;
    double Vehicle::*tons;
    int16_t stored;
    double weight;
    int16_t itemSlots;
};

TEST(VehicleSpecialEquipment, FlagsTonnagesAndSlots)
{
    // The bridge layer of SetSpecialEQ(3, 2) stores 2: it weighs, but only
    // a flag of -1 takes an item slot.
    const SpecialCase cases[] = {
        {4, 1, &Vehicle::HasBulldozer, &Vehicle::BulldozerTonnage, -1, 2.0, 1},
        {4, -1, &Vehicle::HasBulldozer, &Vehicle::BulldozerTonnage, -1, 2.0, 1},
        {4, 0, &Vehicle::HasBulldozer, &Vehicle::BulldozerTonnage, 0, 0.0, 0},
        {4, 2, &Vehicle::HasBulldozer, &Vehicle::BulldozerTonnage, 2, 0.0, 0},
        {5, 1, &Vehicle::HasMinesweeper, &Vehicle::MinesweeperTonnage, -1, 3.0, 1},
        {6, 1, &Vehicle::HasCoolantSystem, &Vehicle::CoolantSystemTonnage, -1, 9.0, 2},
        {3, 1, &Vehicle::HasBridgeLayer, &Vehicle::BridgeLayerTonnage, -1, 1.0, 1},
        {3, 2, &Vehicle::HasBridgeLayer, &Vehicle::BridgeLayerTonnage, 2, 1.0, 0},
        {7, 1, &Vehicle::HasMASHUnit, &Vehicle::MASHTonnage, -1, 3.5, 1},
        {8, 1, &Vehicle::HasMobileHQ, &Vehicle::MobileHQTonnage, -1, 0.0, 1},
        {9, 1, &Vehicle::HasAmphibEquip, &Vehicle::AmphibTonnage, -1, 5.5, 0},
        {10, 1, &Vehicle::HasDuneBuggyEquip, &Vehicle::DuneBuggyTonnage, -1, 0.0, 0},
        {11, 1, &Vehicle::HasSnowmobileEquip, &Vehicle::SnowmobileTonnage, -1, 0.0, 0},
        {12, 1, &Vehicle::HasJumpJet, &Vehicle::JumpJetTonnage, -1, 0.0, 1},
    };
    // Every has-flag, so a code can be checked to switch on only its own.
    int16_t Vehicle::*const flags[] = {&Vehicle::HasBridgeLayer, &Vehicle::HasBulldozer, &Vehicle::HasMinesweeper,
                                       &Vehicle::HasCoolantSystem, &Vehicle::HasMASHUnit, &Vehicle::HasMobileHQ,
                                       &Vehicle::HasAmphibEquip, &Vehicle::HasDuneBuggyEquip,
                                       &Vehicle::HasSnowmobileEquip, &Vehicle::HasJumpJet};
    for (const SpecialCase& c : cases) {
        // 55 t keeps the jump jet weight at 0 here, since no jets are set yet.
        Vehicle v = newVehicle(0, 55);
        v.SetSpecialEQ(c.code, c.flag);
        EXPECT_EQ(v.*c.has, c.stored) << "code " << c.code << " flag " << c.flag;
        for (int16_t Vehicle::*other : flags) { // no other equipment switches on
            if (other != c.has) {
                EXPECT_EQ(v.*other, 0) << "code " << c.code;
            }
        }
        EXPECT_EQ(v.*c.tons, c.weight) << "code " << c.code << " flag " << c.flag;
        // The coolant system takes two slots; amphibious, dune buggy and snowmobile equipment take
        // none.
        EXPECT_EQ(v.NumItems, c.itemSlots) << "code " << c.code << " flag " << c.flag;
    }
}

TEST(VehicleSpecialEquipment, EveryCodeRecountsTheItemSlots)
{
    Vehicle v = newVehicle(0, 50);
    v.NumItems = 77;
    // An unknown code sets no equipment, yet the slot count is still recounted from 77 down to 0.
    v.SetSpecialEQ(99, 1);
    EXPECT_EQ(v.NumItems, 0);
    EXPECT_EQ(v.HasBulldozer, 0);
}

TEST(VehicleSpecialEquipment, MASHTheatres)
{
    Vehicle v = newVehicle(0, 50);
    v.SetSpecialEQ(special::MASHUnit, 1);
    // Switching the unit on gives one theatre and 3.5 t.
    EXPECT_EQ(v.MASHTheatres, 1);
    EXPECT_DOUBLE_EQ(v.MASHTonnage, 3.5);
    v.SetMASHTheatres(3);
    // Each theatre past the first adds 1 t, so 3 theatres weigh 3.5 + 2 = 5.5 t and take 3 slots.
    EXPECT_DOUBLE_EQ(v.MASHTonnage, 5.5);
    EXPECT_EQ(v.NumItems, 3);
    v.SetSpecialEQ(special::MASHUnit, 0);
    EXPECT_DOUBLE_EQ(v.MASHTonnage, 0.0);
    // Switching off clears the weight and slots but keeps the theatre count.
    EXPECT_EQ(v.MASHTheatres, 3);
    EXPECT_EQ(v.NumItems, 0);
}

TEST(VehicleSpecialEquipment, MobileHQTonnageBelongsToItsOwnSetter)
{
    Vehicle v = newVehicle(0, 50);
    v.SetMobileHQ(3);
    // SetMobileHQ(3) sets 3 t, and switching the special code on and off leaves that weight as it
    // is.
    EXPECT_DOUBLE_EQ(v.MobileHQTonnage, 3.0);
    v.SetSpecialEQ(special::MobileHQ, 1);
    v.SetSpecialEQ(special::MobileHQ, 0);
    EXPECT_DOUBLE_EQ(v.MobileHQTonnage, 3.0);
}

TEST(VehicleSpecialEquipment, BridgeLayerClasses)
{
    Vehicle v = newVehicle(0, 50);
    v.SetBridgeType(2);
    // A bridge class chosen while the layer is off weighs nothing until the layer is switched on.
    EXPECT_DOUBLE_EQ(v.BridgeLayerTonnage, 0.0);
    v.SetSpecialEQ(special::BridgeLayer, 1);
    EXPECT_DOUBLE_EQ(v.BridgeLayerTonnage, 6.0);
    v.SetBridgeType(1);
    EXPECT_DOUBLE_EQ(v.BridgeLayerTonnage, 2.0);
    v.SetBridgeType(7); // an unknown class keeps the weight
    EXPECT_DOUBLE_EQ(v.BridgeLayerTonnage, 2.0);
}

TEST(VehicleSpecialEquipment, JumpJetsByWeightClass)
{
    // Four jets weigh 0.5 t each below 60 t, 1 t each from 60 t, and 2 t each from 90 t.
    const std::pair<int16_t, double> cases[] = {{55, 2.0}, {59, 2.0}, {60, 4.0}, {89, 4.0}, {90, 8.0}};
    for (auto [tons, weight] : cases) {
        Vehicle v = newVehicle(0, tons);
        v.SetSpecialEQ(special::JumpJets, 1);
        v.SetJumpJets(4);
        EXPECT_DOUBLE_EQ(v.JumpJetTonnage, weight) << tons;
        // Switching off clears both the jet count and the weight.
        v.SetSpecialEQ(special::JumpJets, 0);
        EXPECT_EQ(v.NumJumpJets, 0);
        EXPECT_DOUBLE_EQ(v.JumpJetTonnage, 0.0);
    }
}

TEST(VehicleSpecialEquipment, SuperchargerTruthTest)
{
    Vehicle v = newVehicle(0, 50);
    v.EngineTonnage = 12.5;
    v.SetSupercharger(1);
    EXPECT_EQ(v.HasSupercharger, kTrue);
    // 12.5 / 10 = 1.25, raised to the half ton, gives 1.5.
    EXPECT_DOUBLE_EQ(v.SuperchargerTonnage, 1.5);
    // -1, 0 and 2 all switch the supercharger off.
    for (int16_t off : {int16_t{-1}, int16_t{0}, int16_t{2}}) {
        v.SetSupercharger(1);
        v.SetSupercharger(off);
        EXPECT_EQ(v.HasSupercharger, kFalse) << off;
        EXPECT_DOUBLE_EQ(v.SuperchargerTonnage, 0.0) << off;
    }
    // The engine tonnage carries the supercharger with it.
    v.SetSupercharger(1);
    // SetEngineType recomputes the engine weight, and the supercharger weight follows it.
    v.SetEngineType(1);
    EXPECT_DOUBLE_EQ(v.SuperchargerTonnage, zRoundHalf(v.EngineTonnage / 10));
}

TEST(VehicleTurrets, TurretSettersEmptyTheirLocationsAndRecompute)
{
    CatalogueScope cat;
    struct Case {
        void (Vehicle::*set)(int16_t);
        int16_t Vehicle::*flag;
        std::vector<int16_t> emptied;
        int16_t unallocated;
    };
    // Six lasers sit at locations 4, 4, 5, 6, 7 and 0. The main turret empties its two at 4, the
    // second turret its one at 5, and the sponsons the two at 6 and 7, all into unallocated.
    const Case cases[] = {
        {&Vehicle::SetTurret, &Vehicle::HasTurret, {4}, 2},
        {&Vehicle::SetSecTurret, &Vehicle::HasSecTurret, {5}, 1},
        {&Vehicle::SetSponsonTurrets, &Vehicle::HasSponsonTurrets, {6, 7}, 2},
    };
    for (const Case& c : cases) {
        // Any value other than 0 counts as on, and switching off empties the locations just as
        // switching on does.
        for (int16_t value : {int16_t{1}, int16_t{-1}, int16_t{2}, int16_t{0}}) {
            Vehicle v = newVehicle(0, 50);
            for (int16_t loc : {int16_t{4}, int16_t{4}, int16_t{5}, int16_t{6}, int16_t{7}, int16_t{0}})
                mount(v, MediumLaser, loc);
            v.CalcTotalTonnage();
            (v.*c.set)(value);
            EXPECT_EQ(v.*c.flag, value != 0 ? kTrue : kFalse);
            for (const VhlWeaponEntry& e : v.itemList())
                for (int16_t loc : c.emptied)
                    EXPECT_NE(e.Location, loc);
            EXPECT_EQ(v.WcUnallocatedWeapons(), c.unallocated);
            // The total is brought up to date by the turret setters alone.
            const double total = v.TotalTonnage;
            v.CalcTotalTonnage();
            EXPECT_EQ(v.TotalTonnage, total);
        }
    }
}

TEST(VehicleTurrets, TurretTonnageFollowsTheItemsWhetherOrNotMounted)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    mount(v, HeavyLaser, 4);
    EXPECT_EQ(v.HasTurret, 0);
    // A weapon at location 4 adds turret weight even though no turret is set.
    EXPECT_DOUBLE_EQ(v.TurretTonnage, 1.5);
    v.CalcTotalTonnage();
    const double withTurretWeight = v.TotalTonnage;
    v.SetTurret(1); // the laser leaves the turret: an empty turret weighs 0
    EXPECT_DOUBLE_EQ(v.TurretTonnage, 0.0);
    // Moving the laser out takes its 1.5 t of turret weight off the total, which SetTurret updated
    // itself.
    EXPECT_DOUBLE_EQ(v.TotalTonnage, withTurretWeight - 1.5);
}

TEST(VehicleTurrets, MastMountTakesOnlyOneAsOn)
{
    CatalogueScope cat;
    // The laser at location 5 is unallocated once the mast mount goes on.
    Vehicle v = newVehicle(3, 30);
    mount(v, MediumLaser, 5);
    const double total = v.TotalTonnage;
    v.SetMastMount(1);
    EXPECT_EQ(v.HasMastMount, kTrue);
    EXPECT_DOUBLE_EQ(v.MastMountTonnage, 0.5);
    EXPECT_EQ(v.WcUnallocatedWeapons(), 1);
    // Unlike the turret setters, SetMastMount leaves the total stale.
    EXPECT_EQ(v.TotalTonnage, total); // the editor's refresh recomputes it
    for (int16_t off : {int16_t{-1}, int16_t{0}, int16_t{2}}) {
        v.SetMastMount(1);
        v.SetMastMount(off);
        EXPECT_EQ(v.HasMastMount, kFalse) << off;
        EXPECT_DOUBLE_EQ(v.MastMountTonnage, 0.0) << off;
    }
}

TEST(VehicleCrew, BaseCrewByTonnage)
{
    // The base crew is the tonnage over 15, raised to a whole number: 100 t gives 6.67, then 7.
    const std::pair<int16_t, int16_t> cases[] = {{5, 1}, {15, 1}, {16, 2}, {30, 2}, {31, 3}, {45, 3},
                                                 {46, 4}, {60, 4}, {100, 7}};
    for (auto [tons, crew] : cases) {
        Vehicle v = newVehicle(0, tons, 0, 1);
        EXPECT_EQ(v.BaseCrew, crew) << tons;
        EXPECT_EQ(v.NumCrew, crew) << tons;
        EXPECT_DOUBLE_EQ(v.CrewTonnage, 0.0) << tons;
    }
}

TEST(VehicleCrew, LevelThreeKeepsAdditionalCrewAcrossTonnageChanges)
{
    Vehicle v = newVehicle(0, 31, 0, 3);
    // At 31 t the base crew is 3, so 5 means 2 extra at 0.5 t each, 1.0 t.
    v.SetCrew(5);
    EXPECT_DOUBLE_EQ(v.CrewTonnage, 1.0);
    v.SetTonnage(40);
    EXPECT_EQ(v.BaseCrew, 3);
    EXPECT_EQ(v.NumCrew, 5);
    EXPECT_DOUBLE_EQ(v.CrewTonnage, 1.0);
    // At 50 t the base crew becomes 4, leaving 1 extra, 0.5 t.
    v.SetTonnage(50); // base crew 4: one extra man left
    EXPECT_EQ(v.NumCrew, 5);
    EXPECT_DOUBLE_EQ(v.CrewTonnage, 0.5);

    Vehicle low = newVehicle(0, 31, 0, 1);
    low.SetCrew(5);
    low.SetTonnage(40);
    // Below level 3 a tonnage change resets the crew to the base crew.
    EXPECT_EQ(low.NumCrew, 3);
    EXPECT_DOUBLE_EQ(low.CrewTonnage, 0.0);
}

TEST(VehicleCrew, RisingBaseCrewLiftsTheCrewAtLevelThree)
{
    // A crew below the base crew would weigh less than nothing.
    Vehicle v;
    FakeEditor editor;
    // Attaching the editor lets the crew count texts it receives be checked.
    v.frm = &editor;
    v.SetTechLevel(3);
    v.SetTonnage(31);
    EXPECT_EQ(v.NumCrew, 3);
    v.SetTonnage(100);
    EXPECT_EQ(v.BaseCrew, 7);
    EXPECT_EQ(v.NumCrew, 7);
    EXPECT_DOUBLE_EQ(v.CrewTonnage, 0.0);
    EXPECT_EQ(editor.crewTexts, QStringList({"3", "7"}));
}

// The crew the user chose stays through any tonnage changes; a higher base
// crew lifts the crew only while it lasts.
TEST(VehicleCrew, LevelThreeReturnsToTheChosenCrew)
{
    struct Step {
        int16_t tons;
        int16_t base;
        int16_t crew;
        double crewTons;
    };
    struct Case {
        const char* name;
        int16_t start;
        // The rows show the chosen crew returning once the base crew falls back below it. For
        // example, 9 at 10 t, with a base of 1, leaves 8 extra at 4.0 t.
        int16_t chosen; // 0: none chosen
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"chosen 5 up and back", 31, 5, {{100, 7, 7, 0.0}, {31, 3, 5, 1.0}}},
        {"chosen 5 through 50 t", 31, 5, {{50, 4, 5, 0.5}, {100, 7, 7, 0.0}, {45, 3, 5, 1.0}}},
        {"none chosen", 31, 0, {{100, 7, 7, 0.0}, {31, 3, 3, 0.0}}},
        {"chosen above every base", 20, 9, {{100, 7, 9, 1.0}, {10, 1, 9, 4.0}}},
    };
    for (const Case& c : cases) {
        Vehicle v = newVehicle(0, c.start, 0, 3);
        if (c.chosen > 0)
            v.SetCrew(c.chosen);
        for (const Step& s : c.steps) {
            v.SetTonnage(s.tons);
            EXPECT_EQ(v.BaseCrew, s.base) << c.name << " at " << s.tons;
            EXPECT_EQ(v.NumCrew, s.crew) << c.name << " at " << s.tons;
            EXPECT_DOUBLE_EQ(v.CrewTonnage, s.crewTons) << c.name << " at " << s.tons;
        }
    }

    // Back at 31 t the two extra men take their two slots, no more.
    Vehicle v = newVehicle(0, 31, 0, 3);
    v.SetCrew(5);
    v.SetTonnage(100);
    v.SetTonnage(31);
    // CalcItemCount is called explicitly because SetCrew does not recount slots. The reference
    // vehicle never went to 100 t.
    v.CalcItemCount();
    Vehicle plain = newVehicle(0, 31, 0, 3);
    plain.SetCrew(5);
    plain.CalcItemCount();
    EXPECT_EQ(v.NumItems, plain.NumItems);
}

TEST(VehicleCrew, EditorIsToldOfEveryCrewChange)
{
    Vehicle v;
    FakeEditor editor;
    v.frm = &editor;
    v.SetTechLevel(3);
    v.SetTonnage(31);
    v.SetCrew(5);
    v.SetTonnage(100);
    v.SetTonnage(31);
    v.SetTonnage(40); // base 3 again: the crew stays 5, nothing to tell
    // SetCrew adds no text of its own; only tonnage changes that alter the crew report it.
    EXPECT_EQ(editor.crewTexts, QStringList({"3", "7", "5"}));
}

TEST(VehicleCrew, SetCrewDoesNotRecountSlots)
{
    Vehicle v = newVehicle(0, 20);
    v.SetCrew(4);
    // At 20 t the base crew is 2, so 2 extra weigh 1.0 t.
    EXPECT_DOUBLE_EQ(v.CrewTonnage, 1.0);
    EXPECT_EQ(v.NumItems, 0);
    v.CalcItemCount();
    // Each extra crew member takes a slot, but only once CalcItemCount runs.
    EXPECT_EQ(v.NumItems, 2);
}

TEST(VehicleEditorLinkTest, InteractiveVehicleRefreshesItsEditor)
{
    CatalogueScope cat;
    Vehicle v;
    FakeEditor editor;
    v.frm = &editor;
    v.SetTechLevel(1);
    // The 20 t base crew of 2 is sent as text.
    v.SetTonnage(20);
    EXPECT_EQ(editor.crewTexts, QStringList({"2"}));
    v.SetTurret(1);
    v.SetSecTurret(1);
    v.SetSponsonTurrets(0);
    v.SetMastMount(1);
    // Each of the four turret and mast setters refreshes the editor once.
    EXPECT_EQ(editor.updates, 4);
    v.AddWeapon(MediumLaser); // no refresh of its own
    v.SetSpecialEQ(special::Bulldozer, 1);
    EXPECT_EQ(editor.updates, 4);
    v.UpdateSelectedWeapons();
    // UpdateSelectedWeapons rebuilds the tree once.
    EXPECT_EQ(editor.treeRebuilds, 1);
}

TEST(VehicleEditorLinkTest, WithoutInteractiveModeTheEditorIsNeverTouched)
{
    Vehicle v;
    FakeEditor editor;
    v.frm = &editor;
    v.OverrideInteractiveMode();
    v.SetTechLevel(1);
    v.SetTonnage(20);
    v.SetTurret(1);
    v.SetSecTurret(1);
    v.SetSponsonTurrets(1);
    v.SetMastMount(1);
    // With interactive mode off the editor gets nothing, yet the crew and sponsons are still
    // computed.
    EXPECT_EQ(editor.updates, 0);
    EXPECT_TRUE(editor.crewTexts.isEmpty());
    EXPECT_EQ(v.NumCrew, 2);
    EXPECT_EQ(v.HasSponsonTurrets, kTrue);
}

TEST(VehicleEditorLinkTest, InteractiveVehicleWithoutAWindowStillComputes)
{
    Vehicle v; // interactive, frm not set yet
    v.SetTechLevel(1);
    v.SetCruiseSpeed(2);
    v.SetTonnage(20);
    v.SetTurret(1);
    v.SetMastMount(1);
    EXPECT_EQ(v.NumCrew, 2);
    // With no window attached the values are still computed: 20 t x cruise 2 rates 40.
    EXPECT_EQ(v.EngineRating, 40);
}
