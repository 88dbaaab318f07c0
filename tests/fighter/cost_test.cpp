// The fighter cost report and damage chart, computed as data.
#include "fighter_fixture.h"

#include "fighter/fightercost.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Each test runs with the fixture catalogue installed in gWeapons, so the item numbers such as
// kMediumLaser pick the fixture's weapons.
class FighterCost : public ::testing::Test {
protected:
    CatalogueScope catalogue;
};

// Aerospace or omni, 50 t, thrust 5, fusion, 10 single heat sinks, 5 t of
// normal armor, no items.
void plainAero(Fighter& f, int16_t type)
{
    // A non-zero type gets a fusion engine and 10 heat sinks from newDesign.
    newDesign(f, type, 50, 5);
    f.SetArmorTonnage(5);
}

// The parts subtotal is the sum of the seven rows (500000 + 200000 + 250000 + 0 + 100000 + 100000
// + 50000 = 1200000), and the total is that subtotal times 1.25 (1500000) with no weapons or
// ammunition added.
TEST_F(FighterCost, AerospacePartsRowsMultiplierAndTotal)
{
    Fighter f;
    plainAero(f, 1);
    const FighterCostReport r = zFighterCostReport(f);
    const std::vector<CostRow> expected = {
        {"150 power rated fusion power plant", 500000},
        {"Cockpit", 200000},
        {"Structural Integrity", 250000},
        {"10 heat sinks", 0},
        {"5 tons armor (normal)", 100000},
        {"Sensors", 100000},
        {"Life Support", 50000},
    };
    EXPECT_EQ(r.parts, expected);
    EXPECT_EQ(r.partsSubtotal, "1200000");
    EXPECT_EQ(r.multiplier, "x 1.25");
    EXPECT_EQ(r.weapSubtotal, "0");
    EXPECT_EQ(r.ammoSubtotal, "0");
    EXPECT_EQ(r.totalCost, "1500000");
    EXPECT_TRUE(r.weapons.empty());
    EXPECT_TRUE(r.ammo.empty());
    EXPECT_EQ(r.costCaption, "Fighter Cost:");
    EXPECT_EQ(r.damagePerTonCaption, "Damage per ton of fighter:");
    EXPECT_FALSE(r.combatValueVisible);
    // priceText gives the row's price as plain decimal digits, with no grouping separators.
    EXPECT_EQ(r.parts[2].priceText(), "250000");
}

// The report writes the user's decimal separator and still reads its own
// multiplier back for the total.
TEST_F(FighterCost, GermanLocaleWritesCommasAndKeepsTheTotal)
{
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    Fighter f;
    plainAero(f, 1);
    // Half a ton more, so that the armor row needs a decimal separator.
    f.SetArmorTonnage(5.5);
    const FighterCostReport r = zFighterCostReport(f);
    EXPECT_EQ(r.multiplier, "x 1,25");
    // The total must equal the numeric subtotal times 1.25 even though the multiplier text reads
    // "1,25", so the report cannot take its factor by parsing that text in the C locale.
    EXPECT_EQ(r.totalCost, QString::number(qRound64(r.partsSubtotal.toLongLong() * 1.25)));
    EXPECT_EQ(r.parts[4].text, "5,5 tons armor (normal)");
}

TEST_F(FighterCost, OmniConversionIsAQuarterOfEverythingElse)
{
    Fighter f;
    plainAero(f, 2);
    FighterCostReport r = zFighterCostReport(f);
    // An omni design adds an eighth row after the seven aerospace rows.
    ASSERT_EQ(r.parts.size(), 8u);
    // 300000 is a quarter of the 1200000 of the other seven rows; the subtotal becomes 1500000 and
    // the total 1500000 x 1.25 = 1875000.
    EXPECT_EQ(r.parts[7], (CostRow{"OmniFighter Conversion", 300000}));
    EXPECT_EQ(r.partsSubtotal, "1500000");
    EXPECT_EQ(r.totalCost, "1875000");

    // Weapons and ammunition count toward the conversion.
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kACAmmo);
    r = zFighterCostReport(f);
    EXPECT_EQ(r.parts[7].price, 311125); // (1200000 + 40000 + 4500) / 4
    EXPECT_EQ(r.totalCost, "1944531");   // 1555625 x 1.25, rounded
}

// One engine price case: design tonnage and thrust, the value passed to SetEngineType, and the
// expected price of the first parts row.
struct EngineCase {
    int16_t tonnage;
    int16_t thrust;
    int16_t engine;
    int32_t price;
};

TEST_F(FighterCost, EnginePricesAreRoundedAndFormedBeyondSixteenBits)
{
    // The expected prices fit rating x tonnage x 200 / 3, rounded to the nearest unit, with engine
    // type 2 at four times that: 140 x 35 = 4900, and 4900 x 200 / 3 = 326666.67, giving 326667.
    const EngineCase cases[] = {
        {35, 6, 1, 326667},    // rating 140: 326666 and two thirds
        {25, 7, 1, 208333},    // rating 125: a third
        {100, 6, 1, 2666667},  // rating 400: 40000 rating-tons
        {100, 6, 2, 10666667},
        {95, 6, 2, 9626667},   // rating 380
    };
    for (const EngineCase& c : cases) {
        Fighter f;
        newDesign(f, 1, c.tonnage, c.thrust);
        f.SetEngineType(c.engine);
        const FighterCostReport r = zFighterCostReport(f);
        EXPECT_EQ(r.parts[0].price, c.price) << c.tonnage << " t, rating " << f.EngineRating;
    }
}

// Aerospace armor costs 20000 a ton for normal and 10000 for ferro, conventional armor the
// reverse, and the row labels are spelled differently for the two kinds.
TEST_F(FighterCost, ArmorPricesAreReversedBetweenAerospaceAndConventional)
{
    struct ArmorCase {
        int16_t type;
        int16_t armorType;
        double tons;
        QString text;
        int32_t price;
    } cases[] = {
        {1, 0, 4, "4 tons armor (normal)", 80000},
        {1, 1, 4, "4 tons armor (ferro)", 40000},
        {0, 0, 4, "4 tons armor (Normal)", 40000},
        {0, 1, 4, "4 tons armor (Ferro-Aluminum)", 80000},
        {0, 0, 2.5, "2.5 tons armor (Normal)", 20000}, // priced as 2 tons
        {0, 0, 3.5, "3.5 tons armor (Normal)", 40000}, // priced as 4 tons
        {1, 0, 2.5, "2.5 tons armor (normal)", 50000},
    };
    for (const ArmorCase& c : cases) {
        Fighter f;
        newDesign(f, c.type, 30, 6);
        f.SetArmorType(c.armorType);
        f.SetArmorTonnage(c.tons);
        const FighterCostReport r = zFighterCostReport(f);
        // The armor row sits at a different index for each kind of fighter, so it is found by its
        // text.
        const auto it = std::find_if(r.parts.begin(), r.parts.end(),
                                     [](const CostRow& row) { return row.text.contains("tons armor"); });
        ASSERT_NE(it, r.parts.end());
        EXPECT_EQ(*it, (CostRow{c.text, c.price}));
    }
}

// A conventional fighter has no cockpit, sensor or life-support rows, and no heat sink row when it
// has no sinks; 42000 + 120000 + 24000 + 20000 = 206000, times 1.15 gives 236900.
TEST_F(FighterCost, ConventionalPartsUseTheWindowTexts)
{
    Fighter f;
    newDesign(f, 0, 30, 6); // I.C.E., engine of 14 t, no energy weapons
    f.SetArmorTonnage(2.5);
    ASSERT_EQ(f.EngineTonnage, 14);
    ASSERT_EQ(f.HeatSinks, 0);
    const FighterCostReport r = zFighterCostReport(f);
    const std::vector<CostRow> expected = {
        {"180 power rated I.C.E. power plant", 42000},
        {"Avionics", 120000},
        {"Structural Integrity", 24000},
        {"2.5 tons armor (Normal)", 20000},
    };
    EXPECT_EQ(r.parts, expected);
    EXPECT_EQ(r.partsSubtotal, "206000");
    EXPECT_EQ(r.multiplier, "x 1.15000000596046"); // the widened single-precision quotient
    EXPECT_EQ(r.totalCost, "236900");

    // The editor passes what its boxes show.
    const FighterCostReport shown = zFighterCostReport(f, {"I.C.E.", "", "2.5"});
    EXPECT_EQ(shown.parts[3].text, "2.5 tons armor ()");
}

TEST_F(FighterCost, ConventionalEnginePriceUsesTheRoundedEngineWeight)
{
    Fighter f;
    newDesign(f, 0, 30, 5); // rating 150: 5.5 t standard
    f.SetEngineType(1);     // fusion 8.25 t, priced as 8
    EXPECT_EQ(f.EngineTonnage, 8.25);
    EXPECT_EQ(zFighterCostReport(f).parts[0], (CostRow{"150 power rated Fusion power plant", 80000}));
}

// The expected values fit a sink count equal to the items' total heat (4 x 3 = 12, or 8 + 8 + 3 =
// 19) at 2000 each, with the first 10 free on a fusion engine (2 x 2000 = 4000) and none free on
// I.C.E. (19 x 2000 = 38000).
TEST_F(FighterCost, ConventionalHeatSinkRow)
{
    struct HSCase {
        int16_t engine;
        std::vector<int16_t> items;
        QString text;
        int32_t price;
    } cases[] = {
        {1, {}, "10 heat sinks", 0},
        {1, {kMediumLaser, kMediumLaser, kMediumLaser, kMediumLaser}, "12 heat sinks", 4000},
        {0, {kLargeLaser, kLargeLaser, kMediumLaser}, "19 heat sinks", 38000}, // beyond 16 bits
    };
    for (const HSCase& c : cases) {
        Fighter f;
        newDesign(f, 0, 50, 5);
        f.SetEngineType(c.engine);
        for (int16_t w : c.items)
            f.AddWeapon(w);
        const FighterCostReport r = zFighterCostReport(f);
        // The rows are engine, avionics, structure, heat sinks and armor, so the heat sink row is
        // at index 3.
        ASSERT_EQ(r.parts.size(), 5u);
        EXPECT_EQ(r.parts[3], (CostRow{c.text, c.price}));
    }
}

// The expected factors fit 1 + tons / 200: 1.25, 1.5 and 1.375 are exact in single precision,
// while 1.025 is not and shows its widened digits.
TEST_F(FighterCost, MultiplierCarriesTheSinglePrecisionDigits)
{
    struct M {
        int16_t tons;
        QString text;
    } cases[] = {{5, "x 1.02500000037253"}, {50, "x 1.25"}, {100, "x 1.5"}, {75, "x 1.375"}};
    for (const M& c : cases) {
        Fighter f;
        newDesign(f, 1, c.tons, 5);
        EXPECT_EQ(zFighterCostReport(f).multiplier, c.text);
    }
}

// Rows for the same item are merged under the position of its first appearance, ammunition goes to
// a separate list, and the weapons subtotal is 80000 + 100000 + 2000 + 0 = 182000; the total is
// (1200000 + 182000 + 4500) x 1.25 = 1733125.
TEST_F(FighterCost, ItemsAreGroupedInOrderOfFirstAppearance)
{
    Fighter f;
    plainAero(f, 1);
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kLargeLaser);
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kACAmmo);
    f.AddWeapon(kHeatSink);
    f.AddWeapon(kCargoSpace);
    const FighterCostReport r = zFighterCostReport(f);
    const std::vector<CostRow> weapons = {
        {"(2) Medium Laser", 80000},
        {"(1) Large Laser", 100000},
        {"(1) Heat Sink", 2000},
        {"(1) Cargo Space", 0}, // a cost of -1 is no cost
    };
    EXPECT_EQ(r.weapons, weapons);
    EXPECT_EQ(r.ammo, (std::vector<CostRow>{{"(1) Autocannon/5 Ammo", 4500}}));
    EXPECT_EQ(r.weapSubtotal, "182000");
    EXPECT_EQ(r.ammoSubtotal, "4500");
    EXPECT_EQ(r.totalCost, "1733125");
}

TEST_F(FighterCost, DamageChartOfOneWeapon)
{
    Fighter f;
    plainAero(f, 1);
    f.AddWeapon(kMediumLaser);
    const FighterCostReport r = zFighterCostReport(f);
    // One bar carries the laser's 5 points and a second bar follows it with a zero value.
    ASSERT_EQ(r.bars.size(), 2u);
    EXPECT_EQ(r.bars[0], (DamageBar{5, 0, 8, 720, 2070, 1080, 90, 0}));
    EXPECT_EQ(r.bars[1], (DamageBar{0, 9, 9, 1800, 2160, 120, 0, 0xFFFFFF}));
    // 5 points over the 50-ton fighter gives 0.1, and over the laser's single ton gives 5.
    EXPECT_EQ(r.damagePerTonUnit, "0.1 points / ton");
    EXPECT_EQ(r.damagePerTonWeapons, "5 points / ton");
}

TEST_F(FighterCost, DamageRunsAreCappedAtAHundred)
{
    // A local catalogue replaces the fixture's for this test, so items 0, 1 and 2 are the two guns
    // and their ammunition.
    CatalogueScope own({fixtureWeapon("Big Gun", 1, 10, 0, 100, 2, 2, 2, 1, 0),
                        fixtureWeapon("Small Gun", 1, 2, 0, 20, 1, 1, 1, 1, 0),
                        fixtureWeapon("Ammo", 4, 1, -1, -1, -1, -1, -1, 1, 0)});
    Fighter f;
    plainAero(f, 1);
    f.AddWeapon(0);
    f.AddWeapon(1);
    f.AddWeapon(2);
    const FighterCostReport r = zFighterCostReport(f);
    ASSERT_EQ(r.bars.size(), 2u);
    // At range 1 the guns add up to 100 + 20 = 120, but the bar value stops at 100.
    EXPECT_EQ(r.bars[0], (DamageBar{100, 0, 1, 720, 360, 240, 1800, 0xFF}));
    EXPECT_EQ(r.bars[1].value, 0);
    EXPECT_EQ(r.damagePerTonUnit, "2.4 points / ton"); // 120 at range 1
    // 120 points over the 12 tons of the two guns gives 10; the ammunition's ton is left out.
    EXPECT_EQ(r.damagePerTonWeapons, "10 points / ton");
}

TEST_F(FighterCost, ArtilleryReachesAllFortyThreeRanges)
{
    Fighter f;
    plainAero(f, 1);
    // The Arrow IV's "Map" range unit and its total damage of 20 make one bar that spans ranges 0
    // to 42.
    f.AddWeapon(kArrowIV);
    const FighterCostReport r = zFighterCostReport(f);
    ASSERT_EQ(r.bars.size(), 1u);
    EXPECT_EQ(r.bars[0], (DamageBar{20, 0, 42, 720, 1800, 5160, 360, 0xFFFF00}));
}

TEST_F(FighterCost, NoItemsGiveOneEmptyBar)
{
    Fighter f;
    plainAero(f, 1);
    // With no items the chart still holds a single bar, with value 0.
    const FighterCostReport r = zFighterCostReport(f);
    ASSERT_EQ(r.bars.size(), 1u);
    EXPECT_EQ(r.bars[0], (DamageBar{0, 0, 0, 720, 2160, 120, 0, 0xFFFFFF}));
    EXPECT_EQ(r.damagePerTonUnit, "0 points / ton");
    EXPECT_EQ(r.damagePerTonWeapons, "0 points / ton");
}

} // namespace
