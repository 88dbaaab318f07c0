// Critical slots: the slot object, and placing items into the slots the way
// the allocation dialog does, with ammunition stacked by type and the fixed
// rows of the targeting computer and ferro-aluminum armor.
#include "fighter_fixture.h"

#include "fighter/fightercrit.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// The text of a crit row that holds nothing.
const QString kEmpty = QStringLiteral("----------");

// Each test starts from an aerospace design of 50 t and thrust 5, with prompts recorded rather
// than shown.
class CritSlots : public ::testing::Test {
protected:
    void SetUp() override { newDesign(f, 1, 50, 5); }

    // Drops the available entry whose text is given.
    int dropByText(FighterCritAllocation& a, int16_t loc, const QString& text)
    {
        const auto& av = a.available();
        for (size_t i = 0; i < av.size(); ++i)
            if (av[i].text == text)
                return a.drop(loc, static_cast<int>(i));
        ADD_FAILURE() << "not available: " << text.toStdString();
        return -1;
    }

    CatalogueScope catalogue;
    PromptScope prompts;
    Fighter f;
};

// SetCritStatus stores a copy of gCurFtrCritSlot and SetCritGlobal copies the stored slot back
// out. An unset slot reads as empty. Locations 6 and -1 are accepted without throwing and change
// nothing, while a slot index outside the range of locations 0 to 3 throws std::out_of_range.
TEST(FighterCrit, SlotsTravelByCopyAndStayInRange)
{
    FighterCrit crit;
    gCurFtrCritSlot = FtrCritSlot{{4, 5}, 3, {0, 1}};
    crit.SetCritStatus(3, 1);
    gCurFtrCritSlot.Seqs[0] = 99; // the object's slot does not share the array
    crit.SetCritGlobal(3, 1);
    EXPECT_EQ(gCurFtrCritSlot, (FtrCritSlot{{4, 5}, 3, {0, 1}}));

    crit.SetCritGlobal(0, 5);
    EXPECT_TRUE(gCurFtrCritSlot.isEmpty());
    EXPECT_EQ(gCurFtrCritSlot, FtrCritSlot{});

    gCurFtrCritSlot = FtrCritSlot{{7}, 1, {2}};
    crit.SetCritGlobal(6, 0); // the internal location has no slots: nothing copied
    crit.SetCritStatus(-1, 0);
    EXPECT_EQ(gCurFtrCritSlot.Seqs[0], 7);
    EXPECT_THROW(crit.SetCritGlobal(3, 2), std::out_of_range);
    EXPECT_THROW(crit.SetCritStatus(1, 6), std::out_of_range);
    EXPECT_THROW(crit.SetCritGlobal(0, -1), std::out_of_range);
}

// Compacting removes each -1 from Seqs together with the entry at the same index in the paired
// list, and keeps the middle value. When every entry is -1, one -1 paired with 0 is left.
TEST(FighterCrit, CompactingKeepsPairsAndTheWeaponNumber)
{
    FtrCritSlot s{{3, -1, 5, -1}, 4, {10, 11, 12, 13}};
    zCompactCritSlot(s);
    EXPECT_EQ(s, (FtrCritSlot{{3, 5}, 4, {10, 12}}));
    s.Seqs = {-1, -1};
    zCompactCritSlot(s);
    EXPECT_EQ(s, (FtrCritSlot{{-1}, 4, {0}}));
}

// The rows of locations 0 to 3 hold 6, 6, 6 and 2 slots. A drop fails with -1 and an information
// prompt once the rear is full, and the item that failed stays available.
TEST_F(CritSlots, PlainFighterShowsTwentyEmptyRowsAndTheRearTakesTwo)
{
    for (int i = 0; i < 3; ++i)
        f.AddWeapon(kMediumLaser);
    FighterCritAllocation a(f);
    const int sizes[] = {6, 6, 6, 2};
    for (int16_t loc = 0; loc < 4; ++loc)
        EXPECT_EQ(a.rows(loc), QStringList(sizes[loc], kEmpty));
    EXPECT_EQ(a.available().size(), 3u);

    EXPECT_EQ(a.drop(3, 0), 0);
    EXPECT_EQ(a.drop(3, 0), 1);
    EXPECT_EQ(a.drop(3, 0), -1);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Cannot add");
    EXPECT_EQ(prompts.fake.shown[0].text, "There are no empty slots to add this item to.");
    EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Information);
    EXPECT_EQ(a.available().size(), 1u);
    EXPECT_EQ(a.rows(3), (QStringList{"Medium Laser (#1)", "Medium Laser (#2)"}));
}

// Ferro-aluminum armor takes rows 0 and 1 of location 1 and row 1 of location 2, and the targeting
// computer takes row 0 of the rear, so drops fill only the rows that are left.
TEST_F(CritSlots, FixedRowsForFerroArmorAndTheTargetingComputer)
{
    f.SetArmorType(1);
    f.SetTCLocation(3);
    f.SetTCStatus(1);
    for (int i = 0; i < 6; ++i)
        f.AddWeapon(kMediumLaser);
    FighterCritAllocation a(f);
    const QString ferro = "Ferro-Aluminum Armor";
    EXPECT_EQ(a.rows(1), (QStringList{ferro, ferro, kEmpty, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(a.rows(2)[1], ferro);
    EXPECT_EQ(a.rows(3), (QStringList{"Targeting Computer", kEmpty}));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.drop(1, 0), 2 + i);
    EXPECT_EQ(a.drop(1, 0), -1); // a fifth item does not fit the wing
    EXPECT_EQ(a.drop(3, 0), 1);  // one rear slot is left beside the computer
    EXPECT_EQ(a.drop(3, 0), -1);

    // The failed drops above already raised prompts, so the list is cleared before the removals
    // are counted.
    prompts.fake.shown.clear();
    a.takeOut(1, 0);
    a.takeOut(3, 0);
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    for (const auto& m : prompts.fake.shown) {
        EXPECT_EQ(m.title, "Cannot remove");
        EXPECT_EQ(m.text, "Targeting Computers and Ferro-Aluminum Armor cannot be removed or moved around.");
        EXPECT_EQ(m.icon, UserPrompt::Icon::Critical);
    }
    // Taking out an empty row gives a beep and no prompt.
    a.takeOut(0, 4); // an empty row only beeps
    EXPECT_EQ(prompts.fake.beeps, 1);
}

// When the computer and ferro armor both claim row 0 of location 2, the armor is shown.
TEST_F(CritSlots, FerroArmorWinsRowZeroOfAWingHoldingTheComputer)
{
    f.SetArmorType(1);
    f.SetTCLocation(2);
    f.SetTCStatus(1);
    FighterCritAllocation a(f);
    EXPECT_EQ(a.rows(2)[0], "Ferro-Aluminum Armor");
}

// Ammunition of one type dropped on a location joins the row that already holds that type and
// shows a ton count. A different type, or the same type on another location, starts a new row.
TEST_F(CritSlots, AmmunitionStacksByTypeWithinALocation)
{
    for (int i = 0; i < 4; ++i)
        f.AddWeapon(kACAmmo);
    f.AddWeapon(kLRMAmmo);
    FighterCritAllocation a(f);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(dropByText(a, 0, QString("Autocannon/5 Ammo (#%1)").arg(i)), 0);
    EXPECT_EQ(a.rows(0)[0], "Autocannon/5 Ammo (3 tons)");
    EXPECT_EQ(dropByText(a, 0, "LRM 10 Ammo (#1)"), 1);
    EXPECT_EQ(dropByText(a, 1, "Autocannon/5 Ammo (#4)"), 0); // a new row on another location

    // Each takeOut removes one ton from the stack, and a stack left with a single ton goes back to
    // showing its item number.
    a.takeOut(0, 0);
    EXPECT_EQ(a.rows(0)[0], "Autocannon/5 Ammo (2 tons)");
    a.takeOut(0, 0);
    EXPECT_EQ(a.rows(0)[0], "Autocannon/5 Ammo (#3)");
    a.takeOut(0, 0);
    EXPECT_EQ(a.rows(0)[0], kEmpty);
    ASSERT_EQ(a.available().size(), 3u);
    // Taken out first-in first, and listed sorted with their item indexes.
    EXPECT_EQ(a.available()[0], (FighterCritAllocation::AvailEntry{"Autocannon/5 Ammo (#1)", 0}));
    EXPECT_EQ(a.available()[1], (FighterCritAllocation::AvailEntry{"Autocannon/5 Ammo (#2)", 1}));
    EXPECT_EQ(a.available()[2], (FighterCritAllocation::AvailEntry{"Autocannon/5 Ammo (#3)", 2}));
}

// A row emptied of ammunition is treated as free, so the next ammunition of that type goes to the
// first free row instead of its old row.
TEST_F(CritSlots, AnEmptiedSlotDoesNotAttractItsOldAmmunition)
{
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kACAmmo);
    f.AddWeapon(kACAmmo);
    FighterCritAllocation a(f);
    dropByText(a, 0, "Medium Laser (#1)");
    dropByText(a, 0, "Medium Laser (#2)");
    EXPECT_EQ(dropByText(a, 0, "Autocannon/5 Ammo (#1)"), 2);
    a.takeOut(0, 0);
    a.takeOut(0, 2); // row 2 is empty now but still remembers the ammunition
    EXPECT_EQ(dropByText(a, 0, "Autocannon/5 Ammo (#2)"), 0);
    EXPECT_EQ(a.rows(0)[0], "Autocannon/5 Ammo (#2)");
    EXPECT_EQ(a.rows(0)[2], kEmpty);
    // done writes the places back: the second ammunition (item 3) sits at location 0, row 0, and
    // the first (item 2) is left unallocated with location -1.
    a.done();
    const auto e = entries(f);
    EXPECT_EQ(e[3].Location, 0);
    EXPECT_EQ(e[3].CritSlot, 0);
    EXPECT_EQ(e[2].Location, -1);
}

// Changes made through an allocation that is destroyed without done never reach the fighter's
// list; done writes every item's place, and an item left out gets location and slot -1.
TEST_F(CritSlots, DoneWritesEveryPlaceBackAndCancelWritesNothing)
{
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kLargeLaser);
    f.AddWeapon(kCargoSpace);
    f.UpdateWeaponLocation(0, 0, 3);
    f.UpdateWeaponLocation(1, 2, 5);
    const auto before = entries(f);

    {
        FighterCritAllocation cancelled(f);
        cancelled.takeOut(0, 3);
        cancelled.drop(1, 0);
    } // closed without Done
    EXPECT_EQ(entries(f), before);

    FighterCritAllocation a(f);
    EXPECT_EQ(a.rows(0)[3], "Medium Laser (#1)");
    EXPECT_EQ(a.rows(2)[5], "Large Laser (#1)");
    EXPECT_TRUE(a.available().empty()); // cargo rides inside and is not listed
    a.takeOut(0, 3);
    EXPECT_EQ(a.drop(2, 0), 0); // into the first free row of the right wing
    a.takeOut(2, 5);            // and the large laser stays out
    a.done();
    const auto e = entries(f);
    EXPECT_EQ(e[0].Location, 2);
    EXPECT_EQ(e[0].CritSlot, 0);
    EXPECT_EQ(e[1].Location, -1);
    EXPECT_EQ(e[1].CritSlot, -1);
    EXPECT_EQ(e[2], before[2]);
    EXPECT_EQ(f.WcUnallocatedWeapons(), 1);
}

// A place outside the slots of its location, or a location that does not exist, is listed as
// available, and the available list is sorted by text.
TEST_F(CritSlots, DamagedPlacesAreListedAsUnallocated)
{
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kLargeLaser);
    f.AddWeapon(kAutocannon);
    f.UpdateWeaponLocation(0, 0, 7); // beyond the nose
    f.UpdateWeaponLocation(1, 4, 0); // no such location
    f.UpdateWeaponLocation(2, 3, 1);
    FighterCritAllocation a(f);
    ASSERT_EQ(a.available().size(), 2u);
    EXPECT_EQ(a.available()[0].text, "Large Laser (#1)");
    EXPECT_EQ(a.available()[1].text, "Medium Laser (#1)");
    EXPECT_EQ(a.rows(3)[1], "Autocannon/5 (#1)");
}

// Base items are placed in the Base configuration and locked, then configuration 1 adds two more
// tons of the same ammunition, which join the base stack as 4 tons.
TEST_F(CritSlots, OmniBaseItemsStayInTheirSlots)
{
    Fighter o;
    newDesign(o, 2, 50, 5);
    o.AddWeapon(kMediumLaser);
    o.AddWeapon(kACAmmo);
    o.AddWeapon(kACAmmo);
    o.UpdateWeaponLocation(0, 0, 0);
    o.UpdateWeaponLocation(1, 0, 1);
    o.UpdateWeaponLocation(2, 0, 1);
    o.OmniBaseLocked = kTrue;
    o.ChangeOmniConfig(1);
    o.AddWeapon(kACAmmo);
    o.AddWeapon(kACAmmo);

    FighterCritAllocation a(o);
    EXPECT_EQ(a.rows(0)[1], "Autocannon/5 Ammo (2 tons)");
    dropByText(a, 0, "Autocannon/5 Ammo (#3)");
    dropByText(a, 0, "Autocannon/5 Ammo (#4)");
    EXPECT_EQ(a.rows(0)[1], "Autocannon/5 Ammo (4 tons)");

    a.takeOut(0, 0);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Cannot remove");
    EXPECT_EQ(prompts.fake.shown[0].text, "You may not remove this item since it is part of the base configuration.");
    EXPECT_EQ(a.rows(0)[0], "Medium Laser (#1)");

    // Only the tons added in Primary come out of the stack.
    a.takeOut(0, 1);
    EXPECT_EQ(a.rows(0)[1], "Autocannon/5 Ammo (3 tons)");
    a.takeOut(0, 1);
    EXPECT_EQ(a.rows(0)[1], "Autocannon/5 Ammo (2 tons)");
    EXPECT_EQ(a.available().size(), 2u);
    a.takeOut(0, 1);
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[1].text,
              "All items in this crit slot are part of the base configuration and therefore cannot be removed.");
    EXPECT_EQ(a.rows(0)[1], "Autocannon/5 Ammo (2 tons)");

    // After done, the removed tons (items 3 and 4) are unallocated and the base ton at item 2
    // keeps location 0, row 1. The unqualified list reads the same as configuration 1, since that
    // is the current configuration.
    a.done();
    const auto primary = entries(o, 1);
    EXPECT_EQ(primary[3].Location, -1);
    EXPECT_EQ(primary[4].Location, -1);
    EXPECT_EQ(primary[2].Location, 0);
    EXPECT_EQ(primary[2].CritSlot, 1);
    EXPECT_EQ(entries(o), primary);

    // In the Base configuration itself every item comes out.
    Fighter b;
    newDesign(b, 2, 50, 5);
    b.AddWeapon(kMediumLaser);
    b.UpdateWeaponLocation(0, 0, 0);
    FighterCritAllocation base(b);
    base.takeOut(0, 0);
    EXPECT_EQ(base.rows(0)[0], kEmpty);
}

} // namespace
