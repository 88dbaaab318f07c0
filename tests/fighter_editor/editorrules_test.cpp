// The fighter editor's rules, without a window.
#include "fighter/editorrules.h"

#include "fighter/fightercopy.h"

#include "fighter_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::ftredit;
using korvath::test::CatalogueScope;
using korvath::test::newDesign;

namespace {

// ---- typed numbers ----

struct TextCase {
    const char* typed;
    const char* expected;
    bool beep;
};

TEST(FighterEditorRules, TonnageBoxCorrection)
{
    const TextCase aerospace[] = {
        {"abc", "5", true},  {"", "5", true},      {"007", "5", true}, // 7 is no multiple of 5
        {"010", "10", false}, {"75", "75", false}, {"101", "100", true},
        {"3", "5", true},    {"12.5", "5", true},  {"25.4", "25.4", false},
    };
    for (const TextCase& c : aerospace) {
        const TextCorrection got = correctTonnageText(QString::fromLatin1(c.typed), maxTonnage(ftrtype::Aerospace));
        EXPECT_EQ(got, (TextCorrection{QString::fromLatin1(c.expected), c.beep})) << c.typed;
    }
    // A conventional fighter stops at 50 tons.
    EXPECT_EQ(correctTonnageText(QStringLiteral("75"), maxTonnage(ftrtype::Conventional)),
              (TextCorrection{QStringLiteral("50"), true}));
    EXPECT_EQ(textValue(QStringLiteral("25.4")), 25);
    EXPECT_EQ(textValue(QStringLiteral("22.5")), 22); // halves to even
}

TEST(FighterEditorRules, ThrustBoxCorrectionStopsAtThirty)
{
    const TextCase cases[] = {
        {"0", "1", true}, {"40", "30", true}, {"45", "30", true}, {"x", "1", true},
        {"007", "7", false}, {"30", "30", false}, {"-2", "1", true},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(correctThrustText(QString::fromLatin1(c.typed)),
                  (TextCorrection{QString::fromLatin1(c.expected), c.beep}))
            << c.typed;
}

TEST(FighterEditorRules, ArmorBoxKeepsLeadingZerosAndUsesSpinnerLimits)
{
    EXPECT_EQ(zCheckTextBox(QStringLiteral("99"), 10, 12, false), (TextCorrection{QStringLiteral("12"), true}));
    EXPECT_EQ(zCheckTextBox(QStringLiteral("x"), 10, 12, false), (TextCorrection{QStringLiteral("10"), true}));
    EXPECT_EQ(zCheckTextBox(QStringLiteral("011"), 10, 12, false), (TextCorrection{QStringLiteral("011"), false}));
}

// ---- engine rating kept in range by stepping the thrust ----

TEST(FighterEditorRules, ThrustCorrectionDirection)
{
    EXPECT_EQ(thrustCorrection(-10), 1);
    EXPECT_EQ(thrustCorrection(4), 1);
    EXPECT_EQ(thrustCorrection(5), 0);
    EXPECT_EQ(thrustCorrection(400), 0);
    EXPECT_EQ(thrustCorrection(401), -1);
}

// The editor steps the thrust one at a time until the rating is legal; for
// every tonnage and thrust the spinners allow this ends inside the spinner's
// range with a rating of 5 to 400.
TEST(FighterEditorRules, SteppingTheThrustAlwaysReachesALegalRating)
{
    CatalogueScope catalogue;
    for (int16_t type : {ftrtype::Conventional, ftrtype::Aerospace}) {
        for (int16_t tons = kMinTonnage; tons <= maxTonnage(type); tons += kTonnageStep) {
            for (int16_t thrust = kMinThrust; thrust <= kMaxThrustSpinner; ++thrust) {
                Fighter f;
                newDesign(f, type, tons, thrust);
                int steps = 0;
                while (int step = thrustCorrection(f.EngineRating)) {
                    ASSERT_LT(++steps, 100);
                    f.SetCruiseSpeed(static_cast<int16_t>(f.CruiseSpeed + step));
                    f.CalcEngineRating();
                }
                EXPECT_GE(f.CruiseSpeed, kMinThrust);
                EXPECT_LE(f.CruiseSpeed, kMaxThrustSpinner);
                EXPECT_GE(f.EngineRating, kMinRating);
                EXPECT_LE(f.EngineRating, kMaxRating);
            }
        }
    }
}

// ---- lists and set-up ----

TEST(FighterEditorRules, EngineListByTypeAndLevel)
{
    EXPECT_EQ(engineTypeNames(ftrtype::Conventional, 1), (QStringList{"I.C.E.", "Fusion"}));
    EXPECT_EQ(engineTypeNames(ftrtype::Conventional, 2), (QStringList{"I.C.E.", "Fusion", "Fusion XL"}));
    EXPECT_EQ(engineTypeNames(ftrtype::Aerospace, 1), (QStringList{"Fusion"}));
    EXPECT_EQ(engineTypeNames(ftrtype::Omni, 3), (QStringList{"Fusion", "Fusion XL"}));
    for (int16_t type : {ftrtype::Conventional, ftrtype::Aerospace, ftrtype::Omni})
        for (int i = 0; i < engineTypeNames(type, 3).size(); ++i)
            EXPECT_EQ(engineIndexOfType(type, engineTypeOfIndex(type, i)), i);
    EXPECT_EQ(engineTypeOfIndex(ftrtype::Aerospace, 0), 1);
    EXPECT_EQ(engineIndexOfType(ftrtype::Aerospace, 0), -1); // no I.C.E. in that list
    EXPECT_EQ(armorTypeNames(1), (QStringList{"Normal"}));
    EXPECT_EQ(armorTypeNames(2), (QStringList{"Normal", "Ferro-Aluminum"}));
}

TEST(FighterEditorRules, SetupDefaultsGiveAnAerospaceFighterTenHeatSinks)
{
    CatalogueScope catalogue;
    struct Case {
        int16_t type;
        int16_t engine;
        int16_t heatSinks; // an I.C.E. fighter's heat sinks follow its energy weapons
    } cases[] = {{ftrtype::Aerospace, 1, 10}, {ftrtype::Omni, 1, 10}, {ftrtype::Conventional, 0, 0}};
    for (const Case& c : cases) {
        Fighter f;
        f.FighterType = c.type; // as the new-fighter command leaves it
        f.SetTonnage(5);
        f.SetCruiseSpeed(1);
        applySetupDefaults(f);
        EXPECT_EQ(f.EngineType, c.engine) << c.type;
        EXPECT_EQ(f.HeatSinks, c.heatSinks) << c.type;
        EXPECT_EQ(f.HeatSinkTonnage, 0) << c.type;
    }
}

// ---- armor ----

TEST(FighterEditorRules, ArmorLimitsGiveEachWingHalfTheRemainingPoints)
{
    struct Case {
        int remaining;
        int wingAdd;
    } cases[] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}, {0, 0}, {-3, -2}};
    const std::array<int, kArmorLocations> current{4, 6, 6, 8, 10, 2};
    for (const Case& c : cases) {
        const auto limits = armorUpperLimits(current, c.remaining);
        for (int loc : {0, 3, 4, 5})
            EXPECT_EQ(limits[loc], current[loc] + c.remaining) << c.remaining << " loc " << loc;
        for (int loc : {1, 2})
            EXPECT_EQ(limits[loc], current[loc] + c.wingAdd) << c.remaining << " loc " << loc;
    }
    // A limit outside the 16-bit range is left out; the others still come.
    const auto big = armorUpperLimits({32767, 0, 0, 0, 0, 0}, 1);
    EXPECT_FALSE(big[0].has_value());
    EXPECT_EQ(big[3], 1);
}

TEST(FighterEditorRules, CockpitFloorAndMirroredWings)
{
    EXPECT_EQ(armorLocMinimum(ftrtype::Aerospace, 4), 10);
    EXPECT_EQ(armorLocMinimum(ftrtype::Omni, 4), 10);
    EXPECT_EQ(armorLocMinimum(ftrtype::Conventional, 4), 0);
    EXPECT_EQ(armorLocMinimum(ftrtype::Aerospace, 0), 0);
    EXPECT_EQ(mirroredWing(1), 2);
    EXPECT_EQ(mirroredWing(2), 1);
    EXPECT_EQ(mirroredWing(0), -1);
    EXPECT_EQ(mirroredWing(4), -1);
}

TEST(FighterEditorRules, AllocatedTextShowsTheCockpitsFreePoints)
{
    CatalogueScope catalogue;
    struct Case {
        int16_t type, loc, points;
        const char* text;
        int remaining;
    } cases[] = {{ftrtype::Aerospace, 4, 10, "0 + 10", 32}, {ftrtype::Conventional, 0, 24, "24", 8}};
    for (const Case& c : cases) {
        Fighter f;
        newDesign(f, c.type, 30, 6);
        f.SetArmorTonnage(2); // 32 points
        f.SetArmorLoc(c.loc, c.points);
        EXPECT_EQ(armorAllocatedText(f), QString::fromLatin1(c.text));
        EXPECT_EQ(armorRemaining(f), c.remaining);
    }
}

// ---- catalogue filter and tree keys ----

TEST(FighterEditorRules, CatalogueFilter)
{
    const std::array<bool, 5> all{true, true, true, true, true};
    WeaponRec w;
    w.TechBase = 1;
    w.TechLevel = 2;
    w.WpnType = 2;
    struct Case {
        int16_t base, level, restriction, type;
        bool offered;
    } cases[] = {
        {1, 2, 0, 2, true},  {1, 2, 3, 2, true},  {1, 2, 1, 2, false}, {1, 2, 2, 2, false},
        {0, 2, 0, 2, false}, {1, 3, 0, 2, false}, // entry of a higher tech level than the fighter's 2
        {1, 1, 0, 2, true},  {1, 2, 0, 5, false}, // artillery has no show box
    };
    for (const Case& c : cases) {
        w.TechBase = c.base;
        w.TechLevel = c.level;
        w.Restriction = c.restriction;
        w.WpnType = c.type;
        EXPECT_EQ(offeredToFighter(w, 1, 2, all), c.offered)
            << c.base << "/" << c.level << "/" << c.restriction << "/" << c.type;
    }
    w = WeaponRec{};
    w.TechBase = 1;
    w.TechLevel = 1;
    w.WpnType = 2;
    std::array<bool, 5> noMissiles = all;
    noMissiles[2] = false;
    EXPECT_FALSE(offeredToFighter(w, 1, 2, noMissiles));
    w.WpnType = 0;
    EXPECT_TRUE(offeredToFighter(w, 1, 2, noMissiles));
}

TEST(FighterEditorRules, TreeKeys)
{
    EXPECT_EQ(availKey(17), QStringLiteral("w17"));
    EXPECT_EQ(parseAvailKey(QStringLiteral("w17")), std::optional<int16_t>(17));
    EXPECT_FALSE(parseAvailKey(QStringLiteral("17")).has_value());
    EXPECT_FALSE(parseAvailKey(QStringLiteral("wx")).has_value());
    EXPECT_FALSE(parseAvailKey(QStringLiteral("w70000")).has_value());
    EXPECT_EQ(parseSelectedKey(QStringLiteral("w17-2")), (std::optional<std::pair<int16_t, int16_t>>({17, 2})));
    EXPECT_FALSE(parseSelectedKey(QStringLiteral("w17")).has_value());
    EXPECT_FALSE(parseSelectedKey(QStringLiteral("w17-")).has_value());
    EXPECT_FALSE(parseSelectedKey(QString()).has_value());
}

// ---- omni fighters: base items and the lock ----

// A Clan omni fighter of 50 tons, thrust 5, whose base carries a medium
// laser in the nose and is locked; the editor stands in "Primary".
struct LockedOmni {
    CatalogueScope catalogue;
    Fighter f;
    LockedOmni()
    {
        newDesign(f, ftrtype::Omni, 50, 5);
        f.Name = QStringLiteral("Veyra");
        f.AddWeapon(test::kMediumLaser);
        f.UpdateWeaponLocation(0, ftrloc::Nose, 0);
        f.SetArmorTonnage(1);
        f.SetArmorLoc(4, 26);
        f.CalcTotalTonnage();
        f.OmniBaseLocked = kTrue;
        f.ChangeOmniConfig(1);
    }
};

// A copy of a design whose editor stood on Primary starts on the base with
// the base's own values, not Primary's.
TEST(FighterEditorRules, AnOmniCopyStartsOnTheBasesOwnValues)
{
    LockedOmni omni;
    Fighter& f = omni.f;
    f.SetTCLocation(3);
    f.SetTCStatus(1);
    f.SetFuelTonnage(4);
    f.AddWeapon(test::kLargeLaser);
    f.CalcTotalTonnage();
    Fighter copy;
    zRemapFighterObjects(copy, f);
    ASSERT_EQ(copy.OmniCurrentConfig, 0);
    ASSERT_EQ(copy.HasTC, -1); // Primary's, as copied
    takeBaseWorkingValues(copy);
    EXPECT_EQ(copy.HasTC, 0);
    EXPECT_EQ(copy.FuelTonnage, 0);
    EXPECT_EQ(copy.HeatSinks, 10);
    EXPECT_EQ(test::entries(copy), test::entries(f, 0));
    EXPECT_EQ(copy.WeaponTonnage, 1.0);
    EXPECT_EQ(copy.FreeTonnage, f.GetOmniData2(10, 0));
    // Primary keeps its own.
    EXPECT_EQ(copy.GetOmniData(0, 1), -1);
    EXPECT_EQ(test::entries(copy, 1), test::entries(f, 1));
}

TEST(FighterEditorRules, BaseItemsAreProtectedOutsideTheBase)
{
    LockedOmni omni;
    Fighter& f = omni.f;
    f.AddWeapon(test::kLargeLaser);
    const auto refused = removeRefusal(f, test::kMediumLaser, 1);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->title, QStringLiteral("Unable to remove weapon"));
    EXPECT_EQ(refused->text, QStringLiteral("You may not remove this weapon since it is part of the base omni configuration."));
    EXPECT_FALSE(removeRefusal(f, test::kLargeLaser, 1).has_value());

    // In the Base configuration, and on other fighter types, every item goes.
    Fighter base;
    newDesign(base, ftrtype::Omni, 50, 5);
    base.AddWeapon(test::kMediumLaser);
    EXPECT_FALSE(removeRefusal(base, test::kMediumLaser, 1).has_value());
}

// A legal aerospace fighter to break one rule at a time: 50 tons, thrust 5,
// 2 tons of armor all placed, one medium laser in the nose.
struct LegalAero {
    CatalogueScope catalogue;
    Fighter f;
    explicit LegalAero(int16_t type = ftrtype::Aerospace)
    {
        newDesign(f, type, 50, 5);
        f.Name = QStringLiteral("Gull");
        f.AddWeapon(test::kMediumLaser);
        f.UpdateWeaponLocation(0, ftrloc::Nose, 2);
        f.SetArmorTonnage(2);
        f.SetArmorLoc(4, 42);
        f.CalcTotalTonnage();
    }
};

TEST(FighterEditorRules, SaveChecksInOrderWithTheirTexts)
{
    LegalAero legal;
    EXPECT_FALSE(saveRefusal(legal.f, legal.f.Name).has_value());

    const auto noName = saveRefusal(legal.f, QString());
    ASSERT_TRUE(noName);
    EXPECT_EQ(*noName, (Refusal{UserPrompt::Icon::Critical, "No name", "You must supply a name for this fighter!"}));

    LegalAero heavy;
    heavy.f.TotalTonnage = 50.25;
    const auto over = saveRefusal(heavy.f, heavy.f.Name);
    ASSERT_TRUE(over);
    EXPECT_EQ(*over, (Refusal{UserPrompt::Icon::Information, "Overweight", "This fighter is overweight by 0.25 tons."}));
    // Rounding noise in the sum is not an overweight; a name check comes first.
    heavy.f.TotalTonnage = 0.1 + 0.2 + 49.7 + 1e-9;
    EXPECT_FALSE(saveRefusal(heavy.f, heavy.f.Name).has_value());

    LegalAero shortArmor;
    shortArmor.f.SetArmorLoc(4, 41);
    const auto remaining = saveRefusal(shortArmor.f, shortArmor.f.Name);
    ASSERT_TRUE(remaining);
    EXPECT_EQ(*remaining, (Refusal{UserPrompt::Icon::Information, "Armor remaining",
                                   "You have not allocated all of your armor. Please do so before saving."}));

    LegalAero extraArmor;
    extraArmor.f.SetArmorLoc(4, 43);
    const auto beyond = saveRefusal(extraArmor.f, extraArmor.f.Name);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->title, QStringLiteral("Armor over-allocated"));

    LegalAero loose;
    loose.f.UpdateWeaponLocation(0, ftrloc::Unallocated, -1);
    const auto unallocated = saveRefusal(loose.f, loose.f.Name);
    ASSERT_TRUE(unallocated);
    EXPECT_EQ(*unallocated, (Refusal{UserPrompt::Icon::Information, "Unallocated equipment",
                                     "There are weapons and equipment that are not yet allocated. Please allocate "
                                     "these before saving."}));
}

TEST(FighterEditorRules, SaveRefusesAnItemInAFerroAluminumSlot)
{
    LegalAero legal;
    legal.f.UpdateWeaponLocation(0, ftrloc::LeftWing, 1);
    EXPECT_FALSE(saveRefusal(legal.f, legal.f.Name).has_value());
    // Ferro-aluminum armor takes slots 0 and 1 of both wings: an item that
    // the switch did not move out (here written in directly, as a damaged or
    // older record would hold it) blocks the save.
    legal.f.ArmorType = 1;
    const auto refused = saveRefusal(legal.f, legal.f.Name);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title, QStringLiteral("Ferro-Aluminum Armor"));
    legal.f.UpdateWeaponLocation(0, ftrloc::LeftWing, 2);
    EXPECT_FALSE(saveRefusal(legal.f, legal.f.Name).has_value());
}

TEST(FighterEditorRules, OmniSaveChecksLookAtEveryConfiguration)
{
    LockedOmni omni;
    Fighter& f = omni.f;
    EXPECT_FALSE(saveRefusal(f, f.Name).has_value());

    // Alpha carries an unallocated item while Primary is shown.
    f.ChangeOmniConfig(2);
    f.AddWeapon(test::kLargeLaser);
    f.CalcTotalTonnage();
    f.ChangeOmniConfig(1);
    const auto loose = saveRefusal(f, f.Name);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->text, QStringLiteral("There are weapons and equipment in one of the omni configurations that are "
                                          "not yet allocated. Please allocate these before saving."));

    // Alpha overweight: the omni overweight message comes first.
    f.ChangeOmniConfig(2);
    for (int i = 0; i < 8; ++i)
        f.AddWeapon(test::kLargeLaser);
    f.CalcTotalTonnage();
    ASSERT_LT(f.FreeTonnage, 0);
    f.ChangeOmniConfig(1);
    const auto heavy = saveRefusal(f, f.Name);
    ASSERT_TRUE(heavy);
    EXPECT_EQ(*heavy, (Refusal{UserPrompt::Icon::Critical, "Overweight",
                               "One of the omni configurations is overweight. You cannot save this fighter until all "
                               "configurations are legal designs."}));
}

TEST(FighterEditorRules, LockRefusalsTheModelDoesNotMake)
{
    LegalAero base(ftrtype::Omni);
    Fighter& f = base.f;
    EXPECT_FALSE(extraLockRefusal(f).has_value());

    f.SetArmorLoc(4, 43); // one point beyond what the armor buys
    const auto beyond = extraLockRefusal(f);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->title, QStringLiteral("Armor over-allocated"));
    EXPECT_EQ(beyond->icon, UserPrompt::Icon::Critical);

    // Points left to place are the model's own refusal, which comes first.
    f.SetArmorLoc(4, 41);
    EXPECT_FALSE(extraLockRefusal(f).has_value());
    f.SetArmorLoc(4, 42);

    f.UpdateWeaponLocation(0, ftrloc::RightWing, 0);
    f.ArmorType = 1;
    const auto ferro = extraLockRefusal(f);
    ASSERT_TRUE(ferro);
    EXPECT_EQ(ferro->title, QStringLiteral("Ferro-Aluminum Armor"));

    // An unallocated item is the model's refusal and comes before it.
    f.AddWeapon(test::kLargeLaser);
    EXPECT_FALSE(extraLockRefusal(f).has_value());
}

// ---- caption ----

TEST(FighterEditorRules, CaptionCarriesConfigurationAndUnsavedMark)
{
    CatalogueScope catalogue;
    Fighter f;
    EXPECT_EQ(editorCaption(f, false), QStringLiteral(" *")); // a new fighter without a name
    f.Name = QStringLiteral("Kestrel");
    EXPECT_EQ(editorCaption(f, true), QStringLiteral("Kestrel"));
    f.FighterType = ftrtype::Omni;
    const char* marks[] = {"Kestrel *", "Kestrel - P *", "Kestrel - A *", "Kestrel - B *", "Kestrel - C *",
                           "Kestrel - D *"};
    for (int16_t c = 0; c < kOmniConfigs; ++c) {
        f.OmniCurrentConfig = c;
        EXPECT_EQ(editorCaption(f, false), QString::fromLatin1(marks[c]));
    }
    f.FighterType = ftrtype::Aerospace; // only omni fighters carry the mark
    EXPECT_EQ(editorCaption(f, true), QStringLiteral("Kestrel"));
}

} // namespace
