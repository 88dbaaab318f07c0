// The equipment list: adding with copy numbers and slot refusal, removing,
// counting, the transfer record and the tonnages from the list.
#include "vehicle_fixture.h"

#include "core/numeric.h"
#include "test_support.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicleerror.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Returns the list as (weapon number, copy number) pairs in list order, so one expectation can
// check both the order of the entries and their numbering while ignoring the remaining fields.
std::vector<std::pair<int16_t, int16_t>> weaponsAndCopies(const Vehicle& v)
{
    std::vector<std::pair<int16_t, int16_t>> out;
    for (const VhlWeaponEntry& e : v.itemList())
        out.emplace_back(e.WeaponIdx, e.Instance);
    return out;
}

// A vehicle whose every item slot is taken.
Vehicle fullVehicle()
{
    // Five lasers and one ammunition entry take all six slots, and the check below makes every
    // caller start from a vehicle that is really full. The ammunition entry lets a test show that
    // more of a kind already carried still goes in.
    Vehicle v = newVehicle(0, 5); // 6 slots
    for (int i = 0; i < 5; ++i)
        v.AddWeapon(MediumLaser);
    v.AddWeapon(AutocannonAmmo);
    EXPECT_EQ(v.NumItems, v.MaxItems);
    return v;
}

} // namespace

TEST(VehicleItems, FirstItemFillsTheEmptyEntry)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    EXPECT_TRUE(v.AddWeapon(MediumLaser));
    ASSERT_EQ(v.itemList().size(), 1u);
    // A fresh list holds one empty entry. The first item overwrites it instead of being appended,
    // so the size stays 1 and the copy number starts at 1.
    EXPECT_EQ(v.itemList()[0], (VhlWeaponEntry{MediumLaser, 1, -1, -1}));
    EXPECT_EQ(v.WeaponCount(), 1);
    EXPECT_EQ(v.NumItems, 1);
    EXPECT_TRUE(v.AddWeapon(AutocannonAmmo));
    EXPECT_EQ(v.itemList()[1], (VhlWeaponEntry{AutocannonAmmo, 1, 99, -1})); // ammunition goes to the body
}

TEST(VehicleItems, CopyNumberIsTheLowestFreeOneAppendedAtTheEnd)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    for (int i = 0; i < 3; ++i)
        v.AddWeapon(Autocannon);
    v.AddWeapon(MediumLaser);
    v.RemoveWeapon(Autocannon, 2);
    v.AddWeapon(Autocannon);
    using P = std::pair<int16_t, int16_t>;
    // Traced: three autocannons get copies 1, 2 and 3, and the laser gets 1. Removing copy 2
    // closes the gap. The next autocannon takes the lowest free copy, 2, and is appended at the
    // end rather than put back in its old place.
    EXPECT_EQ(weaponsAndCopies(v), (std::vector<P>{{Autocannon, 1}, {Autocannon, 3}, {MediumLaser, 1}, {Autocannon, 2}}));
    v.AddWeapon(Autocannon);
    // Copies 1 to 3 are now all in use, so the next one is 4.
    EXPECT_EQ(v.itemList().back().Instance, 4);
}

TEST(VehicleItems, RefusalWithoutAFreeSlot)
{
    CatalogueScope cat;
    PromptScope prompt;
    Vehicle v = fullVehicle();
    const auto before = v.itemList();
    // The refusal shows exactly one Information prompt with an Ok button and this exact text. Both
    // the list and NumItems are left as they were.
    EXPECT_FALSE(v.AddWeapon(Autocannon));
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    const auto& shown = prompt.fake.shown[0];
    EXPECT_EQ(shown.icon, UserPrompt::Icon::Information);
    EXPECT_EQ(shown.title, QStringLiteral("Cannot add item"));
    EXPECT_EQ(shown.text, QStringLiteral("You don't enough free item slots to add this item."));
    EXPECT_EQ(shown.buttons, UserPrompt::Buttons::Ok);
    EXPECT_EQ(v.itemList(), before);
    EXPECT_EQ(v.NumItems, 6);
}

TEST(VehicleItems, WithoutAFreeSlotOnlyWhatSharesASlotGoesIn)
{
    CatalogueScope cat;
    const struct {
        int16_t first;  // carried before the slots ran out (0 = nothing more)
        int16_t second; // added with no free slot
        bool added;
    } cases[] = {
        {AutocannonAmmo, AutocannonAmmo, true}, // more of a kind carried
        {AutocannonAmmo, MissileAmmo, false},    // a new kind needs a slot
        {CargoSpace, CargoSpace, true},
        {Passengers, Passengers, true},
        {CargoSpace, Passengers, false},
        {Searchlight, Searchlight, false}, // other equipment always needs one
    };
    // Read as a rule: with no free slot, an item goes in only when an entry with the same weapon
    // number is already carried and it is ammunition, cargo space or passengers. A repeated
    // searchlight is still refused.
    for (const auto& c : cases) {
        PromptScope prompt;
        // Six slots: the first item plus five lasers fill them, which the assertion confirms
        // before the second item is tried.
        Vehicle v = newVehicle(0, 5);
        v.AddWeapon(c.first);
        for (int i = 0; i < 5; ++i)
            v.AddWeapon(MediumLaser);
        ASSERT_EQ(v.NumItems, 6);
        EXPECT_EQ(v.AddWeapon(c.second), c.added) << c.first << " then " << c.second;
        EXPECT_EQ(prompt.fake.shown.size(), c.added ? 0u : 1u);
        // An item accepted without a free slot adds an entry, so WeaponCount reaches 7, but
        // NumItems stays at 6.
        EXPECT_EQ(v.NumItems, 6);
        EXPECT_EQ(v.WeaponCount(), c.added ? 7 : 6);
    }
}

TEST(VehicleItems, EmptyEntryCountsAsCarryingWeaponNumberZero)
{
    // The exemption compares weapon numbers over every entry, the empty one
    // of an empty list included.
    CatalogueScope cat({entry("Cargo Space", 3, 1.0), entry("Ammo", 4, 1.0)});
    PromptScope prompt;
    // A default vehicle has no free slot. Number 0 is the cargo-space entry of this two-entry
    // catalogue and matches the empty entry, so it is accepted. Number 1 matches no entry, so it
    // is refused.
    Vehicle v;
    EXPECT_EQ(v.MaxItems - v.NumItems, 0);
    EXPECT_TRUE(v.AddWeapon(0));
    Vehicle w;
    EXPECT_FALSE(w.AddWeapon(1));
}

TEST(VehicleItems, OverdrawnSlotsRefuseAndAStaleCountIsUsed)
{
    CatalogueScope cat;
    PromptScope prompt;
    Vehicle v = fullVehicle();
    v.SetTonnage(5);
    // NumItems is 6 and MaxItems is 4, so the free count is -2. A new kind is refused, but
    // matching ammunition is still accepted.
    v.MaxItems = 4; // the tonnage went down after fitting
    EXPECT_FALSE(v.AddWeapon(Autocannon));
    EXPECT_TRUE(v.AddWeapon(AutocannonAmmo));

    // SetCrew does not recount: AddWeapon reads the count as it stands.
    Vehicle s = newVehicle(0, 5);
    s.SetCrew(20);
    // NumItems still holds the count from before SetCrew, so six free slots are seen and the laser
    // goes in. Afterwards the count reads 20, far above the six slots.
    EXPECT_TRUE(s.AddWeapon(MediumLaser));
    EXPECT_EQ(s.NumItems, 20);
}

TEST(VehicleItems, RemovingClosesGapsAndKeepsOneEmptyEntry)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    v.AddWeapon(MediumLaser);
    v.AddWeapon(Autocannon);
    v.AddWeapon(HeavyLaser);
    v.RemoveWeapon(Autocannon, 1);
    using P = std::pair<int16_t, int16_t>;
    EXPECT_EQ(weaponsAndCopies(v), (std::vector<P>{{MediumLaser, 1}, {HeavyLaser, 1}}));
    EXPECT_EQ(v.NumItems, 2);
    // 13 tons: the heavy laser's 12 (see the turret test) plus the medium laser's 1.
    EXPECT_DOUBLE_EQ(v.WeaponTonnage, 13.0);
    v.RemoveWeapon(Autocannon, 1); // not there: no failure
    v.RemoveWeapon(MediumLaser, 1);
    v.RemoveWeapon(HeavyLaser, 1);
    // Removing the last item leaves a single default entry, never an empty vector.
    ASSERT_EQ(v.itemList().size(), 1u);
    EXPECT_EQ(v.itemList()[0], VhlWeaponEntry{});
    EXPECT_EQ(v.NumItems, 0);
    EXPECT_DOUBLE_EQ(v.WeaponTonnage, 0.0);
}

TEST(VehicleItems, ClearingLeavesTheSlotCountAlone)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    v.AddWeapon(HeavyLaser);
    v.ClearWeapons();
    EXPECT_EQ(v.WeaponCount(), 0);
    EXPECT_DOUBLE_EQ(v.WeaponTonnage, 0.0);
    EXPECT_EQ(v.EnergyHeat, 0);
    // ClearWeapons resets the values taken from the list, but NumItems keeps the 1 counted before
    // the clear until something recounts.
    EXPECT_EQ(v.NumItems, 1);
}

TEST(VehicleItems, LocationCount)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    EXPECT_EQ(v.GetLocationCount(), 1);
    mount(v, MediumLaser, 0);
    mount(v, MediumLaser, 0);
    mount(v, AutocannonAmmo, 99);
    // The two lasers share location 0 and the ammunition is at 99, so there are two distinct
    // locations.
    EXPECT_EQ(v.GetLocationCount(), 2);
    v.AddWeapon(Autocannon); // not allocated
    // An entry with no location makes the location count throw SubscriptError, while
    // WcUnallocatedWeapons still counts it.
    EXPECT_THROW(v.GetLocationCount(), SubscriptError);
    EXPECT_EQ(v.WcUnallocatedWeapons(), 1);
}

TEST(VehicleItems, TransferRecord)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    mount(v, MediumLaser, 0);
    mount(v, Autocannon, 1);
    mount(v, HeavyLaser, 4);
    const VhlWeaponEntry marker{77, 7, 7, 7};
    // The marker holds values no real entry has, so the test can tell whether the global record
    // was written.
    gCurVhlWeapon = marker;
    // An index past the end returns 0 and leaves the global record as it was. A valid index copies
    // that entry into it and returns the index.
    EXPECT_EQ(v.SetVehicleWeaponGlobal(5), 0);
    EXPECT_EQ(gCurVhlWeapon, marker);
    EXPECT_FALSE(v.usedItem(5).has_value());
    EXPECT_EQ(v.SetVehicleWeaponGlobal(1), 1);
    EXPECT_EQ(gCurVhlWeapon, (VhlWeaponEntry{Autocannon, 1, 1, -1}));
    EXPECT_EQ(v.usedItem(2), (VhlWeaponEntry{HeavyLaser, 1, 4, -1}));

    // Copying a list through the record, as opening a vehicle does.
    Vehicle copy;
    // SetWeaponsArraySize takes the highest index, so WeaponCount() - 1, here 2, gives room for
    // three entries.
    copy.SetWeaponsArraySize(static_cast<int16_t>(v.WeaponCount() - 1));
    for (int16_t k = 0; k < v.WeaponCount(); ++k)
        copy.UpdateWeapon(v.SetVehicleWeaponGlobal(k));
    EXPECT_EQ(copy.itemList(), v.itemList());

    copy.UpdateWeaponLocation(2, 0);
    copy.SetVehicleWeaponIdxGlobal(2);
    EXPECT_EQ(gCurVhlWeapon.Location, 0);
    // The copy's valid indices are 0 to 2. -1 and 3 fall on either side of that range, and each of
    // the three index-taking calls throws for both.
    for (int16_t bad : {int16_t{-1}, int16_t{3}}) {
        EXPECT_THROW(copy.SetVehicleWeaponIdxGlobal(bad), SubscriptError);
        EXPECT_THROW(copy.UpdateWeapon(bad), SubscriptError);
        EXPECT_THROW(copy.UpdateWeaponLocation(bad, 0), SubscriptError);
    }
}

TEST(VehicleItems, ListSize)
{
    Vehicle v;
    // -1 is the highest index of a one-entry list, so one default entry results. -2 throws and
    // leaves the four entries in place.
    v.SetWeaponsArraySize(-1);
    EXPECT_EQ(v.itemList(), std::vector<VhlWeaponEntry>(1));
    v.SetWeaponsArraySize(3);
    EXPECT_EQ(v.itemList().size(), 4u);
    EXPECT_THROW(v.SetWeaponsArraySize(-2), SubscriptError);
    EXPECT_EQ(v.itemList().size(), 4u);
}

TEST(VehicleItems, ItemSlotCount)
{
    // No-slot engine, ferro-fibrous armor, coolant system, a two-theatre MASH
    // unit, two rounds of one ammunition and a weapon: 2 + 2 + 2 + 1 + 1.
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 100);
    v.SetEngineType(1);
    v.SetArmorType(1);
    v.SetSpecialEQ(special::CoolantSystem, 1);
    v.SetSpecialEQ(special::MASHUnit, 1);
    v.SetMASHTheatres(2);
    v.AddWeapon(AutocannonAmmo);
    v.AddWeapon(AutocannonAmmo);
    v.AddWeapon(Autocannon);
    EXPECT_EQ(v.NumItems, 8);

    // Fusion XL takes two slots (one for Clan); supercharger, crew, jump jets.
    v.SetEngineType(2);
    // The count is recomputed when the engine changes: 8 + 2 = 10.
    EXPECT_EQ(v.NumItems, 10);
    v.SetSupercharger(1);
    v.SetCrew(static_cast<int16_t>(v.BaseCrew + 2));
    v.SetSpecialEQ(special::JumpJets, 1);
    // The supercharger, the two crew above the base and the jump jets add four slots together: 10
    // + 4 = 14.
    EXPECT_EQ(v.NumItems, 14);
}

TEST(VehicleItems, IndividualItemsSplitWeaponsFromAmmunition)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 100);
    v.AddWeapon(MediumLaser);
    v.CalcIndividualItems();
    EXPECT_EQ(v.WeaponItems, 1);
    EXPECT_EQ(v.AmmoItems, 0);
    for (int16_t w : {CargoSpace, CargoSpace, Passengers, Passengers, AutocannonAmmo, AutocannonAmmo, MissileAmmo})
        v.AddWeapon(w);
    // NumItems is zeroed to show that CalcIndividualItems does not write it.
    v.NumItems = 0;
    v.CalcIndividualItems();
    // 3 is the laser plus one each for cargo space and passengers, and 2 is one per ammunition
    // kind. Repeats of a kind are not counted again.
    EXPECT_EQ(v.WeaponItems, 3);
    EXPECT_EQ(v.AmmoItems, 2);
    EXPECT_EQ(v.NumItems, 0);
}

TEST(VehicleItems, WeaponTonnagesFromTheList)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    v.SetEngineType(1);
    mount(v, HeavyLaser, 4);
    EXPECT_DOUBLE_EQ(v.TurretWeaponTonnage, 12.0);
    EXPECT_DOUBLE_EQ(v.TurretTonnage, 1.5);
    EXPECT_DOUBLE_EQ(v.EnergyTonnage, 12.0);
    // 3 heat from the heavy laser. After three medium lasers the total is 12, three each.
    // HeatSinks then follows the heat to 12.
    EXPECT_EQ(v.EnergyHeat, 3);
    mount(v, Searchlight, 4); // equipment adds nothing to a turret
    EXPECT_DOUBLE_EQ(v.TurretWeaponTonnage, 12.0);
    mount(v, Searchlight, 6); // but to a sponson turret
    EXPECT_DOUBLE_EQ(v.SponsonTurretTonnage, 0.5);
    mount(v, Autocannon, 5);
    EXPECT_DOUBLE_EQ(v.SecTurretTonnage, 1.0);
    // WeaponTonnage counts everything mounted, the searchlights included.
    EXPECT_DOUBLE_EQ(v.WeaponTonnage, 21.0);
    for (int i = 0; i < 3; ++i)
        mount(v, MediumLaser, 0);
    EXPECT_EQ(v.EnergyHeat, 12);
    EXPECT_EQ(v.HeatSinks, 12);
    EXPECT_EQ(v.HeatSinkTonnage, 2);
}

TEST(VehicleItems, UnknownWeaponNumbersFailWithoutChangingTheVehicle)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    mount(v, HeavyLaser, 0);
    // CatalogueSize is one past the last valid number, and -1 is below the first. Both throw
    // before the list changes.
    EXPECT_THROW(v.AddWeapon(CatalogueSize), SubscriptError);
    EXPECT_THROW(v.AddWeapon(-1), SubscriptError);
    EXPECT_EQ(v.WeaponCount(), 1);

    // Weapon number 500 is written directly, bypassing the check in AddWeapon.
    v.UpdateWeapon(0, VhlWeaponEntry{500, 1, 0, -1});
    EXPECT_THROW(v.CalcWeaponTonnages(), SubscriptError);
    // The failed recalculation leaves the totals from before the bad entry, 12 tons and 3 heat.
    EXPECT_DOUBLE_EQ(v.WeaponTonnage, 12.0);
    EXPECT_EQ(v.EnergyHeat, 3);
    EXPECT_THROW(v.CalcItemCount(), SubscriptError);
    // Item counting and fitting a targeting computer also throw on the same bad entry.
    EXPECT_THROW(v.SetTargComp(1), SubscriptError);
}
