// Criteria and their matching: the comparison bounds, criteria as
// alternatives and sections as conditions that must all hold, every extra
// item against the value it tests, fighters, compaction, and what the
// criteria dialog offers.
#include "search/criteria.h"

#include "searchfiles.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace korvath::search {
namespace {

using test::FighterSpec;
using test::VehicleSpec;

// These criteria accept every unit of one kind. Each test narrows a single field from here so it
// tests only that field.
SearchCritRec anyVehicle() { return test::everyUnit(kKindVehicle); }
SearchCritRec anyFighter() { return test::everyUnit(kKindFighter); }

// A CriteriaList starts with one placeholder of kind none, and the first add takes its place (see
// the compaction test). So n criteria give a list of exactly n.
CriteriaList listOf(std::initializer_list<SearchCritRec> crits)
{
    CriteriaList l;
    for (const SearchCritRec& c : crits)
        l.add(c);
    return l;
}

// Each overload wraps one criterion in its own list and builds a fresh unit from the spec, so the
// result depends on that single criterion alone.
bool matches(const SearchCritRec& c, const VehicleSpec& v) { return ProcessVehicle(listOf({c}), *test::makeVehicle(v)); }
bool matches(const SearchCritRec& c, const FighterSpec& f) { return ProcessFighter(listOf({c}), *test::makeFighter(f)); }

// Two bases, three levels and eight types give 48 vehicles, and the streamed values name the one
// that fails.
TEST(Matching, AnyVehicleCriterionMatchesEveryVehicleInRange)
{
    for (int16_t base : {0, 1})
        for (int16_t level : {1, 2, 3})
            for (int16_t type = 0; type <= 7; ++type)
                EXPECT_TRUE(matches(anyVehicle(), VehicleSpec{"V", type, base, level})) << base << level << type;
}

TEST(Matching, TonnageAndSpeedComparisonsAreStrictAtTheirBounds)
{
    struct Case {
        int16_t cmp;
        int16_t target;
        int16_t value;
        bool match;
    };
    // A target of 0 sets no bound: "less than 0" still passes 300 and "greater than 0" passes 1.
    // Otherwise every comparison is strict, so 50 is neither less nor greater than 50.
    const Case cases[] = {
        {kLessThan, 50, 50, false}, {kLessThan, 50, 45, true},     {kEqualTo, 50, 50, true},
        {kEqualTo, 50, 45, false},  {kEqualTo, 50, 55, false},     {kGreaterThan, 50, 50, false},
        {kGreaterThan, 50, 55, true}, {kLessThan, 0, 300, true},   {kGreaterThan, 0, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.cmp << " " << k.target << " " << k.value);
        SearchCritRec tons = anyVehicle();
        tons.Tonnage = k.target;
        tons.TonnageCmp = k.cmp;
        // The fifth spec field is the tonnage and the sixth the speed, so each spec varies only
        // the field under test.
        EXPECT_EQ(matches(tons, VehicleSpec{"V", 0, 0, 1, k.value, 4}), k.match);
        SearchCritRec speed = anyVehicle();
        speed.Speed = k.target;
        speed.SpeedCmp = k.cmp;
        EXPECT_EQ(matches(speed, VehicleSpec{"V", 0, 0, 1, 20, k.value}), k.match);
        // Fighters compare their tonnage and cruise speed the same way.
        SearchCritRec ftr = anyFighter();
        ftr.Speed = k.target;
        ftr.SpeedCmp = k.cmp;
        // In a FighterSpec the sixth field is the speed as well, so this checks the fighter's
        // speed against the same bounds.
        EXPECT_EQ(matches(ftr, FighterSpec{"F", 1, 0, 2, 50, k.value}), k.match);
    }
}

TEST(Matching, SectionsMustAllHoldAndCriteriaAreAlternatives)
{
    SearchCritRec levels13 = anyVehicle();
    // In a TechLevel array, -1 accepts a level and 0 refuses it. Here levels 1 and 3 pass and
    // level 2 fails.
    levels13.TechLevel = {-1, 0, -1};
    EXPECT_FALSE(matches(levels13, VehicleSpec{"V", 0, 0, 2}));
    EXPECT_TRUE(matches(levels13, VehicleSpec{"V", 0, 0, 3}));
    SearchCritRec clanOnly = anyVehicle();
    // TechBase refuses base 0 and accepts base 1, so only a Clan vehicle passes.
    clanOnly.TechBase = {0, -1};
    EXPECT_FALSE(matches(clanOnly, VehicleSpec{"V", 0, 0, 2}));
    EXPECT_TRUE(matches(clanOnly, VehicleSpec{"V", 0, 1, 2}));

    // A Clan hover over 40 tons with jump jets: each section refuses alone.
    SearchCritRec hover = anyVehicle();
    hover.UnitType = 2;
    hover.TechBase = {0, -1};
    hover.Tonnage = 40;
    hover.TonnageCmp = kGreaterThan;
    hover.ExtraItems = {QStringLiteral("Jump Jets")};
    // A flag counts as present only at -1 (see the rule tested below).
    const auto jj = [](Vehicle& v) { v.HasJumpJet = -1; };
    EXPECT_TRUE(matches(hover, VehicleSpec{"V", 2, 1, 2, 45, 4, jj}));
    EXPECT_FALSE(matches(hover, VehicleSpec{"V", 0, 1, 2, 45, 4, jj}));
    EXPECT_FALSE(matches(hover, VehicleSpec{"V", 2, 0, 2, 45, 4, jj}));
    EXPECT_FALSE(matches(hover, VehicleSpec{"V", 2, 1, 2, 40, 4, jj}));
    EXPECT_FALSE(matches(hover, VehicleSpec{"V", 2, 1, 2, 45, 4}));

    SearchCritRec tracked = anyVehicle();
    tracked.UnitType = 0;
    SearchCritRec hovers = anyVehicle();
    hovers.UnitType = 2;
    // Two criteria in one list are alternatives: a tracked or a hover vehicle passes, and the
    // wheeled type 1 meets neither.
    const CriteriaList both = listOf({tracked, hovers});
    EXPECT_TRUE(ProcessVehicle(both, *test::makeVehicle({"T", 0})));
    EXPECT_TRUE(ProcessVehicle(both, *test::makeVehicle({"H", 2})));
    EXPECT_FALSE(ProcessVehicle(both, *test::makeVehicle({"W", 1})));
}

TEST(Matching, KindsNeverCross)
{
    const CriteriaList fighters = listOf({anyFighter()});
    EXPECT_FALSE(ProcessVehicle(fighters, *test::makeVehicle({"V"})));
    EXPECT_TRUE(ProcessFighter(fighters, *test::makeFighter({"F"})));
    const CriteriaList vehicles = listOf({anyVehicle()});
    EXPECT_FALSE(ProcessFighter(vehicles, *test::makeFighter({"F"})));
    // The placeholder alone matches nothing.
    const CriteriaList none;
    EXPECT_FALSE(ProcessVehicle(none, *test::makeVehicle({"V"})));
    EXPECT_FALSE(ProcessFighter(none, *test::makeFighter({"F"})));
}

TEST(Matching, FighterCriterionTestsTypeBaseLevelAndTonnage)
{
    // The criterion requires OmniFighter type 2, Clan base, level 3 only and under 50 tons. Each
    // refused spec breaks exactly one of these conditions.
    SearchCritRec omni = anyFighter();
    omni.UnitType = 2;
    omni.TechBase = {0, -1};
    omni.TechLevel = {0, 0, -1};
    omni.Tonnage = 50;
    omni.TonnageCmp = kLessThan;
    EXPECT_TRUE(matches(omni, FighterSpec{"F", 2, 1, 3, 45}));
    EXPECT_FALSE(matches(omni, FighterSpec{"F", 1, 1, 3, 45}));
    EXPECT_FALSE(matches(omni, FighterSpec{"F", 2, 0, 3, 45}));
    EXPECT_FALSE(matches(omni, FighterSpec{"F", 2, 1, 2, 45}));
    EXPECT_FALSE(matches(omni, FighterSpec{"F", 2, 1, 3, 50}));
}

TEST(Matching, EveryVehicleItemTextAgainstItsValue)
{
    struct Case {
        const char* text;
        std::function<void(Vehicle&)> set; // makes the item present
        int16_t type = 0;
    };
    // The bridge helper sets the flag together with the type, 0 to 2 for light to heavy. Its flag
    // alone does not decide which of the three texts matches.
    const auto bridge = [](int16_t t) { return [t](Vehicle& v) { v.HasBridgeLayer = -1; v.BridgeLayerType = t; }; };
    const auto engine = [](int16_t e) { return [e](Vehicle& v) { v.EngineType = e; }; };
    const auto armor = [](int16_t a) { return [a](Vehicle& v) { v.ArmorType = a; }; };
    const Case cases[] = {
        {"Main Turret", [](Vehicle& v) { v.HasTurret = -1; }},
        {"Turret", [](Vehicle& v) { v.HasTurret = -1; }},
        {"Chin Turret", [](Vehicle& v) { v.HasTurret = -1; }},
        {"Secondary Turret", [](Vehicle& v) { v.HasSecTurret = -1; }},
        {"Sponson Turrets", [](Vehicle& v) { v.HasSponsonTurrets = -1; }},
        {"Bridgelayer (light)", bridge(0)},
        {"Bridgelayer (medium)", bridge(1)},
        {"Bridgelayer (heavy)", bridge(2)},
        {"Bulldozer Blade", [](Vehicle& v) { v.HasBulldozer = -1; }},
        {"Minesweeper", [](Vehicle& v) { v.HasMinesweeper = -1; }},
        {"Coolant System", [](Vehicle& v) { v.HasCoolantSystem = -1; }},
        {"M*A*S*H* Unit", [](Vehicle& v) { v.HasMASHUnit = -1; }},
        {"Mobile HQ", [](Vehicle& v) { v.HasMobileHQ = -1; }},
        {"Amphibious Equipment", [](Vehicle& v) { v.HasAmphibEquip = -1; }},
        {"Snowmobile Equipment", [](Vehicle& v) { v.HasSnowmobileEquip = -1; }},
        {"Dune Buggy Gear", [](Vehicle& v) { v.HasDuneBuggyEquip = -1; }},
        {"Jump Jets", [](Vehicle& v) { v.HasJumpJet = -1; }},
        {"Supercharger", [](Vehicle& v) { v.HasSupercharger = -1; }},
        {"Jet Boosters", [](Vehicle& v) { v.HasSupercharger = -1; }},
        {"Dual Rotor Config", [](Vehicle& v) { v.RotorConfig = 1; }, 3},
        {"Coaxial Rotor Config", [](Vehicle& v) { v.RotorConfig = 2; }, 3},
        {"Engine - Fusion", engine(1)},
        {"Engine - Fusion XL", engine(2)},
        {"Engine - Large I.C.E.", engine(3)},
        {"Engine - Fusion XXL", engine(4)},
        {"Engine - Large Fusion XL", engine(5)},
        {"Engine - Large Fusion XXL", engine(6)},
        {"Engine - Large Fusion", engine(7)},
        {"Ferro Fiberous Armor", armor(1)},
        {"Light Ferro Fiberous Armor", armor(2)},
        {"Heavy Ferro Fiberous Armor", armor(3)},
        {"Laser Reflective Armor", armor(4)},
        {"Reactive Armor", armor(5)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        SearchCritRec c = anyVehicle();
        c.ExtraItems = {QLatin1String(k.text)};
        // With the item's setter applied the text must match; the plain spec of the same type must
        // not.
        EXPECT_TRUE(matches(c, VehicleSpec{"V", k.type, 0, 1, 20, 4, k.set}));
        // The plain vehicle (I.C.E., standard armor, standard rotor, nothing
        // mounted) lacks it.
        EXPECT_FALSE(matches(c, VehicleSpec{"V", k.type}));
        // Letter case counts.
        c.ExtraItems = {QString::fromLatin1(k.text).toLower()};
        // The lower-case text fails even with the item present, so texts are compared exactly.
        EXPECT_FALSE(matches(c, VehicleSpec{"V", k.type, 0, 1, 20, 4, k.set}));
    }
    // The texts that the plain vehicle has.
    for (const char* text : {"No Turret", "Engine - I.C.E.", "Standard Armor"}) {
        SearchCritRec c = anyVehicle();
        c.ExtraItems = {QLatin1String(text)};
        EXPECT_TRUE(matches(c, VehicleSpec{"V"})) << text;
    }
}

// "No Turret" ignores sponson turrets but fails when a secondary turret is mounted.
TEST(Matching, TurretRotorAndUnknownItemRules)
{
    SearchCritRec c = anyVehicle();
    c.ExtraItems = {QStringLiteral("No Turret")};
    EXPECT_TRUE(matches(c, VehicleSpec{"V", 0, 0, 1, 20, 4, [](Vehicle& v) { v.HasSponsonTurrets = -1; }}));
    EXPECT_FALSE(matches(c, VehicleSpec{"V", 0, 0, 1, 20, 4, [](Vehicle& v) { v.HasSecTurret = -1; }}));

    // Only a V.T.O.L. has a rotor; every other type stores 0 there.
    c.ExtraItems = {QStringLiteral("Standard Rotor Config")};
    EXPECT_TRUE(matches(c, VehicleSpec{"V", 3}));
    for (int16_t type : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_FALSE(matches(c, VehicleSpec{"V", type})) << type;

    // One present item suffices.
    c.ExtraItems = {QStringLiteral("Jump Jets"), QStringLiteral("Minesweeper")};
    EXPECT_TRUE(matches(c, VehicleSpec{"V", 0, 0, 1, 20, 4, [](Vehicle& v) { v.HasJumpJet = -1; }}));

    // A text in no row lets nothing pass; a flag must be True (-1).
    c.ExtraItems = {QStringLiteral("Jump Jet")};
    // "Jump Jet" is no item text, so it fails even on a vehicle with jump jets. The next check
    // shows that a flag of 1 does not count as present.
    EXPECT_FALSE(matches(c, VehicleSpec{"V", 0, 0, 1, 20, 4, [](Vehicle& v) { v.HasJumpJet = -1; }}));
    c.ExtraItems = {QStringLiteral("Jump Jets")};
    EXPECT_FALSE(matches(c, VehicleSpec{"V", 0, 0, 1, 20, 4, [](Vehicle& v) { v.HasJumpJet = 1; }}));
}

TEST(Matching, FighterItemTexts)
{
    struct Case {
        const char* text;
        std::function<void(Fighter&)> set;
    };
    const Case cases[] = {
        {"V.T.O.L. Jets", [](Fighter& f) { f.HasVTOLJets = -1; }},
        {"Engine - Fusion", [](Fighter& f) { f.EngineType = 1; }},
        {"Engine - Fusion XL", [](Fighter& f) { f.EngineType = 2; }},
        {"Ferro-Aluminum Armor", [](Fighter& f) { f.ArmorType = 1; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        SearchCritRec c = anyFighter();
        c.ExtraItems = {QLatin1String(k.text)};
        // The spec is a type 1, Inner Sphere, level 2 fighter of 50 tons and speed 5, with the
        // item set on top. The default spec lacks it.
        EXPECT_TRUE(matches(c, FighterSpec{"F", 1, 0, 2, 50, 5, k.set}));
        EXPECT_FALSE(matches(c, FighterSpec{"F"}));
    }
    for (const char* text : {"Engine - I.C.E.", "Standard Armor"}) {
        SearchCritRec c = anyFighter();
        c.ExtraItems = {QLatin1String(text)};
        EXPECT_TRUE(matches(c, FighterSpec{"F"})) << text;
    }
    // A vehicle's item is nothing a fighter has.
    SearchCritRec c = anyFighter();
    c.ExtraItems = {QStringLiteral("No Turret")};
    // A fighter is never matched by vehicle item texts, even one the plain vehicle would have.
    EXPECT_FALSE(matches(c, FighterSpec{"F"}));
}

TEST(Matching, UnitOutOfRangeMatchesNothing)
{
    // Levels 0 and 4 and bases 2 and -1 lie outside the accepted ranges. Such a unit matches no
    // criterion, and badUnitReason gives a reason for it.
    for (const VehicleSpec& v : {VehicleSpec{"V", 0, 0, 0}, VehicleSpec{"V", 0, 0, 4}, VehicleSpec{"V", 0, 2, 1},
                                 VehicleSpec{"V", 0, -1, 1}}) {
        EXPECT_FALSE(matches(anyVehicle(), v));
        EXPECT_FALSE(badUnitReason(factsOf(*test::makeVehicle(v))).isEmpty());
    }
}

TEST(Criteria, CompactionKeepsOrderAndFallsBackToThePlaceholder)
{
    CriteriaList l;
    // A new list already has one entry, the placeholder, though it holds no criteria.
    EXPECT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].Kind, kKindNone);
    EXPECT_FALSE(l.hasCriteria());
    SearchCritRec a = anyVehicle(), b = anyVehicle(), c = anyFighter(), d = anyVehicle();
    a.Tonnage = 10;
    b.Tonnage = 20;
    c.Tonnage = 30;
    d.Tonnage = 40;
    for (const SearchCritRec& x : {a, b, c, d})
        l.add(x);
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0], a); // the first one took the placeholder's place
    // Marking only flags entries; zCompactCriteria then drops the marked ones, here b and d, and
    // keeps a before c.
    l.markRemoved(1);
    l.markRemoved(3);
    l.zCompactCriteria();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0], a);
    EXPECT_EQ(l[1], c);
    // When every entry is removed, compaction puts back a default criterion rather than leaving
    // the list empty.
    l.markRemoved(0);
    l.markRemoved(1);
    l.zCompactCriteria();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0], SearchCritRec{});
    EXPECT_FALSE(l.hasCriteria());
}

TEST(Criteria, OfferedItemsPerKindAndType)
{
    struct Case {
        int16_t kind;
        // The entry is the position in the dialog's unit-type list. For fighters, entries 0 to 3
        // are the four names checked below.
        int entry;
        int count;
        const char* first;
        const char* last;
        int maxTons;
    };
    const Case cases[] = {
        {kKindVehicle, 0, 36, "No Turret", "Reactive Armor", 300},
        {kKindVehicle, 1, 31, "No Turret", "Reactive Armor", 100},
        {kKindVehicle, 2, 31, "No Turret", "Reactive Armor", 80},
        {kKindVehicle, 3, 31, "No Turret", "Reactive Armor", 50},
        {kKindVehicle, 4, 21, "No Turret", "Reactive Armor", 30},
        {kKindVehicle, 5, 16, "No Turret", "Reactive Armor", 100},
        {kKindVehicle, 6, 16, "No Turret", "Reactive Armor", 300},
        {kKindVehicle, 7, 16, "No Turret", "Reactive Armor", 300},
        {kKindVehicle, 8, 31, "No Turret", "Reactive Armor", 200},
        {kKindFighter, 0, 6, "V.T.O.L. Jets", "Ferro-Aluminum Armor", 100},
        {kKindFighter, 1, 6, "V.T.O.L. Jets", "Ferro-Aluminum Armor", 50},
        {kKindFighter, 2, 4, "Engine - Fusion", "Ferro-Aluminum Armor", 100},
        {kKindFighter, 3, 4, "Engine - Fusion", "Ferro-Aluminum Armor", 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.kind << " " << k.entry);
        QStringList items = offeredItems(k.kind, k.entry);
        EXPECT_EQ(items.size(), k.count);
        EXPECT_EQ(items.first(), QLatin1String(k.first));
        EXPECT_EQ(items.last(), QLatin1String(k.last));
        EXPECT_EQ(tonnageMaximum(k.kind, k.entry), k.maxTons);
        // removeDuplicates returns how many it removed, so 0 means no text is offered twice for an
        // entry.
        EXPECT_EQ(items.removeDuplicates(), 0);
    }
    // Entry 4 offers the texts that matching reads as HasTurret and HasSupercharger under other
    // names.
    EXPECT_EQ(offeredItems(kKindVehicle, 4).mid(0, 4),
              (QStringList{"No Turret", "Chin Turret", "Sponson Turrets", "Jet Boosters"}));
    EXPECT_EQ(offeredItems(kKindVehicle, 5).mid(0, 3), (QStringList{"No Turret", "Turret", "Engine - I.C.E."}));
    EXPECT_EQ(offeredItems(kKindVehicle, 1).mid(14, 9),
              (QStringList{"Dune Buggy Gear", "Jump Jets", "Supercharger", "Engine - I.C.E.", "Engine - Large I.C.E.",
                           "Engine - Fusion", "Engine - Large Fusion", "Engine - Fusion XL", "Engine - Large Fusion XL"}));
    // forcesClan holds for the fighter entry 3 but not for vehicle entry 3, so the rule depends on
    // kind as well as entry.
    EXPECT_TRUE(forcesClan(kKindFighter, 3));
    EXPECT_FALSE(forcesClan(kKindVehicle, 3));
    EXPECT_EQ(unitTypeEntries(kKindFighter),
              (QStringList{"All Fighters", "Conventional", "Aerospace", "OmniFighters"}));

    // Every offered text means something to the matching of its kind.
    for (int entry = 0; entry <= 8; ++entry)
        for (const QString& text : offeredItems(kKindVehicle, entry)) {
            bool meaningful = false;
            // The first setter leaves the plain vehicle; the second makes a type 3 vehicle with
            // every flag set to -1. Between them they cover the texts that test a flag or the
            // plain values.
            for (const auto& set : std::vector<std::function<void(Vehicle&)>>{
                     [](Vehicle&) {}, [](Vehicle& v) {
                         v.VhlType = 3;
                         v.HasTurret = v.HasSecTurret = v.HasSponsonTurrets = v.HasBulldozer = v.HasMinesweeper = -1;
                         v.HasCoolantSystem = v.HasMASHUnit = v.HasMobileHQ = v.HasAmphibEquip = -1;
                         v.HasSnowmobileEquip = v.HasDuneBuggyEquip = v.HasJumpJet = v.HasSupercharger = -1;
                         v.HasBridgeLayer = -1;
                     }}) {
                auto v = test::makeVehicle({"V"});
                set(*v);
                meaningful |= ProcessExtraItems({text}, factsOf(*v));
            }
            // Each text tests a single field, so one code shared by the engine, armor, bridge type
            // and rotor fields finds any coded text within codes 0 to 7. The loop stops at the
            // first match.
            for (int16_t code = 0; code < 8 && !meaningful; ++code) {
                auto v = test::makeVehicle({"V", 3});
                v->EngineType = v->ArmorType = v->BridgeLayerType = v->RotorConfig = code;
                v->HasBridgeLayer = -1;
                meaningful |= ProcessExtraItems({text}, factsOf(*v));
            }
            // A text no vehicle state can match would be offered but could only filter out every
            // unit.
            EXPECT_TRUE(meaningful) << text.toStdString();
        }
}

} // namespace
} // namespace korvath::search
