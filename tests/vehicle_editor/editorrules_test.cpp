// The vehicle editor's rules, without a window.
#include "editor_fixture.h"

#include "vehicle/editorrules.h"

#include "core/globals.h"
#include "core/numeric.h"
#include "core/rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Formatting and reading use the C locale, so results do not depend on the machine's locale.
const QLocale kC = QLocale::c();

// ---- Numbers and boxes -----------------------------------------------------------------

TEST(NumberText, GeneralFormWithoutGrouping)
{
    // Numbers are expected in short general form without digit grouping. For example, 1234567
    // stays ungrouped, 0.1 + 0.2 prints as 0.3, and negative zero prints as 0.
    const std::pair<double, const char*> cases[] = {
        {2.25, "2.25"}, {0.5, "0.5"}, {-1.5, "-1.5"}, {10, "10"}, {1234567, "1234567"},
        {0.1 + 0.2, "0.3"}, {-0.0, "0"}, {52.5, "52.5"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(zNumberText(value, kC), QString::fromLatin1(text)) << value;
}

TEST(NumberText, TheSameLocaleReadsWhatItWrote)
{
    // The German locale writes a decimal comma and no group separator, and reading with the same
    // locale gives the number back. Surrounding spaces and exponent form are read, while letters
    // or empty text give no value.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(zNumberText(2.25, german), QStringLiteral("2,25"));
    EXPECT_EQ(zNumberText(12345.5, german), QStringLiteral("12345,5"));
    EXPECT_EQ(zReadNumber(QStringLiteral("2,25"), german), 2.25);
    EXPECT_EQ(zReadNumber(QStringLiteral(" 7.5 "), kC), 7.5);
    EXPECT_EQ(zReadNumber(QStringLiteral("1e1"), kC), 10.0);
    EXPECT_FALSE(zReadNumber(QStringLiteral("abc"), kC));
    EXPECT_FALSE(zReadNumber(QStringLiteral(""), kC));
}

// One row of the box table: the typed text, the allowed range, whether leading zeros are stripped,
// the text the box should end with, and how many beeps the correction costs.
struct BoxCase {
    const char* text;
    int16_t minimum, maximum;
    bool strip;
    const char* expected;
    int beeps;
};

TEST(CheckTextBox, CorrectsInOrderAndBeepsPerCorrection)
{
    // Each correction costs one beep. In the row with maximum -2, "5" first drops to -2 and then
    // rises to the minimum 0, giving text "0" and two beeps. A text that passes keeps its exact
    // form, spaces included.
    const BoxCase cases[] = {
        {"abc", 5, 100, true, "5", 1},     // no number: the minimum
        {"103", 5, 100, true, "100", 1},   // above: the maximum
        {"-4", 0, 100, false, "0", 1},     // below: the minimum
        {"007", 5, 100, true, "7", 0},     // zeros stripped without a beep
        {"007", 0, 100, false, "007", 0},  // armor boxes keep them
        {"0", 0, 100, true, "0", 0},       // exactly "0" becomes the minimum
        {"7.5", 0, 100, false, "7.5", 0},  // a passing text keeps its form
        {"5", 0, -2, false, "0", 2},       // a maximum below 0: both corrections
        {" 12 ", 0, 100, false, " 12 ", 0},
        {"250", 3, 200, true, "200", 1},   // crew above 200
        {"1", 3, 200, true, "3", 1},       // crew below its base
    };
    for (const BoxCase& c : cases) {
        const BoxCorrection r = zCheckTextBoxRule(QString::fromLatin1(c.text), c.minimum, c.maximum, c.strip, kC);
        EXPECT_EQ(r.text, QString::fromLatin1(c.expected)) << c.text;
        EXPECT_EQ(r.beeps, c.beeps) << c.text;
    }
}

TEST(TonnageBox, MultiplesOfFiveWithinTheTypesRange)
{
    struct Case {
        int16_t type;
        const char* text;
        const char* expected;
        int beeps;
    };
    // A value inside the range that is not a multiple of 5 falls back to the minimum, not to the
    // nearest multiple. So 12 on type 1 gives 5, and 123 on type 7 gives 100. A value above the
    // range goes to the maximum, as 103 gives 100 and 35 on type 3 gives 30.
    const Case cases[] = {
        {1, "12", "5", 1},     // wheeled: not a multiple of 5
        {7, "123", "100", 1},  // super heavy tank: back to 100
        {7, "150", "150", 0},
        {0, "103", "100", 1},
        {0, "abc", "5", 1},
        {0, "007", "5", 1},    // stripped to 7, then not a multiple of 5
        {0, "35", "35", 0},
        {3, "35", "30", 1},    // V.T.O.L.: 30 at most
    };
    for (const Case& c : cases) {
        // The range comes from tonnageRange, so these rows also rest on the per-type table checked
        // in Ranges.
        const SpinRange r = tonnageRange(c.type);
        const BoxCorrection b = tonnageBoxRule(QString::fromLatin1(c.text), r.minimum, r.maximum, c.type, kC);
        EXPECT_EQ(b.text, QString::fromLatin1(c.expected)) << c.type << " " << c.text;
        EXPECT_EQ(b.beeps, c.beeps) << c.type << " " << c.text;
    }
}

TEST(CruiseBox, OneToThirty)
{
    // The cruise box clamps to 1 through 30, and text that is not a number goes to 1. Leading
    // zeros are stripped without a beep.
    EXPECT_EQ(cruiseBoxRule(QStringLiteral("0"), kC), (BoxCorrection{QStringLiteral("1"), 1}));
    EXPECT_EQ(cruiseBoxRule(QStringLiteral("45"), kC), (BoxCorrection{QStringLiteral("30"), 1}));
    EXPECT_EQ(cruiseBoxRule(QStringLiteral("07"), kC), (BoxCorrection{QStringLiteral("7"), 0}));
    EXPECT_EQ(cruiseBoxRule(QStringLiteral("x"), kC), (BoxCorrection{QStringLiteral("1"), 1}));
    // Halves round to the even neighbour: 7.5 gives 8 and 6.5 gives 6.
    EXPECT_EQ(boxWholeNumber(QStringLiteral("7.5"), kC), 8);
    EXPECT_EQ(boxWholeNumber(QStringLiteral("6.5"), kC), 6);
}

TEST(Ranges, TonnageByTypeAndCrew)
{
    // Indexed by vehicle type. Type 7 runs from 100 to 200 t, and types 5 and 6 go up to 300 t.
    const SpinRange expected[] = {{5, 100}, {5, 80}, {5, 50}, {5, 30}, {5, 100}, {5, 300}, {5, 300}, {100, 200}};
    for (int16_t t = 0; t < 8; ++t)
        EXPECT_EQ(tonnageRange(t), expected[t]) << t;
    EditorCatalogue cat;
    auto v = makeVehicle(0, 40, 0, 3);
    // The crew box runs from the vehicle's own base crew up to 200.
    EXPECT_EQ(crewRange(*v), (SpinRange{v->BaseCrew, 200}));
}

// ---- Engine rating band ----------------------------------------------------------------

TEST(RatingBand, CapIsFiveHundredForLargeEnginesOnly)
{
    // I.C.E., Fusion, Fusion XL, Large I.C.E., Fusion XXL, Large Fusion XL,
    // Large Fusion XXL, Large Fusion.
    const int16_t caps[] = {400, 400, 400, 500, 400, 500, 500, 500};
    // Only codes 3, 5, 6 and 7, the large engines in the list above, have the 500 cap.
    for (int16_t code = 0; code < 8; ++code)
        EXPECT_EQ(ratingCap(code), caps[code]) << code;
}

TEST(RatingBand, SpeedStepsDownToTheCap)
{
    EditorCatalogue cat;
    // 100 t at speed 5 with suspension 0 gives rating 5 × 100 − 0 = 500, which is above the 400
    // cap of engine type 0 set by makeVehicle. One step down to speed 4 gives 400, and the call
    // reports a change.
    auto v = makeVehicle(0, 100, 0, 3);
    ASSERT_EQ(v->SuspensionFactor, 0);
    v->SetCruiseSpeed(5);
    v->CalcEngineRating();
    ASSERT_EQ(v->EngineRating, 500);
    EXPECT_TRUE(keepRatingInRange(*v));
    EXPECT_EQ(v->CruiseSpeed, 4);
    EXPECT_EQ(v->EngineRating, 400);

    // A large engine keeps speed 5.
    v->SetEngineType(kEngineLargeICE);
    v->SetCruiseSpeed(5);
    v->CalcEngineRating();
    EXPECT_FALSE(keepRatingInRange(*v));
    EXPECT_EQ(v->CruiseSpeed, 5);
}

TEST(RatingBand, LeavingALargeEngineLowersTheSpeed)
{
    EditorCatalogue cat;
    // 90 t × 5 = 450 fits under the large fusion cap of 500. After the switch to Fusion (cap 400)
    // the speed drops to 4, and 4 × 90 = 360.
    auto v = makeVehicle(0, 90, 0, 3);
    v->SetEngineType(kEngineLargeFusion);
    v->SetCruiseSpeed(5);
    v->CalcEngineRating();
    ASSERT_EQ(v->EngineRating, 450);
    EXPECT_FALSE(keepRatingInRange(*v));
    v->SetEngineType(kEngineFusion);
    EXPECT_TRUE(keepRatingInRange(*v));
    EXPECT_EQ(v->CruiseSpeed, 4);
    EXPECT_EQ(v->EngineRating, 360);
}

TEST(RatingBand, ASmallHoverIsRaisedStepByStep)
{
    EditorCatalogue cat;
    // A 10 t hover has suspension above 10, so at speed 1 the rating 1 × 10 − suspension is below
    // 5. The rule raises the speed until the rating reaches 5.
    auto v = makeVehicle(2, 10, 0, 3);
    ASSERT_GT(v->SuspensionFactor, 10);
    v->SetCruiseSpeed(1);
    v->CalcEngineRating();
    ASSERT_LT(v->EngineRating, 5);
    EXPECT_TRUE(keepRatingInRange(*v));
    EXPECT_GE(v->EngineRating, 5);
    // One step less would be below 5 again.
    EXPECT_LT(v->CruiseSpeed * v->Tonnage - v->SuspensionFactor - v->Tonnage, 5);
}

TEST(RatingBand, JumpJetsFollowTheSpeedDown)
{
    EditorCatalogue cat;
    auto v = makeVehicle(0, 40, 0, 3);
    // Jump jets are set to 5 while speed is 6, then the speed drops to 3. The first limit cuts the
    // jets to 3 and reports true; the second finds nothing to change.
    v->SetCruiseSpeed(6);
    int16_t on = 1;
    v->SetSpecialEQ(special::JumpJets, on);
    v->SetJumpJets(5);
    v->SetCruiseSpeed(3);
    EXPECT_TRUE(limitJumpJetsToSpeed(*v));
    EXPECT_EQ(v->NumJumpJets, 3);
    EXPECT_FALSE(limitJumpJetsToSpeed(*v));
    // The expected beeps equal the excess over the limit: 5 against 2 costs 3, while a count
    // within the limit costs none.
    EXPECT_EQ(jumpJetCorrection(2, 1), (BoxCorrection{QStringLiteral("1"), 1}));
    EXPECT_EQ(jumpJetCorrection(5, 2), (BoxCorrection{QStringLiteral("2"), 3}));
    EXPECT_EQ(jumpJetCorrection(1, 4), (BoxCorrection{QStringLiteral("1"), 0}));
}

TEST(Engines, OfferedByTechBaseAndLevel)
{
    using V = std::vector<int16_t>;
    // Level 1 offers codes 0 and 1, and level 2 adds code 2 for either base. Level 3 offers all
    // eight in the listed order 0, 1, 2, 4, 3, 7, 5, 6 rather than in numeric order.
    EXPECT_EQ(offeredEngineTypes(0, 1), (V{0, 1}));
    EXPECT_EQ(offeredEngineTypes(0, 2), (V{0, 1, 2}));
    EXPECT_EQ(offeredEngineTypes(1, 2), (V{0, 1, 2}));
    EXPECT_EQ(offeredEngineTypes(0, 3), (V{0, 1, 2, 4, 3, 7, 5, 6}));
    EXPECT_EQ(offeredEngineTypes(1, 3), (V{0, 1, 2, 4, 3, 7, 5, 6}));
}

// Takes every free item slot but leaveFree with lasers.
void fillSlots(Vehicle& v, int leaveFree)
{
    // ASSERT_TRUE here returns only from this helper, so a refused laser stops the filling while
    // the calling test goes on to its own checks.
    while (v.MaxItems - v.NumItems > leaveFree)
        ASSERT_TRUE(v.AddWeapon(MediumLaser));
}

TEST(Engines, ExtraSlotsMustFitTheFreeSlots)
{
    EditorCatalogue cat;
    PromptScope prompts;
    auto v = makeVehicle(0, 40, 0, 3);
    v->SetEngineType(kEngineFusion);
    // With every slot taken, Fusion XL needs slots the vehicle lacks, so the change is refused
    // with an information icon.
    fillSlots(*v, 0);
    const auto refusal = engineChangeRefusal(*v, kEngineFusionXL);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->title, QStringLiteral("Cannot change engine"));
    EXPECT_EQ(refusal->text, QStringLiteral("You do not have enough free item slots to add this engine."));
    EXPECT_EQ(refusal->icon, UserPrompt::Icon::Information);

    // After the XL is forced in and the slots are overdrawn, neither going back nor staying is
    // refused. Only slots beyond what the current engine already holds are counted.
    v->SetEngineType(kEngineFusionXL); // overdrawn now
    EXPECT_FALSE(engineChangeRefusal(*v, kEngineFusion));
    EXPECT_FALSE(engineChangeRefusal(*v, kEngineFusionXL));
}

// ---- Armor -------------------------------------------------------------------------------

TEST(ArmorTypes, OfferByTechBaseAndLevel)
{
    // Inner Sphere level 1 hides the armor type choice. Level 2 shows two types, Inner Sphere
    // level 3 shows six, and Clan level 3 shows two.
    EXPECT_EQ(offeredArmorTypes(0, 1).shown, false);
    EXPECT_EQ(offeredArmorTypes(0, 2).count, 2);
    EXPECT_TRUE(offeredArmorTypes(0, 2).shown);
    EXPECT_EQ(offeredArmorTypes(0, 3).count, 6);
    EXPECT_EQ(offeredArmorTypes(1, 3).count, 2);
    EXPECT_TRUE(offeredArmorTypes(1, 2).shown);
    EXPECT_EQ(armorTypeName(3), QStringLiteral("Heavy Ferro-Fibrous"));
}

TEST(ArmorTypes, RefusalCountsOnlyTheExtraSlots)
{
    EditorCatalogue cat;
    auto v = makeVehicle(0, 40, 0, 3);
    fillSlots(*v, 2);
    // From Normal, Heavy Ferro-Fibrous needs 3 slots: 2 free are too few.
    auto r = armorTypeRefusal(*v, 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, QStringLiteral("Cannot change armor"));
    EXPECT_EQ(r->text, QStringLiteral("You do not have enough free item slots to add Heavy Ferro-Fibrous armor."));
    EXPECT_FALSE(armorTypeRefusal(*v, 1)); // Ferro-Fibrous fits exactly

    // With Ferro-Fibrous in place (2 slots), Heavy needs only one more.
    v->SetArmorType(1);
    // Ferro-Fibrous took both free slots, leaving none.
    ASSERT_EQ(v->MaxItems - v->NumItems, 0);
    r = armorTypeRefusal(*v, 3);
    ASSERT_TRUE(r);
    // Removing one laser frees one slot, which is the single extra slot Heavy needs over
    // Ferro-Fibrous.
    v->RemoveWeapon(MediumLaser, 1);
    ASSERT_EQ(v->MaxItems - v->NumItems, 1);
    EXPECT_FALSE(armorTypeRefusal(*v, 3));
    // Going to a type with fewer slots is never refused.
    EXPECT_FALSE(armorTypeRefusal(*v, 0));
    EXPECT_FALSE(armorTypeRefusal(*v, 4));

    // Indexed by armor type code. Index 0 (Normal) is never a target in the loop below, so it is
    // empty.
    const char* const names[] = {"", "Ferro-Fibrous", "Light Ferro-Fibrous", "Heavy Ferro-Fibrous",
                                 "Laser Reflective", "Reactive"};
    v->SetArmorType(0);
    // Back on Normal with no free slot, each of types 1 to 5 needs at least one slot, so every one
    // is refused with its own name in the message.
    fillSlots(*v, 0);
    for (int16_t t = 1; t <= 5; ++t) {
        r = armorTypeRefusal(*v, t);
        ASSERT_TRUE(r) << t;
        EXPECT_EQ(r->text, QStringLiteral("You do not have enough free item slots to add %1 armor.")
                               .arg(QString::fromLatin1(names[t])));
    }
}

TEST(ArmorTypes, LaserReflectiveWithExactlyOneFreeSlot)
{
    EditorCatalogue cat;
    auto v = makeVehicle(0, 40, 0, 3);
    // Under Normal with one free slot, Laser Reflective fits but Reactive does not, so Reactive
    // needs more than one slot.
    fillSlots(*v, 1);
    EXPECT_FALSE(armorTypeRefusal(*v, 4));
    EXPECT_TRUE(armorTypeRefusal(*v, 5));
}

TEST(Armor, MirroredPairs)
{
    // The arguments are vehicle type and box. Boxes 1 and 2 pair on types 0 and 3, and type 7
    // pairs corners 8 with 9 and 10 with 11. A box without a partner gives -1.
    EXPECT_EQ(mirrorPartner(0, 1), 2);
    EXPECT_EQ(mirrorPartner(3, 2), 1);
    EXPECT_EQ(mirrorPartner(0, 8), -1);
    EXPECT_EQ(mirrorPartner(7, 1), -1);
    EXPECT_EQ(mirrorPartner(7, 8), 9);
    EXPECT_EQ(mirrorPartner(7, 11), 10);

    EditorCatalogue cat;
    auto v = makeVehicle(7, 150, 0, 3);
    // 10 t of armor leaves ample points. Setting corner 8 to 6 also sets corner 9, returns the
    // partner 9, and allocates 12. On type 7, box 1 has no partner, so -1 comes back and the side
    // stays 0.
    v->SetArmorTonnage(10);
    EXPECT_EQ(setMirroredArmor(*v, 8, 6), 9);
    EXPECT_EQ(v->FrontRightArmor, 6);
    EXPECT_EQ(v->FrontLeftArmor, 6);
    EXPECT_EQ(v->ArmorAllocated, 12);
    EXPECT_EQ(setMirroredArmor(*v, 1, 4), -1);
    EXPECT_EQ(v->RightArmor, 0);
}

ArmorSpinValues valuesOf(const Vehicle& v)
{
    // Stands in for reading the armor spin boxes: the current armor of each box in kArmorBoxes.
    ArmorSpinValues values{};
    for (int16_t loc : kArmorBoxes)
        values[loc] = armorAt(v, loc);
    return values;
}

// Armor points with nothing allocated.
std::unique_ptr<Vehicle> armored(int16_t type, int points, int16_t level = 3)
{
    // Type 7 needs at least 100 t, while other types use 30 t. At 16 points a ton, points / 16
    // tons gives exactly that many points.
    auto v = makeVehicle(type, type == 7 ? 100 : 30, 0, level);
    v->SetArmorTonnage(points / 16.0);
    EXPECT_EQ(v->ArmorPoints, points);
    return v;
}

TEST(ArmorMaxima, SidesTakeTheRemainderAndPairsHalfOfItRoundedDown)
{
    EditorCatalogue cat;
    auto v = armored(0, 8);
    v->SetArmorTonnage(10.0 / 16);
    ASSERT_EQ(v->ArmorPoints, 10);
    ArmorSpinValues prev{};
    // With 10 points and nothing allocated, single boxes may take all 10. The side pair may take
    // half, 5 each, because one step raises both sides.
    ArmorSpinValues max = armorMaxima(*v, valuesOf(*v), prev);
    EXPECT_EQ(max[0], 10);
    EXPECT_EQ(max[3], 10);
    EXPECT_EQ(max[1], 5);
    EXPECT_EQ(max[2], 5);
    EXPECT_EQ(max[4], 10);
    EXPECT_EQ(max[5], 10);

    // One step of the left side moves both: 8 left.
    setMirroredArmor(*v, 1, 1);
    EXPECT_EQ(v->ArmorPoints - v->ArmorAllocated, 8);

    // 3 points left: each side of the pair may rise by 1, so the pair never
    // takes more than is left.
    v->SetArmorLoc(0, 5);
    // The front rises to 5, leaving 3. Each side at 1 may rise by 3 / 2 = 1 to 2, and the front at
    // 5 may rise by 3 to 8.
    ASSERT_EQ(v->ArmorPoints - v->ArmorAllocated, 3);
    max = armorMaxima(*v, valuesOf(*v), prev);
    EXPECT_EQ(max[1], 2);
    EXPECT_EQ(max[2], 2);
    EXPECT_EQ(max[0], 8);

    // An excess lowers the maxima below the values.
    v->SetArmorLoc(0, 10);
    // The front at 10 over-allocates by 2. Its maximum becomes 10 − 2 = 8, and each side becomes 1
    // − 1 = 0, so the maxima fall below the current values.
    ASSERT_EQ(v->ArmorPoints - v->ArmorAllocated, -2);
    max = armorMaxima(*v, valuesOf(*v), prev);
    EXPECT_EQ(max[0], 8);
    EXPECT_EQ(max[1], 0);
    // Boxes the type does not use keep their maxima.
    prev[8] = 77;
    EXPECT_EQ(armorMaxima(*v, valuesOf(*v), prev)[8], 77);
}

TEST(ArmorMaxima, RotorTakesTwoAndChinTurretNeedsATurret)
{
    EditorCatalogue cat;
    // A V.T.O.L. rotor maximum is the smaller of 2 and the points: 5 points give 2, 1 gives 1, 0
    // gives 0. The chin turret box has maximum 0 until a turret is fitted.
    for (const auto& [points, rotor] : {std::pair{5, 2}, std::pair{1, 1}, std::pair{0, 0}}) {
        auto v = makeVehicle(3, 30, 0, 3);
        v->SetArmorTonnage(points / 16.0);
        const ArmorSpinValues max = armorMaxima(*v, valuesOf(*v), {});
        EXPECT_EQ(max[5], rotor) << points;
        EXPECT_EQ(max[4], 0) << points;
    }
    auto v = makeVehicle(3, 30, 0, 3);
    v->SetArmorTonnage(1);
    v->SetTurret(1);
    // With a turret and 1 t (16 points), the chin turret may take all 16.
    EXPECT_EQ(armorMaxima(*v, valuesOf(*v), {})[4], 16);
}

TEST(ArmorMaxima, SuperHeavyCorners)
{
    EditorCatalogue cat;
    // 16 points on a 100 t super heavy tank. Each paired corner may take half, 8, while the front
    // may take all 16.
    auto v = makeVehicle(7, 100, 0, 3);
    v->SetArmorTonnage(1);
    ArmorSpinValues prev{};
    prev[1] = 42;
    const ArmorSpinValues max = armorMaxima(*v, valuesOf(*v), prev);
    for (int16_t loc : {8, 9, 10, 11})
        EXPECT_EQ(max[loc], 8) << loc;
    EXPECT_EQ(max[1], 42); // the sides are not used
    EXPECT_EQ(max[0], 16);
}

TEST(ArmorLayout, PicturesAndBoxesByTypeAndTurrets)
{
    struct Case {
        int16_t type, turret, second;
        int picture;
        int frontTop, frontLeft;
        int pictureLeft;
    };
    // Columns are type, turret, second turret, picture number, the front box's top and left, and
    // the picture's left. Types 0 to 3 put the picture at 4620 and types 4 to 7 at 5280. A second
    // turret moves the front box up to 240. Type 7 uses picture 13 with or without turrets.
    const Case cases[] = {
        {0, kTrue, kFalse, 0, 360, 720, 4620},   {0, kTrue, kTrue, 9, 240, 720, 4620},
        {0, kFalse, kFalse, 1, 360, 720, 4620},  {1, kTrue, kFalse, 2, 360, 720, 4620},
        {1, kFalse, kFalse, 3, 360, 720, 4620},  {1, kTrue, kTrue, 10, 240, 720, 4620},
        {2, kTrue, kFalse, 4, 360, 660, 4620},   {2, kFalse, kFalse, 5, 360, 660, 4620},
        {2, kFalse, kTrue, 11, 240, 600, 4620},  {3, kFalse, kFalse, 6, 60, 840, 4620},
        {3, kTrue, kFalse, 12, 600, 720, 4620},  {4, kTrue, kFalse, 7, 60, 600, 5280},
        {5, kFalse, kTrue, 8, 60, 600, 5280},    {6, kTrue, kFalse, 7, 60, 600, 5280},
        {7, kFalse, kFalse, 13, 120, 600, 5280}, {7, kTrue, kTrue, 13, 120, 600, 5280},
    };
    for (const Case& c : cases) {
        const ArmorLayout l = armorLayout(c.type, c.turret, c.second);
        EXPECT_EQ(l.picture, c.picture) << c.type << c.turret << c.second;
        ASSERT_FALSE(l.boxes.empty());
        EXPECT_EQ(l.boxes.front(), (ArmorBoxPlace{0, c.frontTop, c.frontLeft}));
        EXPECT_EQ(l.pictureLeft, c.pictureLeft);
    }
    // A V.T.O.L. with a turret places box 4, the chin turret, at 120, 1080.
    const ArmorLayout chin = armorLayout(3, kTrue, kFalse);
    EXPECT_EQ(chin.boxes[4], (ArmorBoxPlace{4, 120, 1080}));
    const ArmorLayout second = armorLayout(0, kTrue, kTrue);
    EXPECT_EQ(second.boxes[1], (ArmorBoxPlace{1, 1560, 0}));
    EXPECT_EQ(second.boxes[5], (ArmorBoxPlace{5, 960, 720}));
}

TEST(ArmorLayout, WhichBoxesShow)
{
    // Box 4 shows only with a turret, and box 5 shows on a V.T.O.L. as the rotor. Type 7 hides
    // side box 1 but shows corner 10, and type 0 has no box 9.
    EXPECT_TRUE(armorBoxShown(0, kFalse, kFalse, 1));
    EXPECT_FALSE(armorBoxShown(0, kFalse, kFalse, 4));
    EXPECT_TRUE(armorBoxShown(0, kTrue, kFalse, 4));
    EXPECT_FALSE(armorBoxShown(0, kTrue, kFalse, 5));
    EXPECT_TRUE(armorBoxShown(3, kFalse, kFalse, 5)); // the rotor
    EXPECT_FALSE(armorBoxShown(7, kTrue, kFalse, 1));
    EXPECT_TRUE(armorBoxShown(7, kFalse, kFalse, 10));
    EXPECT_FALSE(armorBoxShown(0, kFalse, kFalse, 9));
}

// ---- Special equipment and turrets ----------------------------------------------------

struct ExclusionCase {
    int16_t code;                       // the box ticked
    std::vector<int16_t Vehicle::*> on; // flags already True
    const char* title;
    const char* text;                   // nullptr: accepted
};

TEST(SpecialEquipment, ExclusionsInTestOrder)
{
    // The rows fix the order of tests. For code 3 the turret is checked before the bulldozer, and
    // the bulldozer before the minesweeper. For code 9 a jump jet beside snowmobile gear still
    // yields the snowmobile message. A turret does not block jump jets, and a bulldozer does not
    // block a coolant system.
    const ExclusionCase cases[] = {
        {3, {&Vehicle::HasSecTurret}, "Unable to mount Bridge Layer",
         "You can not mount Bridge Layer equipment if there is a turret or secondary turret already mounted."},
        {3, {&Vehicle::HasMinesweeper, &Vehicle::HasBulldozer}, "Unable to mount Bridge Layer",
         "You can not mount Bridge Layer equipment if there is a bulldozer blade already mounted."},
        {3, {&Vehicle::HasMinesweeper}, "Unable to mount Bridge Layer",
         "You can not mount Bridge Layer equipment if there is a minesweeper already mounted."},
        {4, {&Vehicle::HasBridgeLayer}, "Unable to mount bulldozer blade",
         "You can not mount a bulldozer blade if there is a bridge layer already mounted."},
        {5, {&Vehicle::HasBulldozer}, "Unable to mount minesweeper",
         "You can not mount a minesweeper if there is a bulldozer blade already mounted."},
        {6, {&Vehicle::HasMobileHQ}, "Unable to mount coolant system",
         "You can not mount a coolant system if there is a Mobile HQ already mounted."},
        {7, {&Vehicle::HasCoolantSystem}, "Unable to mount MASH Unit",
         "You can not mount a MASH Unit if there is a coolant system already mounted."},
        {8, {&Vehicle::HasMASHUnit}, "Unable to mount Mobile HQ",
         "You can not mount a Mobile HQ if there is a MASH Unit already mounted."},
        {9, {&Vehicle::HasDuneBuggyEquip}, "Unable to mount amphibious equipment",
         "You can not mount amphibious equipment if there is dune buggy gear already mounted."},
        {9, {&Vehicle::HasJumpJet, &Vehicle::HasSnowmobileEquip}, "Unable to mount amphibious equipment",
         "You can not mount amphibious equipment if there is snowmobile equipment already mounted."},
        {10, {&Vehicle::HasJumpJet}, "Unable to mount dune buggy gear",
         "You can not mount dune buggy gear if there are jump jets already mounted."},
        {11, {&Vehicle::HasAmphibEquip}, "Unable to mount snowmobile equipment",
         "You can not mount snowmobile equipment if there is amphibious gear already mounted."},
        {12, {&Vehicle::HasSponsonTurrets}, "Unable to mount jump jets",
         "You can not mount jump jets if there are sponson turrets already mounted."},
        {12, {&Vehicle::HasSnowmobileEquip}, "Unable to mount jump jets",
         "You can not mount jump jets if there is snowmobile equipment already mounted."},
        {12, {&Vehicle::HasTurret}, nullptr, nullptr},
        {6, {&Vehicle::HasBulldozer}, nullptr, nullptr},
    };
    for (const ExclusionCase& c : cases) {
        // Each row gets a fresh vehicle, so flags set for one row never reach the next.
        Vehicle v;
        // Each pointer-to-member picks a flag, which is set to kTrue.
        for (auto flag : c.on)
            v.*flag = kTrue;
        const auto r = specialEquipmentRefusal(v, c.code);
        if (!c.text) {
            EXPECT_FALSE(r) << c.code;
            continue;
        }
        ASSERT_TRUE(r) << c.code;
        EXPECT_EQ(r->icon, UserPrompt::Icon::Critical);
        EXPECT_EQ(r->title, QString::fromLatin1(c.title));
        EXPECT_EQ(r->text, QString::fromLatin1(c.text));
    }
}

TEST(SpecialEquipment, OnlyTrueFlagsExclude)
{
    Vehicle v;
    v.HasTurret = 1; // a flag that is not -1 does not count
    EXPECT_FALSE(specialEquipmentRefusal(v, special::BridgeLayer));
}

TEST(Turrets, ExclusionsHoldBothWays)
{
    Vehicle v;
    // A bridge layer blocks main and secondary turrets but not sponsons. Jump jets block sponsons,
    // matching the jump-jet refusal for sponsons seen in the equipment table.
    EXPECT_FALSE(turretRefusal(v, TurretKind::Main));
    v.HasBridgeLayer = kTrue;
    auto r = turretRefusal(v, TurretKind::Main);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, QStringLiteral("Unable to mount turret"));
    EXPECT_TRUE(turretRefusal(v, TurretKind::Secondary));
    EXPECT_FALSE(turretRefusal(v, TurretKind::Sponson));
    v.HasJumpJet = kTrue;
    r = turretRefusal(v, TurretKind::Sponson);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("You can not mount sponson turrets if there are jump jets already mounted."));
}

// ---- Targeting computer ------------------------------------------------------------------

TEST(TargetingComputer, LocationsFollowTheTurrets)
{
    Vehicle v;
    // A V.T.O.L. lists Nose through Tail as codes 0 to 3, then Body with code 99, for five
    // entries.
    v.VhlType = 3;
    auto list = tcLocations(v);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], (LocationEntry{QStringLiteral("Nose"), 0}));
    EXPECT_EQ(list[3], (LocationEntry{QStringLiteral("Tail"), 3}));
    EXPECT_EQ(list[4], (LocationEntry{QStringLiteral("Body"), 99}));

    v.VhlType = 0;
    v.HasTurret = kTrue;
    v.HasSecTurret = kTrue;
    // A ground vehicle with both turrets lists seven entries, with the turrets at codes 4 and 5
    // and Body last. tcLocationIndex maps a code to its list position, and an unknown code such as
    // 42 maps to 0.
    list = tcLocations(v);
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[4], (LocationEntry{QStringLiteral("Main Turret"), 4}));
    EXPECT_EQ(list[5], (LocationEntry{QStringLiteral("Secondary Turret"), 5}));
    EXPECT_EQ(tcLocationIndex(list, 99), 6);
    EXPECT_EQ(tcLocationIndex(list, 2), 2);
    EXPECT_EQ(tcLocationIndex(list, 42), 0);

    // Location 5 is valid while the secondary turret exists, so nothing moves. Without that turret
    // the computer moves to 0 and the call reports true. Body (99) stays valid even with no
    // turrets.
    v.TCLocation = 5;
    EXPECT_FALSE(relocateTargetingComputer(v));
    v.HasSecTurret = kFalse;
    EXPECT_TRUE(relocateTargetingComputer(v));
    EXPECT_EQ(v.TCLocation, 0);
    v.TCLocation = 99;
    v.HasTurret = kFalse;
    EXPECT_FALSE(relocateTargetingComputer(v));
    EXPECT_EQ(v.TCLocation, 99);
}

// ---- Catalogue and items -------------------------------------------------------------------

TEST(Catalogue, OfferByTechBaseLevelRestrictionAndCategory)
{
    EditorCatalogue cat;
    using V = std::vector<int16_t>;
    int steps = 0;
    // The progress callback is expected to end on the catalogue size. The lists are indexed by
    // category: 0 energy, 1 ballistic, 2 missile, 3 equipment, 4 ammunition, 5 artillery.
    ValidWeaponLists l = zValidWeaponLists(0, 2, 0, [&](int n) { steps = n; });
    EXPECT_EQ(steps, EdCatalogueSize);
    // Inner Sphere level 2 offers the level-1 and level-2 lasers but neither the level-3 pulse
    // laser nor the Clan laser.
    EXPECT_EQ(l[0], (V{MediumLaser, LargeLaser}));
    EXPECT_EQ(l[1], (V{Autocannon}));              // no naval gun on a tracked vehicle
    EXPECT_EQ(l[4], (V{AutocannonAmmo}));
    EXPECT_EQ(l[5], (V{ArrowIV}));
    for (const auto& list : l)
        for (int16_t n : list)
            EXPECT_NE(n, OddCategory);

    l = zValidWeaponLists(0, 1, 5, {});
    EXPECT_EQ(l[0], (V{MediumLaser}));
    EXPECT_EQ(l[1], (V{Autocannon, NavalGun}));   // a naval ship may carry it
    EXPECT_TRUE(l[5].empty());

    // For the Clan base only Clan entries appear, so the Inner Sphere autocannon and equipment are
    // left out.
    l = zValidWeaponLists(1, 3, 7, {});
    EXPECT_EQ(l[0], (V{ClanLaser}));
    EXPECT_EQ(l[3], (V{ClanProbe}));
    EXPECT_TRUE(l[1].empty());
    EXPECT_EQ(categoryNodeText(2), QStringLiteral("Missile Weapons"));
}

TEST(Keys, ReadBack)
{
    // The catalogue key is "w" plus the number, and an item key adds "-" and the item's ordinal.
    // keyWeapon reads either form, while keyItem needs the ordinal. 99999 is beyond int16_t, so
    // that key is rejected.
    EXPECT_EQ(catalogueKey(17), QStringLiteral("w17"));
    EXPECT_EQ(itemKey(17, 2), QStringLiteral("w17-2"));
    EXPECT_EQ(keyWeapon(QStringLiteral("w17")), 17);
    EXPECT_EQ(keyWeapon(QStringLiteral("w17-2")), 17);
    EXPECT_FALSE(keyWeapon(QStringLiteral("node3")));
    EXPECT_FALSE(keyWeapon(QString()));
    EXPECT_EQ(keyItem(QStringLiteral("w17-2")), (std::pair<int16_t, int16_t>{17, 2}));
    EXPECT_FALSE(keyItem(QStringLiteral("w17")));
    EXPECT_FALSE(keyItem(QStringLiteral("w99999-1")));
}

TEST(SelectedTree, LocationsInOrderItemsSortedAsText)
{
    EditorCatalogue cat;
    PromptScope prompts;
    auto v = makeVehicle(3, 30, 0, 3);
    EXPECT_TRUE(selectedEquipmentTree(*v).empty());
    // Cargo takes items 0 to 9, then ammunition is 10, the laser 11 and the probe 12. The two
    // calls below put the laser in the chin turret (4) and the probe on the mast mount (5).
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(v->AddWeapon(CargoSpace));
    ASSERT_TRUE(v->AddWeapon(AutocannonAmmo));
    ASSERT_TRUE(v->AddWeapon(MediumLaser));
    ASSERT_TRUE(v->AddWeapon(BeagleProbe));
    v->SetTurret(1);
    v->SetMastMount(1);
    v->UpdateWeaponLocation(11, 4);
    v->UpdateWeaponLocation(12, 5);

    const auto tree = selectedEquipmentTree(*v);
    // The ammunition appears under Body without being placed. Items sort as text, so "#10" comes
    // before "#2", while each key keeps the item's real ordinal.
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[0].text, QStringLiteral("Not Allocated"));
    EXPECT_EQ(tree[1].text, QStringLiteral("Body"));
    EXPECT_EQ(tree[2].text, QStringLiteral("Chin Turret"));
    EXPECT_EQ(tree[3].text, QStringLiteral("Mast Mount"));
    ASSERT_EQ(tree[0].items.size(), 10u);
    EXPECT_EQ(tree[0].items[0].text, QStringLiteral("Cargo Space (#1)"));
    EXPECT_EQ(tree[0].items[1].text, QStringLiteral("Cargo Space (#10)"));
    EXPECT_EQ(tree[0].items[2].text, QStringLiteral("Cargo Space (#2)"));
    EXPECT_EQ(tree[0].items[1].key, QStringLiteral("w%1-10").arg(CargoSpace));
    EXPECT_EQ(tree[1].items[0].text, QStringLiteral("Ammo AC/10 (#1)"));

    auto ship = makeVehicle(5, 100, 0, 3);
    ASSERT_TRUE(ship->AddWeapon(MediumLaser));
    // On a naval type 5 vehicle, location 0 is named Bow.
    ship->UpdateWeaponLocation(0, 0);
    EXPECT_EQ(selectedEquipmentTree(*ship)[0].text, QStringLiteral("Bow"));
}

// ---- Allocation -------------------------------------------------------------------------------

TEST(Allocation, AmmunitionOnlyInTheBody)
{
    EditorCatalogue cat;
    auto v = makeVehicle(0, 40, 0, 3);
    // The last argument is the number of items already in the location. Ammunition is refused at
    // location 0 but accepted in Body (99). A secondary turret accepts a laser even with 3 items
    // present.
    const auto r = allocationRefusal(*v, 0, AutocannonAmmo, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, QStringLiteral("Unable to add item"));
    EXPECT_EQ(r->text, QStringLiteral("Ammunition may only be added to the Body location on a vehicle."));
    EXPECT_FALSE(allocationRefusal(*v, 99, AutocannonAmmo, 0));
    EXPECT_FALSE(allocationRefusal(*v, 5, MediumLaser, 3)); // a secondary turret takes any number
}

TEST(Allocation, MastMountTakesOneItemFromItsList)
{
    EditorCatalogue cat;
    auto v = makeVehicle(3, 30, 0, 3);
    EXPECT_EQ(zMastMountItems(0), (QStringList{QStringLiteral("Beagle Active Probe"),
                                               QStringLiteral("Bloodhound Active Probe"),
                                               QStringLiteral("C(3) Slave")}));
    EXPECT_EQ(zMastMountItems(1), (QStringList{QStringLiteral("Active Probe"), QStringLiteral("Watchdog System")}));
    // On a V.T.O.L., location 5 is the mast mount. Its list depends on tech base, index 0 for
    // Inner Sphere and 1 for Clan. One item already there refuses any other, and an item not on
    // the list is refused with the list joined by CR LF and tabs.
    EXPECT_FALSE(allocationRefusal(*v, 5, BloodhoundProbe, 0));
    auto r = allocationRefusal(*v, 5, BeagleProbe, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, QStringLiteral("Only one item allowed"));
    EXPECT_EQ(r->text, QStringLiteral("You may not put this item in the mast-mount since there is already an item "
                                      "here. You may only have one item in the mast-mount"));
    r = allocationRefusal(*v, 5, MediumLaser, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, QStringLiteral("Unable to add item"));
    EXPECT_EQ(r->text, QStringLiteral("You may not put this item in a mast mount, only the following items are "
                                      "allowed in a mast mount:\r\n\r\n\t- Beagle Active Probe\r\n"
                                      "\t- Bloodhound Active Probe\r\n\t- C(3) Slave\r\n"));
    EXPECT_EQ(r->icon, UserPrompt::Icon::Critical);
}

TEST(Allocation, SponsonsBalanceByTonnage)
{
    EditorCatalogue cat;
    // A 1 t laser balances two 0.5 t items. 0.1 + 0.2 balances 0.3, so the comparison allows for
    // floating-point rounding.
    EXPECT_TRUE(sponsonsBalanced(itemsTonnage({MediumLaser}), itemsTonnage({HalfTonItem, HalfTonItem})));
    EXPECT_FALSE(sponsonsBalanced(itemsTonnage({MediumLaser}), itemsTonnage({})));
    EXPECT_TRUE(sponsonsBalanced(0.1 + 0.2, 0.3));
    EXPECT_EQ(unbalancedSponsonsRefusal().title, QStringLiteral("Unbalanced Sponson Turrets"));
    EXPECT_EQ(unbalancedSponsonsRefusal().text,
              QStringLiteral("Your sponson turrets are not properly balanced. You must have the same tonnage of "
                             "equipment in each of the sponson turrets. This equipment does not need to be the "
                             "same type, just have the same total weight."));
}

// ---- Free tonnage and save checks ----------------------------------------------------------

TEST(FreeTonnage, ColourStates)
{
    // Zero or more free tons is Normal. Below 0 but above -1 is Over. At -1 or less the display
    // flashes.
    EXPECT_EQ(freeTonnageState(0), FreeTonnageState::Normal);
    EXPECT_EQ(freeTonnageState(3.5), FreeTonnageState::Normal);
    EXPECT_EQ(freeTonnageState(-0.25), FreeTonnageState::Over);
    EXPECT_EQ(freeTonnageState(-0.75), FreeTonnageState::Over);
    EXPECT_EQ(freeTonnageState(-1), FreeTonnageState::Flashing);
    EXPECT_EQ(freeTonnageState(-1.25), FreeTonnageState::Flashing);
}

class SaveCheckTest : public ::testing::Test {
protected:
    // A design that passes: named, within weight, all armor on, items placed.
    void SetUp() override
    {
        // 1 t of armor gives 16 points, all put on the front, and the one laser is placed at
        // location 0.
        v = makeVehicle(0, 40, 0, 3);
        v->SetArmorTonnage(1);
        v->SetArmorLoc(0, 16);
        ASSERT_TRUE(v->AddWeapon(MediumLaser));
        v->UpdateWeaponLocation(0, 0);
        v->CalcTotalTonnage();
        ASSERT_LE(v->TotalTonnage, v->Tonnage);
    }
    // Gift 0 is the default; tests pass 1 to turn the gift note off.
    SaveCheck check(const QString& name, int16_t gift = 0) { return zValidateSaveRule(*v, name, gift, kC); }
    EditorCatalogue cat;
    PromptScope prompts;
    std::unique_ptr<Vehicle> v;
};

TEST_F(SaveCheckTest, AGoodDesignPassesAndTakesTheName)
{
    // A passing check also stores the name in the vehicle.
    const SaveCheck c = check(QStringLiteral("Brovask"));
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.messages.empty());
    EXPECT_EQ(v->Name, QStringLiteral("Brovask"));
}

TEST_F(SaveCheckTest, TheNameIsCheckedFirst)
{
    // The vehicle is now overweight, has unallocated armor (80 points with 16 placed) and an
    // unplaced laser. The empty name alone is reported, so the name check comes first and ends the
    // check.
    v->SetArmorTonnage(5);
    v->TotalTonnage = v->Tonnage + 3;
    ASSERT_TRUE(v->AddWeapon(MediumLaser));
    const SaveCheck c = check(QString());
    EXPECT_FALSE(c.ok);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0], (Refusal{UserPrompt::Icon::Critical, QStringLiteral("No name"),
                                      QStringLiteral("You must supply a name for this vehicle!")}));
}

TEST_F(SaveCheckTest, WeightAndTheGiftTonnage)
{
    // 1 t over is refused as overweight. 0.75 t over passes with a note about the one-ton gift,
    // and gift 1 drops the note, so exactly 1 t is outside the gift.
    v->TotalTonnage = v->Tonnage + 1;
    SaveCheck c = check(QStringLiteral("X"));
    EXPECT_FALSE(c.ok);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].title, QStringLiteral("Overweight"));
    EXPECT_EQ(c.messages[0].text, QStringLiteral("This vehicle is overweight by 1 tons."));

    v->TotalTonnage = v->Tonnage + 0.75;
    c = check(QStringLiteral("X"));
    EXPECT_TRUE(c.ok);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].title, QStringLiteral("Within 'Gift' Range"));
    EXPECT_EQ(c.messages[0].text,
              QStringLiteral("This vehicle is overweight by 0.75 but falls under the one ton 'Korvath Gift "
                             "Tonnage'. The vehicle is a valid design. The gift tonnage exists for poorly "
                             "templated stock vehicles made by people who can't add."));
    c = check(QStringLiteral("X"), 1);
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.messages.empty());
}

TEST_F(SaveCheckTest, ArmorMustBeAllocatedExactly)
{
    // 15 of 16 points placed reports armor remaining, and 17 reports over-allocation.
    v->SetArmorLoc(0, 15);
    SaveCheck c = check(QStringLiteral("X"));
    EXPECT_FALSE(c.ok);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].title, QStringLiteral("Armor remaining"));
    EXPECT_EQ(c.messages[0].text,
              QStringLiteral("You have not allocated all of your armor. Please do so before saving."));

    v->SetArmorLoc(0, 17);
    c = check(QStringLiteral("X"));
    EXPECT_FALSE(c.ok);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].title, QStringLiteral("Armor over-allocated"));
}

TEST_F(SaveCheckTest, EveryItemNeedsALocation)
{
    // A second laser stays unplaced, which alone fails the check.
    ASSERT_TRUE(v->AddWeapon(MediumLaser));
    const SaveCheck c = check(QStringLiteral("X"));
    EXPECT_FALSE(c.ok);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].title, QStringLiteral("Unallocated equipment"));
    EXPECT_EQ(c.messages[0].text, QStringLiteral("There are weapons and equipment that are not yet allocated. "
                                                 "Please allocate these before saving."));
}

} // namespace
