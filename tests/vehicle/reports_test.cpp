// The vehicle reports as data: cost rows, multiplier and total, equipment
// cost, combat value, damage chart and the statistics text.
#include "vehicle_fixture.h"

#include "core/names.h"
#include "core/numeric.h"
#include "test_support.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicleerror.h"
#include "vehicle/vehiclereports.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvath;
using namespace korvath::test;

namespace {

// A vehicle with only what the reports read set, by direct writes.
Vehicle bare(int16_t type, int16_t tons)
{
    Vehicle v;
    v.OverrideInteractiveMode();
    v.VhlType = type;
    v.Tonnage = tons;
    v.EngineType = 1;
    v.HeatSinks = 10;
    v.MaxItems = 25;
    return v;
}

// Returns the cost of the first row whose text matches exactly, or nullopt when no row matches, so
// a missing row fails an `EXPECT_EQ` against a cost instead of reading out of range.
std::optional<int32_t> rowCost(const std::vector<CostRow>& rows, const QString& text)
{
    for (const CostRow& r : rows)
        if (r.text == text)
            return r.cost;
    return std::nullopt;
}

// Collects the row captions in report order so that whole sequences of rows can be compared, and
// so they can be printed when a case fails.
QStringList rowTexts(const std::vector<CostRow>& rows)
{
    QStringList out;
    for (const CostRow& r : rows)
        out << r.text;
    return out;
}

} // namespace

// ---- Structural cost ---------------------------------------------------

TEST(VehiclePartsCostTest, EngineRowTextAndCost)
{
    Vehicle v = bare(0, 50);
    v.EngineRating = 200;
    const VehiclePartsCost c = vehiclePartsCost(v, QStringLiteral("Fusion"), QStringLiteral("Normal"));
    // The engine row is expected first; the later tests on row order rely on the same position.
    ASSERT_FALSE(c.rows.empty());
    EXPECT_EQ(c.rows[0].text, QStringLiteral("200 power rated Fusion power plant"));
    EXPECT_EQ(c.rows[0].cost, 666667); // 10,000 / 75 x 5,000
}

TEST(VehiclePartsCostTest, RowsThatRoundTheTonnageFirstAndRowsThatRoundTheProduct)
{
    // Each case changes one part of the plain 50-ton tracked vehicle and names the single row it
    // should produce, together with that row's expected cost.
    struct Case {
        const char* name;
        void (*setup)(Vehicle&);
        const char* row;
        int32_t cost;
    };
    // Structure at 2.5 and 3.5 tons costs 20000 and 40000. That is 2 × 10000 and 4 × 10000, so the
    // tonnage is rounded half to even before the per-ton price is applied, and 2.5 does not become
    // 3.
    const Case cases[] = {
        {"structure 2.5 t", [](Vehicle& v) { v.ISTonnage = 2.5; }, "Internal Structure", 20000},
        {"structure 3.5 t", [](Vehicle& v) { v.ISTonnage = 3.5; }, "Internal Structure", 40000},
        {"controls 2.5 t", [](Vehicle& v) { v.ControlTonnage = 2.5; }, "Control Components", 20000},
        {"power amps 2.5 t", [](Vehicle& v) { v.PowerAmpTonnage = 2.5; }, "Power Amplifiers", 50000},
        {"hover lift 2.5 t", [](Vehicle& v) { v.VhlType = 2; v.LiftEqTonnage = 2.5; }, "Lift Equipment", 40000},
        {"rotor 3 t", [](Vehicle& v) { v.VhlType = 3; v.LiftEqTonnage = 3; }, "Rotor", 120000},
        {"dive gear", [](Vehicle& v) { v.VhlType = 6; v.LiftEqTonnage = 5; }, "Dive Equipment", 100000},
        {"amphibious 5.5 t", [](Vehicle& v) { v.HasAmphibEquip = -1; v.AmphibTonnage = 5.5; }, "Amphibious Equipment", 60000},
        {"ICE heat sinks", [](Vehicle& v) { v.EngineType = 0; v.HeatSinks = 4; }, "Heat Sinks", 8000},
        {"fusion heat sinks", [](Vehicle& v) { v.HeatSinks = 12; }, "Heat Sinks", 4000},
        {"ferro armor", [](Vehicle& v) { v.ArmorTonnage = 3; v.ArmorType = 1; }, "3 tons armor (Ferro)", 60000},
        {"armor rounds up", [](Vehicle& v) { v.ArmorTonnage = 0.53125; v.ArmorType = 2; }, "0.53125 tons armor (Ferro)", 7969},
        {"main turret", [](Vehicle& v) { v.HasTurret = -1; v.TurretTonnage = 1.5; }, "Main Turret", 7500},
        {"chin turret", [](Vehicle& v) { v.VhlType = 3; v.HasTurret = -1; v.TurretTonnage = 0.5; }, "Chin Turret", 2500},
        {"secondary turret", [](Vehicle& v) { v.HasSecTurret = -1; v.SecTurretTonnage = 0.5; }, "Secondary Turret", 2500},
        {"sponsons", [](Vehicle& v) { v.HasSponsonTurrets = -1; v.SponsonTurretTonnage = 1.5; }, "Sponson Turrets", 6000},
        {"extra crew", [](Vehicle& v) { v.BaseCrew = 3; v.NumCrew = 5; }, "Additional Crew", 10000},
        {"light bridge", [](Vehicle& v) { v.HasBridgeLayer = -1; }, "Bridge Layer - Light", 40000},
        {"heavy bridge", [](Vehicle& v) { v.HasBridgeLayer = -1; v.BridgeLayerType = 2; }, "Bridge Layer - Heavy", 100000},
        {"bulldozer", [](Vehicle& v) { v.HasBulldozer = -1; }, "Bulldozer Blade", 50000},
        {"coolant", [](Vehicle& v) { v.HasCoolantSystem = -1; v.CoolantSystemTonnage = 9; }, "Coolant System", 90000},
        {"dune buggy 30 t", [](Vehicle& v) { v.Tonnage = 30; v.HasDuneBuggyEquip = -1; }, "Dune Buggy Equipment", 9000},
        {"snowmobile 30 t", [](Vehicle& v) { v.Tonnage = 30; v.HasSnowmobileEquip = -1; }, "Snowmobile Equipment", 9000},
        {"supercharger", [](Vehicle& v) { v.HasSupercharger = -1; v.EngineRating = 150; }, "Supercharger", 1500000},
        {"jet boosters", [](Vehicle& v) { v.VhlType = 3; v.HasSupercharger = -1; v.EngineRating = 90; }, "Jet Boosters", 900000},
        {"MASH", [](Vehicle& v) { v.HasMASHUnit = -1; v.MASHTonnage = 5.5; }, "M*A*S*H* Unit", 55000},
        {"mast mount", [](Vehicle& v) { v.HasMastMount = -1; }, "Mast Mount", 50000},
        {"minesweeper", [](Vehicle& v) { v.HasMinesweeper = -1; }, "Mine Sweeper", 40000},
        {"mobile HQ", [](Vehicle& v) { v.HasMobileHQ = -1; v.MobileHQTonnage = 3; }, "Mobile HQ", 30000},
        {"jump jets", [](Vehicle& v) { v.Tonnage = 20; v.HasJumpJet = -1; v.NumJumpJets = 4; }, "Jump Jets", 64000},
        {"targeting computer", [](Vehicle& v) { v.HasTC = -1; }, "Targetting Computer", 0},
    };
    // Every case starts from a fresh vehicle, so no flag or tonnage from an earlier case can add a
    // row to a later one.
    for (const Case& c : cases) {
        Vehicle v = bare(0, 50);
        c.setup(v);
        const VehiclePartsCost p = vehiclePartsCost(v, QStringLiteral("Fusion"), QStringLiteral("Ferro"));
        // The joined row captions are printed on failure to show which rows appeared instead of
        // the expected one.
        EXPECT_EQ(rowCost(p.rows, QString::fromUtf8(c.row)), c.cost) << c.name << "\n"
                                                                   << rowTexts(p.rows).join('|').toStdString();
        // The subtotal must equal the plain sum of the row costs; this holds for every case,
        // including the zero-cost targeting computer row.
        int32_t sum = 0;
        for (const CostRow& r : p.rows)
            sum += r.cost;
        EXPECT_EQ(p.subtotal, sum) << c.name;
    }
}

TEST(VehiclePartsCostTest, OnlyFlagsHoldingMinusOneAddRows)
{
    // Flags set to 1 or 2 add no rows, and crew equal to base crew adds no crew row. Only the
    // engine row and the structure row remain.
    Vehicle v = bare(0, 50);
    v.HasTurret = 1;
    v.TurretTonnage = 1.5;
    v.HasBulldozer = 2;
    v.HasBridgeLayer = 2;
    v.HasTC = 1;
    v.NumCrew = 2;
    v.BaseCrew = 2;
    v.ISTonnage = 5;
    const VehiclePartsCost p = vehiclePartsCost(v, QStringLiteral("Fusion"), QString());
    // The engine rating is never set, so the engine row is present but costs nothing. The subtotal
    // of 50000 is therefore the 5-ton structure alone.
    EXPECT_EQ(rowTexts(p.rows), QStringList({"0 power rated Fusion power plant", "Internal Structure"}));
    EXPECT_EQ(p.subtotal, 50000);
}

TEST(VehiclePartsCostTest, OptionalRowsComeInTheirOrder)
{
    // A 30-ton V.T.O.L. (type 3) is set up. Its fields are written in a different order from the
    // expected rows, which shows that the report fixes the row order itself.
    Vehicle v = bare(3, 30);
    v.ControlTonnage = 1.5;
    v.ISTonnage = 3;
    v.HeatSinks = 11;
    v.ArmorTonnage = 2;
    v.HasTC = -1;
    v.HasMastMount = -1;
    v.HasTurret = -1;
    v.LiftEqTonnage = 3;
    const VehiclePartsCost p = vehiclePartsCost(v, QStringLiteral("Fusion"), QStringLiteral("Normal"));
    // Type 3 turns the turret row into "Chin Turret" and the lift row into "Rotor", as the
    // single-row cases also show.
    EXPECT_EQ(rowTexts(p.rows), QStringList({"0 power rated Fusion power plant", "Control Components",
                                             "Internal Structure", "Heat Sinks", "2 tons armor (Normal)",
                                             "Chin Turret", "Rotor", "Mast Mount", "Targetting Computer"}));
}

TEST(VehiclePartsCostTest, MultiplierByTypeRaisedToTheTenth)
{
    const struct {
        int16_t type;
        int16_t tons;
        double m;
        const char* text;
    } cases[] = {
        {0, 50, 1.5, "x 1.5"}, {0, 5, 1.1, "x 1.1"}, {3, 30, 2.0, "x 2"}, {3, 35, 2.2, "x 2.2"},
        {7, 100, 2.4, "x 2.4"}, {1, 100, 1.5, "x 1.5"}, {2, 25, 1.5, "x 1.5"}, {4, 75, 2.0, "x 2"},
        {5, 300, 2.5, "x 2.5"}, {6, 10, 1.2, "x 1.2"},
    };
    // Each case pairs a type and tonnage with the multiplier and its caption. For example, a
    // 35-ton V.T.O.L. expects 2.2 and a 5-ton tracked vehicle expects 1.1, both given to one
    // decimal.
    for (const auto& c : cases) {
        const VehiclePartsCost p = vehiclePartsCost(bare(c.type, c.tons), QString(), QString());
        // The caption drops trailing zeros, so 2.0 is written "x 2".
        EXPECT_DOUBLE_EQ(p.multiplier, c.m) << c.type << "/" << c.tons;
        EXPECT_EQ(p.multiplierText(), QString::fromLatin1(c.text)) << c.type << "/" << c.tons;
        // The total reads the caption back from its second character on.
        EXPECT_EQ(p.multiplierText().mid(1).toDouble(), p.multiplier);
    }
}

TEST(VehiclePartsCostTest, GermanLocaleWritesCommas)
{
    // `LocaleScope` changes the default locale for this test only; the caption is formatted with
    // it, so the decimal point becomes a comma.
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const VehiclePartsCost p = vehiclePartsCost(bare(0, 50), QString(), QString());
    EXPECT_EQ(p.multiplierText(), QStringLiteral("x 1,5"));
}

TEST(VehiclePartsCostTest, CostsBeyond32BitsFail)
{
    // A rating of 30000 on 30000 tons drives the engine cost far past the 32-bit range. The report
    // must throw `RangeError` rather than wrap around.
    Vehicle v = bare(0, 30000);
    v.EngineRating = 30000;
    EXPECT_THROW(vehiclePartsCost(v, QString(), QString()), RangeError);
}

// ---- Equipment cost and total ------------------------------------------

TEST(VehicleWeaponCostTest, GroupsInOrderOfFirstAppearanceAmmunitionApart)
{
    CatalogueScope cat;
    // Lasers and ammunition are interleaved on purpose. The weapon rows must keep the order in
    // which each name first appears, and ammunition (type 4) must go to its own list.
    Vehicle v = newVehicle(0, 100);
    for (int16_t w : {MediumLaser, AutocannonAmmo, Autocannon, MediumLaser, CargoSpace, AutocannonAmmo,
                      MediumLaser, MissileAmmo})
        v.AddWeapon(w);
    const VehicleWeaponCost c = vehicleWeaponCost(v);
    EXPECT_EQ(rowTexts(c.weaponRows),
              QStringList({"(3) Medium Laser", "(1) Autocannon/5", "(1) Cargo Space"}));
    EXPECT_EQ(rowTexts(c.ammoRows), QStringList({"(2) Ammo AC/5", "(1) Ammo Missile Rack 10"}));
    // Three medium lasers at 40000 each give 120000.
    EXPECT_EQ(c.weaponRows[0].cost, 120000);
    EXPECT_EQ(c.weaponRows[2].cost, 0); // a cost of -1 counts 0
    // 120000 for the lasers plus 125000 for the autocannon, plus 0 for cargo space.
    EXPECT_EQ(c.weaponSubtotal, 245000);
    // Two AC/5 ammunition loads at 4500 each, plus one missile load at 30000.
    EXPECT_EQ(c.ammoSubtotal, 39000);
}

TEST(VehicleWeaponCostTest, VehicleWithoutItems)
{
    CatalogueScope cat;
    const VehicleWeaponCost c = vehicleWeaponCost(newVehicle(0, 50));
    EXPECT_TRUE(c.weaponRows.empty());
    EXPECT_TRUE(c.ammoRows.empty());
    EXPECT_EQ(c.weaponSubtotal, 0);
    EXPECT_EQ(c.ammoSubtotal, 0);
    // With no equipment the total is the multiplier times the parts subtotal: 1.5 × 100000 =
    // 150000.
    EXPECT_EQ(vehicleTotalCost(1.5, 100000, 0, 0), 150000);
}

TEST(VehicleWeaponCostTest, TotalRoundsHalvesToEven)
{
    // The multiplier applies to the sum of all three costs: 1.5 × 100003 = 150004.5, which rounds
    // to the even 150004.
    EXPECT_EQ(vehicleTotalCost(1.5, 100003, 0, 0), 150004);
    // 1.5 × 100001 = 150001.5, which rounds up to the even 150002.
    EXPECT_EQ(vehicleTotalCost(1.5, 100001, 0, 0), 150002);
    // 1.5 × (100000 + 2 + 1) = 150004.5, which gives 150004. This shows that equipment and
    // ammunition are multiplied too, not just added afterwards.
    EXPECT_EQ(vehicleTotalCost(1.5, 100000, 2, 1), 150004);
    // 2.0 × 2000000000 exceeds the 32-bit range, so the total throws `RangeError`.
    EXPECT_THROW(vehicleTotalCost(2.0, 2000000000, 0, 0), RangeError);
}

TEST(VehicleWeaponCostTest, UnknownWeaponNumberFails)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    // Item number 200 lies outside the fixture catalogue; each report that looks items up must
    // throw `SubscriptError` for it.
    v.UpdateWeapon(0, VhlWeaponEntry{200, 1, 0, -1});
    EXPECT_THROW(vehicleWeaponCost(v), SubscriptError);
    EXPECT_THROW(vehicleDamageChart(v), SubscriptError);
    EXPECT_THROW(vehicleCombatValue(v), SubscriptError);
}

// ---- Combat value ------------------------------------------------------

namespace {

// A 50-ton tracked fusion vehicle with 160 points of normal armor and ten
// heat sinks carrying an energy weapon (12), a ballistic weapon (10, heat 1)
// and ammunition without a combat value.
Vehicle combatExample()
{
    // The turret flag is set so that `WorkedExample` can clear it and see the turret term drop
    // out.
    Vehicle v = bare(0, 50);
    v.ArmorPoints = 160;
    v.HasTurret = -1;
    v.AddWeapon(MediumLaser);
    v.AddWeapon(Autocannon);
    v.AddWeapon(AutocannonAmmo);
    return v;
}

std::vector<WeaponRec> combatCatalogue()
{
    std::vector<WeaponRec> c = fixtureCatalogue();
    // The medium laser's combat value is raised from 12 to 20 for the worked example.
    c[MediumLaser].CombatValue = 20;
    c[AutocannonAmmo].Heat = 5; // no combat value: no heat term either
    return c;
}

} // namespace

TEST(VehicleCombatValueTest, WorkedExample)
{
    CatalogueScope cat(combatCatalogue());
    Vehicle v = combatExample();
    // 1715 with a turret, 1510 without, so the turret term adds 205 on this 50-ton vehicle.
    EXPECT_EQ(vehicleCombatValue(v), 1715);
    v.HasTurret = 0;
    EXPECT_EQ(vehicleCombatValue(v), 1510);
    v.HasTurret = 1; // any value but 0 counts as a turret
    EXPECT_EQ(vehicleCombatValue(v), 1715);
}

TEST(VehicleCombatValueTest, TurretTermRaisesATenthOfTheTonnage)
{
    CatalogueScope cat;
    // Type 7 and engine type 7 remove the motive and engine terms, and `HeatSinks = 0` removes
    // heat sinks. What remains for 55 tons is the structure value 220 plus the term that the
    // turret changes.
    Vehicle v = bare(7, 55); // no motive term
    v.EngineType = 7;         // no engine term
    v.HeatSinks = 0;
    EXPECT_EQ(vehicleCombatValue(v), 24 + 220);
    v.HasTurret = -1;
    EXPECT_EQ(vehicleCombatValue(v), 250 + 220);
}

TEST(VehicleCombatValueTest, TermsByTypeEngineAndArmor)
{
    CatalogueScope cat;
    // Each case varies only type, engine and armor type on a 20-ton vehicle. This isolates the
    // motive, engine, armor and lift terms against the fixed 88 for structure and turret.
    const struct {
        int16_t type;
        int16_t engine;
        int16_t armorType;
        int32_t cv;
    } cases[] = {
        // 20 tons, 10 armor points, no heat sinks: structure 80, turret 8
        {0, 0, 0, 160 + 40 + 10 + 88},      // tracked, I.C.E.
        {1, 2, 1, 200 + 120 + 20 + 88},     // wheeled, XL, ferro doubles
        {2, 1, 4, 240 + 60 + 20 + 88 + 20}, // hover: lift term
        {3, 4, 5, 200 + 0 + 20 + 88 + 20},  // V.T.O.L. with XXL: no engine term
        {5, 3, 0, 120 + 0 + 10 + 88},       // naval
        {6, 1, 0, 160 + 60 + 10 + 88 + 20}, // submarine: lift term
        {7, 7, 0, 0 + 0 + 10 + 88},         // super heavy tank, large fusion
    };
    for (const auto& c : cases) {
        Vehicle v = bare(c.type, 20);
        v.EngineType = c.engine;
        v.ArmorType = c.armorType;
        v.ArmorPoints = 10;
        v.HeatSinks = 0;
        // The type is streamed on failure to show which case broke.
        EXPECT_EQ(vehicleCombatValue(v), c.cv) << c.type;
    }
}

TEST(VehicleCombatValueTest, HeatTermOnlyForNonEnergyItemsWithACombatValue)
{
    std::vector<WeaponRec> cat = fixtureCatalogue();
    // Arrow IV keeps its heat of 10 but loses its combat value, so it should add nothing at all.
    cat[ArrowIV].CombatValue = -1; // artillery with heat 10 but no combat value
    CatalogueScope scope(cat);
    Vehicle v = bare(7, 10);
    v.EngineType = 7; // ten heat sinks stay through the item changes
    // The bare vehicle's value is taken as a base so that each later expectation shows only what
    // one added item contributes.
    const int32_t base = vehicleCombatValue(v);
    v.AddWeapon(ArrowIV);
    EXPECT_EQ(vehicleCombatValue(v), base);
    v.AddWeapon(HeavyLaser); // energy: 20, never a heat term
    EXPECT_EQ(vehicleCombatValue(v), base + 20);
    v.AddWeapon(MissileRack); // 11 + 10 t x heat 4
    EXPECT_EQ(vehicleCombatValue(v), base + 20 + 51);
}

// ---- Damage chart ------------------------------------------------------

TEST(VehicleDamageChartTest, NoDamageDealingItems)
{
    CatalogueScope cat;
    // Ammunition and a searchlight have no damage value, so neither reaches the chart.
    Vehicle v = newVehicle(0, 50);
    v.AddWeapon(AutocannonAmmo);
    v.AddWeapon(Searchlight);
    const DamageChart c = vehicleDamageChart(v);
    // With no damage at any range, the chart still holds one empty cell and one hidden bar, so
    // code that draws it never meets empty vectors.
    ASSERT_EQ(c.cells.size(), 1u);
    EXPECT_FALSE(c.cells[0].has_value());
    ASSERT_EQ(c.bars.size(), 1u);
    EXPECT_FALSE(c.bars[0].shown);
    // Zero damage gives "0 points / ton" for both figures rather than an empty caption.
    EXPECT_EQ(c.perTonVehicle, QStringLiteral("0 points / ton"));
    EXPECT_EQ(c.perTonWeapons, QStringLiteral("0 points / ton"));
}

TEST(VehicleDamageChartTest, TwoWeaponsGiveThreeRunsAndTwoBars)
{
    std::vector<WeaponRec> cat = fixtureCatalogue();
    // The autocannon's damage is set to 5. Its ranges of 6, 12 and 18 stretch the chart past the
    // laser's reach of 9.
    cat[Autocannon].Damage = 5; // 6 / 12 / 18
    CatalogueScope scope(cat);
    Vehicle v = newVehicle(0, 50);
    v.AddWeapon(HeavyLaser); // 10 at 3 / 6 / 9
    v.AddWeapon(Autocannon);
    const DamageChart c = vehicleDamageChart(v);
    // The chart has one cell per range step up to the longest range plus one: 18 + 1 = 19.
    ASSERT_EQ(c.cells.size(), 19u);
    // Cells 0 to 8 cover ranges 1 to 9, where both weapons reach: 10 + 5 = 15.
    for (int j = 0; j <= 8; ++j)
        EXPECT_EQ(c.cells[j], int16_t{15}) << j;
    // Cells 9 to 17 cover ranges 10 to 18, where only the autocannon reaches.
    for (int j = 9; j <= 17; ++j)
        EXPECT_EQ(c.cells[j], int16_t{5}) << j;
    EXPECT_FALSE(c.cells[18].has_value());

    // Each run ends at the last cell of a stretch of equal values. The trailing empty cell forms a
    // run of its own.
    ASSERT_EQ(c.runs.size(), 3u);
    EXPECT_EQ(c.runs[0].lastCell, 8);
    EXPECT_EQ(c.runs[1].lastCell, 17);
    EXPECT_EQ(c.runs[2].lastCell, 18);
    EXPECT_FALSE(c.runs[2].value.has_value());

    // There is one bar per run. Each cell is 120 units wide, a point of damage is 18 units tall,
    // and every bar stands on a baseline at 2160.
    ASSERT_EQ(c.bars.size(), 3u);
    const DamageBar& b0 = c.bars[0];
    EXPECT_TRUE(b0.shown);
    // 9 cells × 120 = 1080 wide, 15 × 18 = 270 tall, and 2160 − 270 = 1890 for the top.
    EXPECT_EQ(std::make_tuple(b0.left, b0.width, b0.height, b0.top), std::make_tuple(720, 1080, 270, 1890));
    EXPECT_EQ(b0.color, zDamageColor(15));
    const DamageBar& b1 = c.bars[1];
    // This bar starts where the first one ends (720 + 1080 = 1800); it is 5 × 18 = 90 tall, with
    // its top at 2160 − 90 = 2070.
    EXPECT_EQ(std::make_tuple(b1.left, b1.width, b1.height, b1.top), std::make_tuple(1800, 1080, 90, 2070));
    EXPECT_EQ(b1.color, zDamageColor(5));
    EXPECT_FALSE(c.bars[2].shown); // created, but hidden

    // 15 / 50 = 0.3.
    EXPECT_EQ(c.perTonVehicle, QStringLiteral("0.3 points / ton")); // 15 / 50
    // Weapon tonnage is 12 + 8 = 20, and 15 / 20 = 0.75, which is shown as 0.8.
    EXPECT_EQ(c.perTonWeapons, QStringLiteral("0.8 points / ton")); // 15 / 20 raised
}

TEST(VehicleDamageChartTest, VolleyWeaponsCountTheirTotalDamage)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    v.AddWeapon(MissileRack); // damage 1, total 10, 7 / 14 / 21
    const DamageChart c = vehicleDamageChart(v);
    // The long range of 21 gives 21 + 1 = 22 cells.
    ASSERT_EQ(c.cells.size(), 22u);
    EXPECT_EQ(c.cells[0], int16_t{10});
    EXPECT_EQ(c.cells[20], int16_t{10});
    EXPECT_EQ(c.rangeOneDamage, 10);
}

TEST(VehicleDamageChartTest, SumsOfAHundredOrMoreShareOneFullBar)
{
    std::vector<WeaponRec> cat = fixtureCatalogue();
    cat[HeavyLaser].Damage = 30; // 3 / 6 / 9
    CatalogueScope scope(cat);
    Vehicle v = newVehicle(0, 50);
    for (int i = 0; i < 4; ++i)
        v.AddWeapon(HeavyLaser);
    v.AddWeapon(MissileRack);
    // ranges 1 to 9: 130, ranges 10 to 21: 10
    const DamageChart c = vehicleDamageChart(v);
    // At ranges 1 to 9, four lasers at 30 plus the rack's 10 give 130. The raw figure is kept here
    // even though the cells are capped.
    EXPECT_EQ(c.rangeOneDamage, 130);
    EXPECT_EQ(c.cells[0], int16_t{100});
    ASSERT_GE(c.runs.size(), 2u);
    EXPECT_EQ(c.runs[0].lastCell, 8);
    // The bar is capped at 100 points: 100 × 18 = 1800 tall, with its top at 2160 − 1800 = 360.
    EXPECT_EQ(c.bars[0].height, 1800);
    EXPECT_EQ(c.bars[0].top, 360);
    EXPECT_EQ(c.bars[0].color, zDamageColor(100));
    EXPECT_EQ(c.perTonVehicle, QStringLiteral("2.6 points / ton")); // uncapped 130 / 50
}

TEST(VehicleDamageChartTest, MapItemsReachTheWholeChart)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    v.AddWeapon(ArrowIV);
    DamageChart c = vehicleDamageChart(v);
    // A map-range item (RangeUnit "Map") fills all 43 cells no matter what its range numbers are.
    ASSERT_EQ(c.cells.size(), 43u);
    ASSERT_EQ(c.runs.size(), 1u);
    EXPECT_EQ(c.runs[0].lastCell, 42);
    // 43 cells × 120 = 5160 wide, and 20 points × 18 = 360 tall.
    EXPECT_EQ(std::make_tuple(c.bars[0].left, c.bars[0].width, c.bars[0].height), std::make_tuple(720, 5160, 360));
    // 20 / 15 = 1.33, which is shown as 1.4.
    EXPECT_EQ(c.perTonWeapons, QStringLiteral("1.4 points / ton")); // 20 / 15 raised

    // Even a map item without damage grows the chart.
    std::vector<WeaponRec> quiet = fixtureCatalogue();
    // With zero damage, Arrow IV still stretches the chart to 43 cells and forms a zero run after
    // the laser's reach.
    quiet[ArrowIV].Damage = 0;
    CatalogueScope scope(quiet);
    Vehicle w = newVehicle(0, 50);
    w.AddWeapon(ArrowIV);
    w.AddWeapon(MediumLaser); // 5 at 3 / 6 / 9
    c = vehicleDamageChart(w);
    ASSERT_EQ(c.runs.size(), 2u);
    EXPECT_EQ(c.runs[0].lastCell, 8);
    EXPECT_EQ(c.runs[1].lastCell, 42);
    EXPECT_EQ(c.runs[1].value, int16_t{0});
    EXPECT_TRUE(c.bars[0].shown);
    // The zero-valued run has a bar object, but it stays hidden, as the trailing empty run did
    // earlier.
    EXPECT_FALSE(c.bars[1].shown);
}

TEST(VehicleDamageChartTest, PerTonFiguresRaiseToTheTenth)
{
    std::vector<WeaponRec> cat = fixtureCatalogue();
    cat[HeavyLaser].Damage = 37;
    CatalogueScope scope(cat);
    Vehicle v = newVehicle(0, 50);
    v.AddWeapon(HeavyLaser);
    v.AddWeapon(CargoSpace); // equipment adds no weapon tonnage
    const DamageChart c = vehicleDamageChart(v);
    // 37 / 50 = 0.74, which is shown as 0.8.
    EXPECT_EQ(c.perTonVehicle, QStringLiteral("0.8 points / ton")); // 0.74 raised
    // Only the heavy laser's 12 tons count, so 37 / 12 = 3.08, which is shown as 3.1.
    EXPECT_EQ(c.perTonWeapons, QStringLiteral("3.1 points / ton")); // 37 / 12
}

TEST(VehicleDamageChartTest, VehicleWithoutTonnageFailsTheReport)
{
    // The per-ton figure divides by the tonnage: the failure goes to the
    // command that runs the report, with no report of its own on the way.
    CatalogueScope cat;
    // `PromptScope` records prompts, so the test can confirm at the end that failing reports show
    // nothing to the user.
    PromptScope prompt;
    for (int16_t weapon : {HeavyLaser, Searchlight}) {
        Vehicle v;
        v.OverrideInteractiveMode();
        v.MaxItems = 5;
        // The tonnage is never set, but the item must still be accepted so that the chart has
        // something to divide.
        ASSERT_TRUE(v.AddWeapon(weapon));
        // The searchlight case shows that the division happens even when no item deals damage.
        EXPECT_THROW(vehicleDamageChart(v), RangeError) << weapon;
        // The full cost report fails the same way, because it carries the same error up to its
        // caller.
        EXPECT_THROW(vehicleCostReport(v, QString(), QString()), RangeError) << weapon;
    }
    // No prompt may have appeared from any of the failing reports.
    EXPECT_TRUE(prompt.fake.shown.empty());
}

// ---- Statistics text ---------------------------------------------------

TEST(VehicleStatisticsTest, NewFiveTonVehicle)
{
    // The engine type is set and the rating and total tonnage recalculated, so the tonnage lines
    // reflect a consistent vehicle.
    Vehicle v = newVehicle(0, 5);
    v.SetEngineType(0);
    v.CalcEngineRating();
    v.CalcTotalTonnage();
    // Engine 1 + structure 0.5 + controls 0.5 = 2 tons used, leaving 3 of 5 free. The name is
    // empty, so nothing follows "Unit type: ".
    const QString expected = QStringLiteral(
        "Unit type: \r\n"
        "\r\n"
        "\tTonnage: 5\r\n"
        "\tFree tonnage: 3\r\n"
        "\tTotal used tonnage: 2\r\n"
        "\t   - 0 tons devoted to armor (0 points)\r\n"
        "\t   - 0 tons devoted to weapons and equipment\r\n"
        "\t   - 1 tons devoted to the engine\r\n"
        "\t   - 0.5 tons devoted to the internal structure\r\n"
        "\t   - 0.5 tons devoted to controls\r\n"
        "\r\n"
        "\tMax number of items: 6\r\n"
        "\r\n");
    EXPECT_EQ(vehicleStatisticsText(v), expected);
}

TEST(VehicleStatisticsTest, VTOLWithJetBoostersAndMastMount)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(3, 30);
    v.SetName(QStringLiteral("Kestrel"));
    v.SetEngineType(1);
    v.SetCruiseSpeed(9);
    v.CalcEngineRating();
    v.SetSupercharger(1);
    v.SetMastMount(1);
    v.MastMountTonnage = 0.75; // the line is fixed text
    v.AddWeapon(MediumLaser);
    v.CalcTotalTonnage();
    const QString text = vehicleStatisticsText(v);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unit type: Kestrel\r\n\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t   - 3 tons devoted to the rotor\r\n")));
    // The mast-mount line keeps its fixed ".5" text, without a leading zero, even though 0.75 tons
    // was set.
    EXPECT_TRUE(text.contains(QStringLiteral("\t   - .5 tons devoted to a mast mount\r\n")));
    // Only the tail of the jet booster line is checked, and the trailing space before the line
    // break is part of it.
    EXPECT_TRUE(text.contains(QStringLiteral(" tons devoted to jet boosters \r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t   - 1 item slot devoted to jet boosters\r\n")));
    // The laser takes one slot and the jet boosters take one, giving two items mounted.
    EXPECT_TRUE(text.contains(QStringLiteral("\tTotal items mounted: 2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t   - 1 item slots devoted to weapons and equipment\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("ammunition")));
    EXPECT_EQ(v.WeaponItems, 1);
}

TEST(VehicleStatisticsTest, LiftLinesByType)
{
    const std::pair<int16_t, const char*> cases[] = {
        {2, " tons devoted to lift equipment"}, {4, " tons devoted to lift equipment"},
        {6, " tons devoted to dive equipment"}, {3, " tons devoted to the rotor"}};
    // Each 30-ton vehicle of these types expects a 3-ton lift line; the wording depends on the
    // type.
    for (auto [type, line] : cases) {
        Vehicle v = newVehicle(type, 30);
        EXPECT_TRUE(vehicleStatisticsText(v).contains(QStringLiteral("\t   - 3") + QLatin1String(line)))
            << type;
    }
}

TEST(VehicleStatisticsTest, HeatSinkBlocks)
{
    // For an I.C.E. engine every heat sink costs tonnage, so the block names them all as mounted.
    Vehicle ice = bare(0, 50);
    ice.EngineType = 0;
    ice.HeatSinks = 4;
    ice.HeatSinkTonnage = 4;
    EXPECT_TRUE(vehicleStatisticsText(ice).contains(QStringLiteral(
        "\r\n\r\n\tHeat sinks: 4\r\n"
        "\t  - 4 tons devoted to heat sinks\r\n"
        "\t  - All heat sinks mounted due to energy weapon heat\r\n"
        "\r\n\tMax number of items: 25\r\n")));

    // A fusion engine with ten heat sinks shows only the free line, followed directly by the item
    // count.
    Vehicle fusion = bare(0, 50);
    EXPECT_TRUE(vehicleStatisticsText(fusion).contains(QStringLiteral(
        "\tHeat sinks: 10\r\n\t  - 10 Heat sinks free with engine\r\n\r\n\tMax number")));
    // Three heat sinks beyond the free ten add the tonnage line and the line about additional heat
    // sinks.
    fusion.HeatSinks = 13;
    fusion.HeatSinkTonnage = 3;
    EXPECT_TRUE(vehicleStatisticsText(fusion).contains(QStringLiteral(
        "\t  - 10 Heat sinks free with engine\r\n"
        "\t  - 3 extra tons devoted to additional heat sinks\r\n"
        "\t  - Additional heat sinks mounted due to energy weapon heat\r\n\r\n")));

    // With zero heat sinks there is no heat sink block, so the text ends with the item count.
    Vehicle none = bare(0, 50);
    none.HeatSinks = 0;
    EXPECT_TRUE(vehicleStatisticsText(none).endsWith(QStringLiteral("\r\n\r\n\tMax number of items: 25\r\n\r\n")));
}

TEST(VehicleStatisticsTest, EveryEquipmentLineWithItsSlots)
{
    CatalogueScope cat;
    // A 100-ton vehicle is built with a tech level of 3 (the fourth argument to `newVehicle`).
    Vehicle v = newVehicle(0, 100, 0, 3);
    v.SetEngineType(2);
    v.SetArmorType(3);
    v.SetArmorTonnage(4);
    v.SetSupercharger(1);
    v.SetCrew(9);
    // Special equipment codes 3 to 12 are each switched on once, covering every line checked
    // below.
    for (int16_t code = 3; code <= 12; ++code)
        v.SetSpecialEQ(code, 1);
    v.SetMASHTheatres(2);
    v.SetMobileHQ(3);
    v.SetJumpJets(2);
    v.SetTargComp(1);
    v.AddWeapon(AutocannonAmmo);
    v.AddWeapon(Autocannon);
    v.CalcTotalTonnage();
    const QString text = vehicleStatisticsText(v);
    // Splitting on CRLF leaves two empty strings after the final blank line, which the expected
    // tail lists explicitly.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Each line is compared character for character, so the wording of every line, including
    // singular and plural forms, must stay exactly as listed.
    const QStringList expectedTail = {
        QStringLiteral("\tTotal items mounted: %1").arg(v.NumItems),
        "\t   - 1 item slots devoted to weapons and equipment",
        "\t   - 1 item slots devoted to ammunition",
        "\t   - 3 item slots devoted to Heavy Ferro-Fibrous armor",
        "\t   - 2 item slots devoted to a Fusion XL engine",
        "\t   - 1 item slot devoted to a supercharger",
        "\t   - 2 item slots devoted to additional crew members",
        "\t   - 1 item slot devoted to a bridge layer",
        "\t   - 1 item slot devoted to a bulldozer blade",
        "\t   - 1 item slot devoted to a minesweeper",
        "\t   - 2 items slots devoted to a coolant system",
        "\t   - 2 item slots devoted to a M*A*S*H* Unit",
        "\t   - 1 item slot devoted to a Mobile HQ",
        "\t   - 1 item slot devoted to jump jets",
        "",
        "",
    };
    ASSERT_GE(lines.size(), expectedTail.size());
    EXPECT_EQ(lines.mid(lines.size() - expectedTail.size()), expectedTail);
    // Tonnage lines are checked by substring only, so their order and the exact armor name are not
    // checked.
    for (const char* t : {" tons devoted to a supercharger ", " tons devoted to additional crew members",
                          "\t   - 1 tons devoted to a bridge layer", "\t   - 2 tons devoted to a bulldozer blade",
                          "\t   - 3 tons devoted to a minesweeper", "\t   - 9 tons devoted to a coolant system",
                          "\t   - 4.5 tons devoted to a M*A*S*H* Unit", "\t   - 3 tons devoted to a Mobile HQ",
                          "\t   - 10 tons devoted to amphibious equipment",
                          "\t   - 0 tons devoted to dune buggy equipment",
                          "\t   - 0 tons devoted to snowmobile equipment", "\t   - 4 tons devoted to jump jets",
                          "\t   - 2 tons devoted to a targetting computer",
                          "\t   - 4 tons devoted to armor ("})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t;
    EXPECT_FALSE(text.contains(QStringLiteral("lift equipment")));
}

TEST(VehicleStatisticsTest, NoItemSlotLinesWhenNothingUsesSlots)
{
    Vehicle v = bare(0, 50);
    // A negative item count together with a bulldozer still gives no slot lines, so the text ends
    // with the item count.
    v.NumItems = -1;
    v.HasBulldozer = -1;
    EXPECT_TRUE(vehicleStatisticsText(v).endsWith(QStringLiteral("\tMax number of items: 25\r\n\r\n")));
}
