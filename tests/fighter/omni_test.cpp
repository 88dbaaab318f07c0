// Omni-fighter configurations: the lock, switching, first visits copying the
// base, per-configuration accessors and checks.
#include "fighter_fixture.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Each test gets a fresh catalogue, prompt scope, fake editor link and fighter. Members are built
// in declaration order and destroyed in reverse, so f, which points at link, goes before link
// does.
class OmniFighter : public ::testing::Test {
protected:
    // A base ready to lock: one laser in the nose, 5 t fuel, 12 heat sinks,
    // a targeting computer in the right wing.
    void SetUp() override
    {
        // Type 2, 50 t. The base starts empty, and SetUp fills it so that every check LockOmniBase
        // makes passes.
        newDesign(f, 2, 50, 5);
        f.Name = "Veyra";
        // The window calls (disabling, spinners, computer box) go to the fake link, which records
        // them for the tests to read back.
        f.frm = &link;
        f.AddWeapon(kMediumLaser);
        // Placing entry 0 at location 0, slot 2 leaves no unallocated weapon to refuse the lock
        // over.
        f.UpdateWeaponLocation(0, 0, 2);
        f.SetFuelTonnage(5);
        f.SetHeatSinks(12);
        f.SetTCLocation(2);
        f.SetTCStatus(1);
        // Recomputes FreeTonnage so the lock's weight check reads a current value.
        f.CalcTotalTonnage();
    }

    // The Yes answer must be queued before LockOmniBase, which asks its question and takes answers
    // from the fake in order. A failed ASSERT here leaves only this helper; the calling test goes
    // on.
    void lockAndGoToPrimary()
    {
        prompts.fake.answers.push_back(UserPrompt::Answer::Yes);
        ASSERT_TRUE(f.LockOmniBase(0, f.Name));
        f.ChangeOmniConfig(1);
    }

    CatalogueScope catalogue;
    PromptScope prompts;
    FakeEditorLink link;
    Fighter f;
};

// Each case clears the conditions that earlier cases fail on. The first three also have blank
// names, so weight, armor and unallocated items are checked before the name, in that order.
TEST_F(OmniFighter, LockRefusalsInOrder)
{
    struct Refusal {
        double free;
        int16_t armorLeft;
        bool unallocatedItem;
        QString name;
        QString title;
        QString text;
    };
    // Names of only blanks count as no name. A free tonnage of -0.5 appears in the text as "0.5
    // tons".
    const Refusal cases[] = {
        {-0.5, 1, true, "  ", "Overweight",
         "This fighter is overweight by 0.5 tons. You cannot lock the base configuration since this is an illegal design."},
        {0, 1, true, "  ", "Unallocated armor",
         "You have unallocated armor. You must allocated this before locking the base configuration."},
        {0, 0, true, "  ", "Unallocated weapons",
         "You have unallocated weapons. You must allocate these before locking the base configuration."},
        {0, 0, false, "   ", "No Name",
         "You have not given this fighter a name, you must do this before locking the base configuration."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        Fighter g;
        newDesign(g, 2, 50, 5);
        g.frm = &link;
        g.AddWeapon(kMediumLaser);
        // With no unallocated item wanted, the laser goes to location 0, slot 0.
        if (!c.unallocatedItem)
            g.UpdateWeaponLocation(0, 0, 0);
        // Assigned directly with no recomputation, so the weight check sees exactly this value.
        g.FreeTonnage = c.free;
        // Cleared so that each case counts only its own prompt.
        prompts.fake.shown.clear();
        EXPECT_FALSE(g.LockOmniBase(c.armorLeft, c.name));
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Critical);
        EXPECT_EQ(prompts.fake.shown[0].title, c.title);
        EXPECT_EQ(prompts.fake.shown[0].text, c.text);
        EXPECT_EQ(g.OmniBaseLocked, 0);
    }
    // No refusal told the window to disable anything.
    EXPECT_EQ(link.disableCalls, 0);
}

TEST_F(OmniFighter, AnsweringNoLocksNothing)
{
    prompts.fake.answers.push_back(UserPrompt::Answer::No);
    EXPECT_FALSE(f.LockOmniBase(0, f.Name));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Lock Base Configuration?");
    EXPECT_EQ(prompts.fake.shown[0].text, "Are you sure you want to lock the base configuration?\r\n"
                                          "Once locked, the base configuration cannot be unlocked.");
    EXPECT_EQ(prompts.fake.shown[0].buttons, UserPrompt::Buttons::YesNo);
    // A lock cannot be undone: the question takes no key typed on unread.
    EXPECT_TRUE(prompts.fake.shown[0].atStake);
    EXPECT_EQ(f.OmniBaseLocked, 0);
    EXPECT_EQ(link.disableCalls, 0);
}

// After the lock and a first visit to Primary (configuration 1), Primary, the working list and the
// base all hold the same entries, marked as base items.
TEST_F(OmniFighter, LockThenPrimaryIsACopyOfTheBase)
{
    lockAndGoToPrimary();
    EXPECT_EQ(f.OmniBaseLocked, kTrue);
    EXPECT_EQ(link.disableCalls, 1);
    EXPECT_TRUE(link.disabledWithBaseTC);

    EXPECT_EQ(f.OmniCurrentConfig, 1);
    EXPECT_EQ(entries(f, 1), entries(f, 0));
    EXPECT_EQ(entries(f), entries(f, 0));
    EXPECT_EQ(entries(f)[0].BaseConfig, kTrue);
    EXPECT_EQ(f.FuelTonnage, 5);
    EXPECT_EQ(f.HeatSinks, 12);
    // 12 sinks weigh 2 t, and the later cases give 15 → 5 t and 14 → 4 t, so here each sink above
    // ten weighs a ton.
    EXPECT_EQ(f.HeatSinkTonnage, 2);
    EXPECT_EQ(f.HasTC, kTrue);
    EXPECT_EQ(f.TCLocation, 2);
    EXPECT_EQ(f.TCTonnage, 1);
    // Data index 3 is the "used" flag that OmniCheckTonnages reads.
    EXPECT_EQ(f.GetOmniData(3, 1), kTrue);
    EXPECT_EQ(f.GetOmniData(3, 0), 0); // the base is never marked used
    // Data2 index 9 holds the configuration's total tonnage.
    EXPECT_EQ(f.GetOmniData2(9, 1), f.TotalTonnage);

    // The window showed Primary's values while its loading flag was set.
    EXPECT_EQ(link.fuelSpinner, 5);
    EXPECT_EQ(link.heatSinkSpinner, 12);
    EXPECT_TRUE(link.spinnersSetWhileLoading);
    EXPECT_EQ(link.tcChecked, 1);
    EXPECT_EQ(link.tcLocation, 2);
    EXPECT_TRUE(link.tcShownWhileLoading);
    EXPECT_FALSE(link.loading);
}

// Alpha's first visit copies the base, so Primary's large laser, 8 t of fuel and 15 sinks do not
// carry over.
TEST_F(OmniFighter, FirstVisitCopiesTheBaseNotTheCurrentConfiguration)
{
    lockAndGoToPrimary();
    f.AddWeapon(kLargeLaser);
    f.SetFuelTonnage(8);
    f.SetHeatSinks(15);

    f.ChangeOmniConfig(2);
    EXPECT_EQ(entries(f), entries(f, 0));
    EXPECT_EQ(f.FuelTonnage, 5);
    EXPECT_EQ(f.HeatSinks, 12);
    // The base laser alone weighs 1 t.
    EXPECT_EQ(f.WeaponTonnage, 1);

    f.ChangeOmniConfig(1);
    ASSERT_EQ(f.WeaponCount(), 2);
    EXPECT_EQ(entries(f)[1].WeaponIdx, kLargeLaser);
    EXPECT_EQ(f.FuelTonnage, 8);
    EXPECT_EQ(f.HeatSinks, 15);
    EXPECT_EQ(f.HeatSinkTonnage, 5);
    // 1 t laser plus 5 t large laser is 6; 15 sinks weigh 5 t.
    EXPECT_EQ(f.WeaponTonnage, 6);
    EXPECT_EQ(link.fuelSpinner, 8);
    EXPECT_EQ(link.heatSinkSpinner, 15);
}

// With an empty base, a first visit neither fails nor empties a list that already has entries.
TEST_F(OmniFighter, EmptyBaseLeavesAFirstVisitedListAsItWas)
{
    Fighter g;
    newDesign(g, 2, 50, 5);
    g.ChangeOmniConfig(3); // no window: the model runs headless
    EXPECT_EQ(g.WeaponCount(), 0);
    EXPECT_EQ(g.OmniCurrentConfig, 3);

    Fighter h;
    newDesign(h, 2, 50, 5);
    // UpdateWeapon reads its entry from the global gCurFtrWeapon, in field order WeaponIdx,
    // Instance, BaseConfig, InUse, CritSlot, Location.
    gCurFtrWeapon = {kLargeLaser, 1, 0, -1, 0, 1};
    // Writes entry 0 of configuration 4's list while the working configuration is still the base.
    h.UpdateWeapon(0, 4);
    h.ChangeOmniConfig(4);
    EXPECT_EQ(entries(h), entries(h, 4));
    EXPECT_EQ(h.WeaponCount(), 1);
}

TEST_F(OmniFighter, SwitchingKeepsEachConfigurationsComputerAndItems)
{
    // A base without a computer: each configuration may fit its own.
    Fighter g;
    newDesign(g, 2, 50, 5);
    g.frm = &link;
    g.AddWeapon(kMediumLaser);
    g.UpdateWeaponLocation(0, 0, 1);
    // Set directly, which skips LockOmniBase and its question.
    g.OmniBaseLocked = kTrue;

    g.ChangeOmniConfig(1);
    g.SetTCLocation(0);
    g.SetTCStatus(1);
    g.AddWeapon(kAutocannon);
    g.UpdateWeaponLocation(1, 1, 0);

    g.ChangeOmniConfig(2);
    g.SetTCLocation(1);
    g.SetTCStatus(1);
    g.AddWeapon(kLargeLaser);
    // In Alpha the copied base laser is entry 0, so the large laser is entry 1.
    g.UpdateWeaponLocation(1, 0, 0);
    const auto alpha = entries(g, 2);
    const auto primary = entries(g, 1);

    g.ChangeOmniConfig(1);
    EXPECT_EQ(g.TCLocation, 0);
    EXPECT_EQ(g.HasTC, kTrue);
    EXPECT_EQ(link.tcChecked, 1);
    EXPECT_EQ(link.tcLocation, 0);
    EXPECT_EQ(entries(g), primary);
    EXPECT_EQ(entries(g, 2), alpha);

    g.ChangeOmniConfig(2);
    EXPECT_EQ(g.TCLocation, 1);
    EXPECT_EQ(link.tcLocation, 1);
    EXPECT_EQ(entries(g, 1), primary);
    EXPECT_EQ(entries(g), alpha);
    EXPECT_TRUE(g.OmniCheckAllocatedWeapons());

    g.ChangeOmniConfig(3); // a base without computer gives a fresh one none
    EXPECT_EQ(g.HasTC, 0);
    EXPECT_EQ(link.tcChecked, 0);
}

TEST_F(OmniFighter, ClearKeepsTheLockedBaseItems)
{
    lockAndGoToPrimary();
    f.AddWeapon(kLargeLaser);
    f.AddWeapon(kACAmmo);
    f.ClearWeapons();
    ASSERT_EQ(f.WeaponCount(), 1);
    EXPECT_EQ(entries(f)[0], entries(f, 0)[0]);
    EXPECT_EQ(entries(f, 1), entries(f));
    EXPECT_EQ(f.WeaponTonnage, 1);

    Fighter g;
    newDesign(g, 2, 50, 5);
    g.AddWeapon(kMediumLaser);
    g.ClearWeapons(); // in the base itself everything goes
    EXPECT_EQ(g.WeaponCount(), 0);
    EXPECT_EQ(g.WeaponCount(0), 0);
}

// Working setters also write the current configuration's data. Index 4 is fuel, 5 is sinks and 6
// is sink tonnage (14 → 4 t).
TEST_F(OmniFighter, WorkingChangesAreStoredInTheCurrentConfiguration)
{
    lockAndGoToPrimary();
    f.SetFuelTonnage(7);
    f.SetHeatSinks(14);
    EXPECT_EQ(f.GetOmniData(4, 1), 7);
    EXPECT_EQ(f.GetOmniData(5, 1), 14);
    EXPECT_EQ(f.GetOmniData(6, 1), 4);
    f.AddWeapon(kAutocannon);
    // These are the values after adding the autocannon to the 1 t laser. Data2 index 7 reads 1 + 7
    // = 8 t, and index 8 reads 2, which is 8 / 5 = 1.6 raised to the next ton, as a computer is
    // weighed.
    EXPECT_EQ(f.GetOmniData(2, 1), 4);
    EXPECT_EQ(f.GetOmniData2(7, 1), 8);
    EXPECT_EQ(f.GetOmniData2(8, 1), 2);
    EXPECT_EQ(f.GetOmniData(4, 0), 5); // the base is untouched

    // Ferro-aluminum frees wing slots in the current list too.
    f.UpdateWeaponLocation(1, 1, 0);
    // The autocannon sits at location 1, slot 0, one of the slots ferro-aluminum frees, so its
    // stored Location becomes -1.
    f.SetArmorType(1);
    EXPECT_EQ(entries(f, 1)[1].Location, -1);
}

// GetOmniData/SetOmniData take indexes 0–6 and the "2" versions take 7–10. A bad index shows an
// information prompt: get returns 0 and set stores nothing. A bad configuration or TC
// configuration (6, -1, 9) throws instead.
TEST_F(OmniFighter, AccessorsRefuseUnknownDataIndexes)
{
    struct Bad {
        int16_t index;
        QString text;
    } cases[] = {
        {7, "Invalid data index to get 7 sent to GetOmniData."},
        {3, "Invalid data index to get 3 sent to GetOmniData2."},
        {-1, "Invalid data index to set -1 sent to SetOmniData."},
        {11, "Invalid data index to set 11 sent to SetOmniData2."},
    };
    EXPECT_EQ(f.GetOmniData(cases[0].index, 0), 0);
    EXPECT_EQ(f.GetOmniData2(cases[1].index, 0), 0.0);
    f.SetOmniData(cases[2].index, 0, 5);
    f.SetOmniData2(cases[3].index, 0, 5);
    ASSERT_EQ(prompts.fake.shown.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(prompts.fake.shown[i].title, "Invalid index");
        EXPECT_EQ(prompts.fake.shown[i].text, cases[i].text);
        EXPECT_EQ(prompts.fake.shown[i].icon, UserPrompt::Icon::Information);
    }
    EXPECT_THROW(f.GetOmniData(0, 6), std::out_of_range);
    EXPECT_THROW(f.SetOmniData2(7, -1, 1.0), std::out_of_range);
    EXPECT_THROW(f.ChangeOmniConfig(6), std::out_of_range);
    EXPECT_THROW(f.GetTCStatus(9), std::out_of_range);
    EXPECT_THROW(f.SetTCLocation(0, 6), std::out_of_range);
}

// A negative free tonnage fails the check only in a configuration marked used. The base is skipped
// even when it is marked.
TEST_F(OmniFighter, TonnageCheckCountsOnlyVisitedConfigurations)
{
    EXPECT_TRUE(f.OmniCheckTonnages());
    f.SetOmniData2(10, 3, -1); // never visited
    f.SetOmniData2(10, 0, -1); // the base
    f.SetOmniData(3, 0, kTrue);
    EXPECT_TRUE(f.OmniCheckTonnages());
    f.SetOmniData(3, 3, kTrue);
    EXPECT_FALSE(f.OmniCheckTonnages());
}

TEST_F(OmniFighter, AllocationCheckLooksAtEveryConfiguration)
{
    lockAndGoToPrimary();
    EXPECT_TRUE(f.OmniCheckAllocatedWeapons());
    f.ChangeOmniConfig(4);
    f.AddWeapon(kLargeLaser); // unallocated in Charlie
    f.ChangeOmniConfig(1);
    // WcUnallocatedWeapons looks only at the working list, here Primary's, while the omni check
    // also sees Charlie's.
    EXPECT_EQ(f.WcUnallocatedWeapons(), 0);
    EXPECT_FALSE(f.OmniCheckAllocatedWeapons());

    // A blank entry is no item, whatever its location says.
    Fighter g;
    // A bare fighter: only its type is set, with nothing from newDesign.
    g.FighterType = 2;
    g.SetWeaponsArraySize(0, 5);
    // WeaponIdx 0 makes a blank entry. CritSlot and Location are both -1, which would count as
    // unallocated on a real item.
    gCurFtrWeapon = {0, 0, 0, 0, -1, -1};
    g.UpdateWeapon(0, 5);
    EXPECT_TRUE(g.OmniCheckAllocatedWeapons());
}

TEST_F(OmniFighter, TargetingComputerPerConfiguration)
{
    f.SetTCStatus(1, 3);
    EXPECT_EQ(f.GetTCStatus(3), kTrue);
    EXPECT_EQ(f.GetOmniData(0, 3), kTrue);
    f.SetTCLocation(1, 3);
    EXPECT_EQ(f.GetOmniData(1, 3), 1);
    // Setting configuration 3's computer leaves the working one, still the base's, at location 2.
    EXPECT_EQ(f.TCLocation, 2); // the working place is the base's
    EXPECT_EQ(entries(f)[0].Location, 0);
}

} // namespace
