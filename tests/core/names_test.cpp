#include "core/names.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(NameTables, Locations)
{
    EXPECT_EQ(zEquipLocName(5, 3), "Mast Mount");
    EXPECT_EQ(zArmorLocName(5, 3), "Rotor");
    EXPECT_EQ(zArmorLocName(8, 7), "Front-Right");
    EXPECT_EQ(zArmorLocName(11, 0), "Rear-Left");
    EXPECT_EQ(zEquipLocName(8, 7), "Unknown Location (8)");
    EXPECT_EQ(zEquipLocName(0, 7), "Front");
    EXPECT_EQ(zEquipLocName(3, 5), "Stern");
    EXPECT_EQ(zEquipLocName(0, 3), "Nose");
    EXPECT_EQ(zEquipLocName(4, 3), "Chin Turret");
    EXPECT_EQ(zEquipLocName(99, 1), "Body");
    EXPECT_EQ(zEquipLocName(-1, 1), "Unallocated");
    EXPECT_EQ(zEquipLocName(-7, 1), "Unknown Location (-7)");
    EXPECT_EQ(zFighterLocName(6), "");
    EXPECT_EQ(zFighterLocName(3), "Fuselage");
    EXPECT_EQ(zDropshipLocName(7), "Unknown Location (7)");
    EXPECT_EQ(zDropshipLocName(6), "Internal");
}

TEST(NameTables, CodesAndColours)
{
    EXPECT_EQ(zTechBaseName(2), "Clan");
    EXPECT_EQ(zTechBaseName(0), "Inner Sphere");
    EXPECT_EQ(zWeaponTypeName(4), "Ammuntion");
    EXPECT_EQ(zWeaponTypeName(6), "");
    EXPECT_EQ(zVehicleTypeName(3), "V.T.O.L.");
    EXPECT_EQ(zVehicleTypeName(8), "");
    EXPECT_EQ(zDamageColor(0), 0xFFFFFF);
    EXPECT_EQ(zDamageColor(10), 0);
    EXPECT_EQ(zDamageColor(11), 0xFFFF00); // cyan: blue and green
    EXPECT_EQ(zDamageColor(99), 0x00FFFF); // yellow: green and red
    EXPECT_EQ(zDamageColor(100), 0x0000FF);
    EXPECT_EQ(zDamageColor(-1), 0x0000FF);
}

TEST(NameTables, NavalClassRefusesOtherCase)
{
    korvath::test::PromptScope p;
    EXPECT_EQ(zNavalWeaponClass("lbx"), 3);
    EXPECT_EQ(zNavalWeaponClass("ammo"), 8);
    EXPECT_TRUE(p.fake.shown.empty());
    EXPECT_EQ(zNavalWeaponClass("LRM"), 0);
    ASSERT_EQ(p.fake.shown.size(), 1u);
    EXPECT_EQ(p.fake.shown[0].text, "Invalid type: LRM");
    EXPECT_EQ(p.fake.shown[0].title, "The Korvath 3.0");
}

} // namespace
