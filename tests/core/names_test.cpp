/*
 * Checks the lookups that turn small integer codes into display text: equipment, armor, fighter
 * and dropship location names, tech base, weapon and vehicle type names, and a damage-to-colour
 * banding. It also checks a naval weapon class lookup that reports names it does not know through
 * the prompt. Codes past a table give either an empty string or "Unknown Location (n)", depending
 * on the lookup.
 */
#include "core/names.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(NameTables, Locations)
{
    // The location name depends on both arguments: 5 with 3 is a mast mount for equipment but a
    // rotor for armor.
    EXPECT_EQ(zEquipLocName(5, 3), "Mast Mount");
    EXPECT_EQ(zArmorLocName(5, 3), "Rotor");
    EXPECT_EQ(zArmorLocName(8, 7), "Front-Right");
    EXPECT_EQ(zArmorLocName(11, 0), "Rear-Left");
    // With no match, the first argument is written into the text, so 8 with 7 gives "Unknown
    // Location (8)" here, although the armor table names that pair.
    EXPECT_EQ(zEquipLocName(8, 7), "Unknown Location (8)");
    EXPECT_EQ(zEquipLocName(0, 7), "Front");
    EXPECT_EQ(zEquipLocName(3, 5), "Stern");
    EXPECT_EQ(zEquipLocName(0, 3), "Nose");
    EXPECT_EQ(zEquipLocName(4, 3), "Chin Turret");
    // 99 with 1 still has a name, and -1 means unallocated, but -7 falls to the unknown text.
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
}

// Each band is checked at both of its edges; 100 and above, and every negative value, are red.
TEST(NameTables, DamageColoursChangeAtTheirBandEdges)
{
    // Colours are blue << 16 | green << 8 | red.
    constexpr int32_t white = 0xFFFFFF, black = 0, cyan = 0xFFFF00, blue = 0xFF0000, magenta = 0xFF00FF,
                      green = 0x00FF00, yellow = 0x00FFFF, red = 0x0000FF;
    const struct {
        int16_t damage;
        int32_t colour;
    } cases[] = {
        {0, white},    {1, black},   {10, black},  {11, cyan},     {25, cyan},    {26, blue},
        {40, blue},    {41, magenta}, {60, magenta}, {61, green},  {80, green},   {81, yellow},
        {99, yellow},  {100, red},   {32767, red}, {-1, red},      {-32768, red},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zDamageColor(c.damage), c.colour) << c.damage;
}

TEST(NameTables, NavalClassRefusesOtherCase)
{
    // PromptScope collects the messages that would be shown into p.fake.shown, so they can be
    // counted and read.
    korvath::test::PromptScope p;
    EXPECT_EQ(zNavalWeaponClass("lbx"), 3);
    EXPECT_EQ(zNavalWeaponClass("ammo"), 8);
    EXPECT_TRUE(p.fake.shown.empty());
    // The upper-case name is not matched: the lookup returns 0 and shows one message, with the
    // text and title checked below.
    EXPECT_EQ(zNavalWeaponClass("LRM"), 0);
    ASSERT_EQ(p.fake.shown.size(), 1u);
    EXPECT_EQ(p.fake.shown[0].text, "Invalid type: LRM");
    EXPECT_EQ(p.fake.shown[0].title, "The Korvath 3.0");
}

} // namespace
