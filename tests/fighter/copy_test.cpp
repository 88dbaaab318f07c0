// The deep copy of a fighter: equal to its source, then independent of it.
#include "fighter_fixture.h"

#include "fighter/fightercopy.h"

#include "core/binio.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

QByteArray recordOf(Fighter& f)
{
    BinWriter w;
    f.SaveData(w);
    return w.data();
}

class FighterCopy : public ::testing::Test {
protected:
    CatalogueScope catalogue;
};

TEST_F(FighterCopy, FighterWithoutItemsCopiesTheEmptyList)
{
    Fighter src;
    newDesign(src, 1, 40, 6);
    Fighter dst;
    zRemapFighterObjects(dst, src);
    EXPECT_EQ(dst.WeaponCount(), 0);
    gCurFtrWeapon = {3, 3, 3, 3, 3, 3};
    dst.SetFighterWeaponIdxGlobal(0);
    EXPECT_EQ(gCurFtrWeapon, FtrWeaponEntry{});
}

TEST_F(FighterCopy, AerospaceItemsKeepOrderPlacesAndCopyNumbers)
{
    Fighter src;
    newDesign(src, 1, 40, 6);
    src.Name = "Tavik";
    for (int i = 0; i < 5; ++i)
        src.AddWeapon(i < 3 ? kMediumLaser : kACAmmo);
    const std::pair<int16_t, int16_t> places[] = {{0, 0}, {1, 2}, {2, 5}, {1, 3}, {1, 3}};
    for (int16_t i = 0; i < 5; ++i)
        src.UpdateWeaponLocation(i, places[i].first, places[i].second);
    src.FreeTonnage = 999; // stale values are copied as they stand

    Fighter dst;
    zRemapFighterObjects(dst, src);
    EXPECT_EQ(entries(dst), entries(src));
    EXPECT_EQ(dst.FreeTonnage, 999);
    EXPECT_EQ(recordOf(dst), recordOf(src));
    for (int16_t c = 0; c < kOmniConfigs; ++c)
        EXPECT_EQ(dst.WeaponCount(c), 0); // not an omni fighter: configurations untouched

    // The copy is independent of its source.
    dst.UpdateWeaponLocation(0, 3, 1);
    dst.Name = "Other";
    EXPECT_EQ(entries(src)[0].Location, 0);
    EXPECT_EQ(src.Name, "Tavik");
    src.AddWeapon(kLargeLaser);
    EXPECT_EQ(dst.WeaponCount(), 5);
}

TEST_F(FighterCopy, OmniCopyCarriesEveryConfigurationButNotTheWindowOrCurrentConfig)
{
    Fighter src;
    newDesign(src, 2, 60, 6);
    src.Name = "Ystra";
    FakeEditorLink link;
    src.frm = &link;
    src.AddWeapon(kMediumLaser);
    src.UpdateWeaponLocation(0, 0, 1);
    src.SetTCStatus(1);
    src.CalcTotalTonnage();
    src.OmniBaseLocked = kTrue;
    src.ChangeOmniConfig(1);
    src.AddWeapon(kLargeLaser);
    src.SetFuelTonnage(6);
    src.ChangeOmniConfig(2);
    src.AddWeapon(kAutocannon);
    src.AddWeapon(kACAmmo);
    src.SetHeatSinks(18);

    Fighter dst;
    FakeEditorLink own;
    dst.frm = &own;
    zRemapFighterObjects(dst, src);
    EXPECT_EQ(dst.frm, &own);
    EXPECT_EQ(dst.OmniCurrentConfig, 0);
    EXPECT_EQ(dst.OmniBaseLocked, kTrue);
    EXPECT_EQ(entries(dst), entries(src));
    for (int16_t c = 0; c < kOmniConfigs; ++c) {
        EXPECT_EQ(entries(dst, c), entries(src, c)) << c;
        for (int16_t i = 0; i <= 6; ++i)
            EXPECT_EQ(dst.GetOmniData(i, c), src.GetOmniData(i, c)) << i << "/" << c;
        for (int16_t i = 7; i <= 10; ++i)
            EXPECT_EQ(dst.GetOmniData2(i, c), src.GetOmniData2(i, c)) << i << "/" << c;
    }
    EXPECT_EQ(recordOf(dst), recordOf(src));

    // Switching the copy leaves the source where it was.
    dst.ChangeOmniConfig(1);
    dst.ClearWeapons();
    dst.SetFuelTonnage(2);
    EXPECT_EQ(src.WeaponCount(1), 2);
    EXPECT_EQ(src.GetOmniData(4, 1), 6);
    EXPECT_EQ(src.OmniCurrentConfig, 2);
}

TEST_F(FighterCopy, ConventionalCopyLeavesConfigurationsAtZero)
{
    Fighter src;
    newDesign(src, 0, 30, 6);
    src.AddWeapon(kMediumLaser);
    src.SetOmniData(4, 2, 9); // not copied for a fighter that is not omni
    src.SetWeaponsArraySize(0, 1);
    gCurFtrWeapon = {kLargeLaser, 1, 0, -1, 0, 0};
    src.UpdateWeapon(0, 1);
    Fighter dst;
    zRemapFighterObjects(dst, src);
    EXPECT_EQ(dst.WeaponCount(), 1);
    EXPECT_EQ(dst.WeaponCount(1), 0);
    EXPECT_EQ(dst.GetOmniData(4, 2), 0);
}

// A record read from a file keeps its lists as stored; one with a blank
// entry ahead of its items (written by hand or damaged) still copies, and the
// copy holds its items packed from index 0, in every list.
TEST_F(FighterCopy, ListsWithBlankEntriesAheadCopyPacked)
{
    for (int16_t type : {ftrtype::Aerospace, ftrtype::Omni}) {
        SCOPED_TRACE(type);
        Fighter src;
        newDesign(src, type, 50, 5);
        const FtrWeaponEntry laser{kMediumLaser, 1, 0, -1, 2, 0};
        const FtrWeaponEntry ammo{kACAmmo, 1, 0, -1, 0, 3};
        const OmniConfig lists[] = {std::nullopt, int16_t(0), int16_t(4)};
        for (OmniConfig c : lists) {
            if (c && type != ftrtype::Omni)
                continue;
            src.SetWeaponsArraySize(3, c); // blank, laser, blank, ammo
            gCurFtrWeapon = laser;
            src.UpdateWeapon(1, c);
            gCurFtrWeapon = ammo;
            src.UpdateWeapon(3, c);
        }
        Fighter dst;
        ASSERT_NO_THROW(zRemapFighterObjects(dst, src));
        for (OmniConfig c : lists) {
            if (c && type != ftrtype::Omni)
                continue;
            ASSERT_EQ(dst.WeaponCount(c), 2);
            EXPECT_EQ(dst.SetFighterWeaponGlobal(0, c), 0);
            EXPECT_EQ(gCurFtrWeapon, laser);
            EXPECT_EQ(dst.SetFighterWeaponGlobal(1, c), 1);
            EXPECT_EQ(gCurFtrWeapon, ammo);
        }
    }
}

} // namespace
