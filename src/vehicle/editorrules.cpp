/*
 * Holds the vehicle editor's rules apart from its widgets: correcting typed numbers, chassis and
 * engine limits, armor maxima and box placement, exclusions between special equipment and turrets,
 * catalogue filtering, tree keys, allocation limits and the save check. Most functions only read
 * their inputs. Those taking a Vehicle& change it through its setters and report whether they did.
 * Objections come back as Refusal values that the caller shows with showRefusal, so the rules run
 * without a window. The save check collects its messages in order and stops at the first blocking
 * one.
 */
#include "editorrules.h"

#include "vehicle.h"

#include "core/globals.h"
#include "core/names.h"
#include "core/numeric.h"
#include "core/rules.h"

#include <algorithm>
#include <cmath>

namespace korvath {

namespace {

using Icon = UserPrompt::Icon;

// Only kTrue counts; any other non-zero value is false.
bool isTrue(int16_t flag) { return flag == kTrue; }

} // namespace

void showRefusal(const Refusal& r)
{
    prompt().message(r.icon, r.title, r.text, UserPrompt::Buttons::Ok);
}

// ---- Numbers ---------------------------------------------------------------------

BoxCorrection zCheckTextBoxRule(const QString& text, int16_t minimum, int16_t maximum,
                                bool stripZeros, const QLocale& locale)
{
    // Each correction adds a beep. With minimum 5 and maximum 100: "abc" becomes "5", "150"
    // becomes "100", "2" becomes "5".
    BoxCorrection c{text, 0};
    const QString minText = QString::number(minimum);
    if (!zReadNumber(c.text, locale)) {
        ++c.beeps;
        c.text = minText;
    }
    // The minimum's own text is readable, so after the first step the text always reads.
    if (*zReadNumber(c.text, locale) > maximum) {
        ++c.beeps;
        c.text = QString::number(maximum);
    }
    if (*zReadNumber(c.text, locale) < minimum) {
        ++c.beeps;
        c.text = minText;
    }
    // Leading zeros go after the range checks: "0050" reads 50, passes, and becomes "50"; all-zero
    // text such as "00" ends as the minimum.
    if (stripZeros) {
        for (;;) {
            if (c.text.isEmpty()) {
                c.text = minText;
                break;
            }
            if (!c.text.startsWith(QLatin1Char('0')))
                break;
            if (c.text == QLatin1String("0")) {
                c.text = minText;
                break;
            }
            c.text.remove(0, 1);
        }
    }
    return c;
}

int32_t boxWholeNumber(const QString& text, const QLocale& locale)
{
    const auto v = zReadNumber(text, locale);
    // Unreadable text gives 0.
    return v ? toInt32(*v) : 0;
}

BoxCorrection tonnageBoxRule(const QString& text, int16_t minimum, int16_t maximum,
                             int16_t vhlType, const QLocale& locale)
{
    BoxCorrection c = zCheckTextBoxRule(text, minimum, maximum, true, locale);
    // A value off the step is reset to the starting tonnage, not the nearest multiple; "100" and
    // "5" are the minima tonnageRange gives for type 7 and the others.
    if (boxWholeNumber(c.text, locale) % kTonnageStep != 0) {
        c.text = vhlType == 7 ? QStringLiteral("100") : QStringLiteral("5");
        ++c.beeps;
    }
    return c;
}

BoxCorrection cruiseBoxRule(const QString& text, const QLocale& locale)
{
    // The same steps as the shared correction with the speed's bounds.
    return zCheckTextBoxRule(text, kMinSpeed, kMaxSpeed, true, locale);
}

// ---- Chassis ---------------------------------------------------------------------

SpinRange tonnageRange(int16_t vhlType)
{
    // Maxima are indexed by vehicle type; type 5 gives {5, 300}, and a type outside 0–7 gets {5,
    // 100}.
    static constexpr int16_t maxima[] = {100, 80, 50, 30, 100, 300, 300, 200};
    if (vhlType < 0 || vhlType > 7)
        return {5, 100};
    return {static_cast<int16_t>(vhlType == 7 ? 100 : 5), maxima[vhlType]};
}

SpinRange crewRange(const Vehicle& v)
{
    // The crew may not drop below the chassis's base crew.
    return {v.BaseCrew, kMaxCrew};
}

int16_t ratingCap(int16_t engineType)
{
    return zIsLargeEngine(engineType) ? 500 : 400;
}

bool keepRatingInRange(Vehicle& v)
{
    bool moved = false;
    for (;;) {
        const int16_t cap = ratingCap(v.EngineType);
        int16_t speed = v.CruiseSpeed;
        // One step at a time: the speed falls while the rating is above its cap and rises while it
        // is below kMinRating, with the rating recomputed after each step. The loop ends once the
        // rating is in range or the speed reaches kMinSpeed or kMaxSpeed.
        if (v.EngineRating >= kMinRating && v.EngineRating > cap && speed > kMinSpeed)
            --speed;
        else if (v.EngineRating < kMinRating && speed < kMaxSpeed)
            ++speed;
        else
            return moved;
        v.SetCruiseSpeed(speed);
        v.CalcEngineRating();
        moved = true;
    }
}

bool limitJumpJetsToSpeed(Vehicle& v)
{
    // Only a vehicle flagged with jump jets is limited; the count may equal the cruise speed.
    if (!isTrue(v.HasJumpJet) || v.NumJumpJets <= v.CruiseSpeed)
        return false;
    v.SetJumpJets(v.CruiseSpeed);
    return true;
}

std::vector<int16_t> offeredEngineTypes(int16_t techBase, int16_t techLevel)
{
    // Level 3 offers every type whatever the base, the large engines included; a non-zero base or
    // level 2 adds XL; base 0 below level 2 gets only ICE and Fusion.
    if (techLevel == 3)
        return {kEngineICE, kEngineFusion, kEngineFusionXL, kEngineFusionXXL,
                kEngineLargeICE, kEngineLargeFusion, kEngineLargeFusionXL, kEngineLargeFusionXXL};
    if (techBase != 0 || techLevel >= 2)
        return {kEngineICE, kEngineFusion, kEngineFusionXL};
    return {kEngineICE, kEngineFusion};
}

std::optional<Refusal> engineChangeRefusal(const Vehicle& v, int16_t newEngineType)
{
    // Only a growth in slots is checked: a new engine taking 3 slots over one taking 1 needs 2, so
    // with MaxItems 10 and NumItems 9 (1 free) it is refused. A smaller engine is never refused.
    const int need = zEngineSlots(newEngineType, v.TechBase) - zEngineSlots(v.EngineType, v.TechBase);
    const int freeSlots = v.MaxItems - v.NumItems;
    if (need > 0 && freeSlots < need)
        return Refusal{Icon::Information, QStringLiteral("Cannot change engine"),
                       QStringLiteral("You do not have enough free item slots to add this engine.")};
    return std::nullopt;
}

// ---- Armor -------------------------------------------------------------------------

int16_t armorTypeSlots(int16_t armorType)
{
    static constexpr int16_t taken[] = {0, 2, 1, 3, 1, 2};
    // Unknown armor types take no slots.
    return armorType >= 0 && armorType <= 5 ? taken[armorType] : 0;
}

QString armorTypeName(int16_t armorType)
{
    static const char* const names[] = {"Normal", "Ferro-Fibrous", "Light Ferro-Fibrous",
                                        "Heavy Ferro-Fibrous", "Laser Reflective", "Reactive"};
    return armorType >= 0 && armorType <= 5 ? QString::fromLatin1(names[armorType]) : QString();
}

ArmorTypeOffer offeredArmorTypes(int16_t techBase, int16_t techLevel)
{
    // The base is tested first, so a non-zero base gets the same offer at every level.
    if (techBase != 0)
        return {2, true};
    if (techLevel >= 3)
        return {6, true};
    return {2, techLevel >= 2};
}

std::optional<Refusal> armorTypeRefusal(const Vehicle& v, int16_t newArmorType)
{
    // As with engines, only extra slots count; changing to a type that takes fewer slots is always
    // allowed.
    const int need = armorTypeSlots(newArmorType) - armorTypeSlots(v.ArmorType);
    const int freeSlots = v.MaxItems - v.NumItems;
    if (need <= 0 || freeSlots >= need)
        return std::nullopt;
    return Refusal{Icon::Information, QStringLiteral("Cannot change armor"),
                   QStringLiteral("You do not have enough free item slots to add %1 armor.")
                       .arg(armorTypeName(newArmorType))};
}

int16_t mirrorPartner(int16_t vhlType, int16_t loc)
{
    // Type 7 mirrors its four corner locations; other types mirror only 1 and 2. Front, rear and
    // turrets have no partner.
    if (vhlType == 7) {
        switch (loc) {
        case 8: return 9;
        case 9: return 8;
        case 10: return 11;
        case 11: return 10;
        default: return -1;
        }
    }
    if (loc == 1)
        return 2;
    if (loc == 2)
        return 1;
    return -1;
}

int16_t armorAt(const Vehicle& v, int16_t loc)
{
    switch (loc) {
    case 0: return v.FrontArmor;
    case 1: return v.LeftArmor;
    case 2: return v.RightArmor;
    case 3: return v.RearArmor;
    case 4: return v.TurretArmor;
    case 5: return v.SecTurretArmor;
    case 8: return v.FrontRightArmor;
    case 9: return v.FrontLeftArmor;
    case 10: return v.RearRightArmor;
    case 11: return v.RearLeftArmor;
    // Any location without an armor field, 6 and 7 included, reads 0.
    default: return 0;
    }
}

ArmorSpinValues armorMaxima(const Vehicle& v, const ArmorSpinValues& values,
                            const ArmorSpinValues& previous)
{
    // Locations not set below keep their previous maxima: 6 and 7 always, 1 and 2 for type 7, 8–11
    // for the others.
    ArmorSpinValues max = previous;
    // Negative when more armor is allocated than provided, which pulls every maximum below its
    // current value.
    const int16_t remaining = ck16(static_cast<long long>(v.ArmorPoints) - v.ArmorAllocated);
    // Each side of a pair moves with the other, so each may take half of
    // what is left, rounded down (floor also for an excess).
    const int halfRemaining = static_cast<int>(std::floor(remaining / 2.0));
    auto plus = [&](int16_t loc, long long extra) { max[loc] = ck16(values[loc] + extra); };

    plus(0, remaining);
    plus(3, remaining);
    if (v.VhlType == 7) {
        for (int16_t loc : {8, 9, 10, 11})
            plus(loc, halfRemaining);
    } else {
        plus(2, halfRemaining);
        plus(1, halfRemaining);
    }
    if (v.VhlType != 3) {
        plus(4, remaining);
        plus(5, remaining);
    } else {
        // The rotor location is held between 0 and kMaxRotorArmor, and without a turret location 4
        // may hold nothing.
        const long long rotor = static_cast<long long>(values[5]) + remaining;
        max[5] = static_cast<int16_t>(std::clamp<long long>(rotor, 0, kMaxRotorArmor));
        if (isTrue(v.HasTurret))
            plus(4, remaining);
        else
            max[4] = 0;
    }
    return max;
}

int16_t setMirroredArmor(Vehicle& v, int16_t loc, int16_t points)
{
    // The partner is given the same points, and its code (or -1) is returned so the caller can
    // update that box too.
    v.SetArmorLoc(loc, points);
    const int16_t partner = mirrorPartner(v.VhlType, loc);
    if (partner >= 0)
        v.SetArmorLoc(partner, points);
    return partner;
}

ArmorLayout armorLayout(int16_t vhlType, int16_t hasTurret, int16_t hasSecTurret)
{
    const bool turret = isTrue(hasTurret);
    const bool second = isTrue(hasSecTurret);
    ArmorLayout layout;
    // Types below 4 use one left position and the rest another; a type outside 0–7 keeps only this
    // and the default picture and boxes.
    layout.pictureLeft = vhlType < 4 ? 4620 : 5280;
    using P = std::vector<ArmorBoxPlace>;
    switch (vhlType) {
    case 0:
    case 1:
        // Picture: with a second turret, 9 for type 0 and 10 for type 1 whatever the main turret;
        // else type·2 with a turret and type·2+1 without. Each box is a location code followed by
        // two placement numbers.
        layout.picture = second ? (vhlType == 0 ? 9 : 10) : turret ? vhlType * 2 : vhlType * 2 + 1;
        layout.boxes = second ? P{{0, 240, 720}, {1, 1560, 0}, {2, 1560, 1200}, {3, 2760, 720}, {4, 2280, 720}, {5, 960, 720}}
                              : P{{0, 360, 720}, {1, 840, 120}, {2, 840, 1320}, {3, 2800, 720}, {4, 2160, 720}};
        break;
    case 2:
        layout.picture = second ? 11 : turret ? 4 : 5;
        layout.boxes = second ? P{{0, 240, 600}, {1, 1560, 0}, {2, 1560, 1120}, {3, 2760, 600}, {4, 2280, 600}, {5, 960, 600}}
                              : P{{0, 360, 660}, {1, 840, 60}, {2, 840, 1260}, {3, 2800, 660}, {4, 2160, 660}};
        break;
    case 3:
        layout.picture = turret ? 12 : 6;
        layout.boxes = turret ? P{{0, 600, 720}, {1, 1560, 120}, {2, 1560, 1320}, {3, 2640, 720}, {4, 120, 1080}, {5, 1200, 720}}
                              : P{{0, 60, 840}, {1, 480, 360}, {2, 480, 1260}, {3, 2400, 840}, {5, 960, 840}};
        break;
    case 4:
    case 5:
    case 6:
        layout.picture = turret ? 7 : 8;
        layout.boxes = P{{0, 60, 600}, {1, 840, 120}, {2, 840, 1080}, {3, 2640, 600}, {4, 1560, 600}};
        break;
    case 7:
        // Type 7 ignores both turret flags here and places boxes for 4 and 5; armorBoxShown
        // decides which ones appear.
        layout.picture = 13;
        layout.boxes = P{{0, 120, 600}, {3, 2760, 600}, {4, 1920, 600}, {5, 1200, 600},
                         {9, 840, 0}, {8, 840, 1200}, {11, 2280, 0}, {10, 2280, 1200}};
        break;
    default:
        break;
    }
    return layout;
}

bool armorBoxShown(int16_t vhlType, int16_t hasTurret, int16_t hasSecTurret, int16_t loc)
{
    switch (loc) {
    case 0:
    case 3: return true;
    case 1:
    case 2: return vhlType != 7;
    case 4: return isTrue(hasTurret);
    // Location 5 also shows for type 3 without a second turret, where armorMaxima limits it by
    // kMaxRotorArmor.
    case 5: return isTrue(hasSecTurret) || vhlType == 3;
    case 8:
    case 9:
    case 10:
    case 11: return vhlType == 7;
    default: return false;
    }
}

// ---- Special equipment and turrets ----------------------------------------------

namespace {

// One blocking condition of a special item; it blocks when either flag is kTrue.
struct Exclusion {
    int16_t Vehicle::*flag;
    // Null when only one flag blocks.
    int16_t Vehicle::*orFlag; // a second flag tested together with the first
    const char* text;
};

struct SpecialRule {
    int16_t code;
    const char* title;
    std::vector<Exclusion> exclusions;
};

const std::vector<SpecialRule>& specialRules()
{
    // Built once. Each rule lists, in the order tested, the mounted items that block its code;
    // most exclusions appear from both sides. Jump jets against sponsons are mirrored in
    // turretRefusal.
    static const std::vector<SpecialRule> rules = {
        {special::BridgeLayer, "Unable to mount Bridge Layer",
         {{&Vehicle::HasTurret, &Vehicle::HasSecTurret,
           "You can not mount Bridge Layer equipment if there is a turret or secondary turret already mounted."},
          {&Vehicle::HasBulldozer, nullptr,
           "You can not mount Bridge Layer equipment if there is a bulldozer blade already mounted."},
          {&Vehicle::HasMinesweeper, nullptr,
           "You can not mount Bridge Layer equipment if there is a minesweeper already mounted."}}},
        {special::Bulldozer, "Unable to mount bulldozer blade",
         {{&Vehicle::HasBridgeLayer, nullptr,
           "You can not mount a bulldozer blade if there is a bridge layer already mounted."},
          {&Vehicle::HasMinesweeper, nullptr,
           "You can not mount a bulldozer blade if there is a minesweeper already mounted."}}},
        {special::Minesweeper, "Unable to mount minesweeper",
         {{&Vehicle::HasBridgeLayer, nullptr,
           "You can not mount a minesweeper if there is a bridge layer already mounted."},
          {&Vehicle::HasBulldozer, nullptr,
           "You can not mount a minesweeper if there is a bulldozer blade already mounted."}}},
        {special::CoolantSystem, "Unable to mount coolant system",
         {{&Vehicle::HasMASHUnit, nullptr,
           "You can not mount a coolant system if there is a MASH Unit already mounted."},
          {&Vehicle::HasMobileHQ, nullptr,
           "You can not mount a coolant system if there is a Mobile HQ already mounted."}}},
        {special::MASHUnit, "Unable to mount MASH Unit",
         {{&Vehicle::HasCoolantSystem, nullptr,
           "You can not mount a MASH Unit if there is a coolant system already mounted."},
          {&Vehicle::HasMobileHQ, nullptr,
           "You can not mount a MASH Unit if there is a Mobile HQ already mounted."}}},
        {special::MobileHQ, "Unable to mount Mobile HQ",
         {{&Vehicle::HasCoolantSystem, nullptr,
           "You can not mount a Mobile HQ if there is a coolant system already mounted."},
          {&Vehicle::HasMASHUnit, nullptr,
           "You can not mount a Mobile HQ if there is a MASH Unit already mounted."}}},
        {special::Amphibious, "Unable to mount amphibious equipment",
         {{&Vehicle::HasDuneBuggyEquip, nullptr,
           "You can not mount amphibious equipment if there is dune buggy gear already mounted."},
          {&Vehicle::HasSnowmobileEquip, nullptr,
           "You can not mount amphibious equipment if there is snowmobile equipment already mounted."},
          {&Vehicle::HasJumpJet, nullptr,
           "You can not mount amphibious equipment if there are jump jets already mounted."}}},
        {special::DuneBuggy, "Unable to mount dune buggy gear",
         {{&Vehicle::HasAmphibEquip, nullptr,
           "You can not mount dune buggy gear if there is amphibious gear already mounted."},
          {&Vehicle::HasSnowmobileEquip, nullptr,
           "You can not mount dune buggy gear if there is snowmobile equipment already mounted."},
          {&Vehicle::HasJumpJet, nullptr,
           "You can not mount dune buggy gear if there are jump jets already mounted."}}},
        {special::Snowmobile, "Unable to mount snowmobile equipment",
         {{&Vehicle::HasAmphibEquip, nullptr,
           "You can not mount snowmobile equipment if there is amphibious gear already mounted."},
          {&Vehicle::HasDuneBuggyEquip, nullptr,
           "You can not mount snowmobile equipment if there is dune buggy gear already mounted."},
          {&Vehicle::HasJumpJet, nullptr,
           "You can not mount snowmobile equipment if there are jump jets already mounted."}}},
        {special::JumpJets, "Unable to mount jump jets",
         {{&Vehicle::HasAmphibEquip, nullptr,
           "You can not mount jump jets if there is amphibious gear already mounted."},
          {&Vehicle::HasDuneBuggyEquip, nullptr,
           "You can not mount jump jets if there is dune buggy gear already mounted."},
          {&Vehicle::HasSnowmobileEquip, nullptr,
           "You can not mount jump jets if there is snowmobile equipment already mounted."},
          {&Vehicle::HasSponsonTurrets, nullptr,
           "You can not mount jump jets if there are sponson turrets already mounted."}}},
    };
    return rules;
}

} // namespace

// The first rule with the code decides, and within it the first set flag: a bridge layer asked for
// with both a bulldozer and a minesweeper mounted reports the bulldozer. A code with no rule is
// never refused.
std::optional<Refusal> specialEquipmentRefusal(const Vehicle& v, int16_t code)
{
    for (const SpecialRule& rule : specialRules()) {
        if (rule.code != code)
            continue;
        for (const Exclusion& e : rule.exclusions) {
            if (isTrue(v.*(e.flag)) || (e.orFlag && isTrue(v.*(e.orFlag))))
                return Refusal{Icon::Critical, QString::fromLatin1(rule.title), QString::fromLatin1(e.text)};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The turret side of the bridge-layer and jump-jet exclusions in specialRules.
std::optional<Refusal> turretRefusal(const Vehicle& v, TurretKind kind)
{
    switch (kind) {
    case TurretKind::Main:
        if (isTrue(v.HasBridgeLayer))
            return Refusal{Icon::Critical, QStringLiteral("Unable to mount turret"),
                           QStringLiteral("You can not mount a turret if there is a bridge layer already mounted.")};
        break;
    case TurretKind::Secondary:
        if (isTrue(v.HasBridgeLayer))
            return Refusal{Icon::Critical, QStringLiteral("Unable to mount secondary turret"),
                           QStringLiteral("You can not mount a secondary turret if there is a bridge layer already mounted.")};
        break;
    case TurretKind::Sponson:
        if (isTrue(v.HasJumpJet))
            return Refusal{Icon::Critical, QStringLiteral("Unable to mount sponson turrets"),
                           QStringLiteral("You can not mount sponson turrets if there are jump jets already mounted.")};
        break;
    }
    return std::nullopt;
}

BoxCorrection jumpJetCorrection(int16_t count, int16_t cruiseSpeed)
{
    BoxCorrection c;
    // One beep per unit removed: 7 jets at cruise speed 4 give "4" and 3 beeps. A count at or
    // below the speed comes back unchanged.
    while (count > cruiseSpeed) {
        --count;
        ++c.beeps;
    }
    c.text = QString::number(count);
    return c;
}

// ---- Targeting computer ------------------------------------------------------------

std::vector<LocationEntry> tcLocations(const Vehicle& v)
{
    // Locations 0–3 always, a turret only while it is mounted, and Body last.
    std::vector<LocationEntry> list;
    for (int16_t loc = 0; loc <= 3; ++loc)
        list.push_back({zArmorLocName(loc, v.VhlType), loc});
    if (isTrue(v.HasTurret))
        list.push_back({zArmorLocName(vloc::MainTurret, v.VhlType), vloc::MainTurret});
    if (isTrue(v.HasSecTurret))
        list.push_back({zArmorLocName(vloc::SecondTurret, v.VhlType), vloc::SecondTurret});
    list.push_back({QStringLiteral("Body"), vloc::Body});
    return list;
}

int tcLocationIndex(const std::vector<LocationEntry>& list, int16_t tcLocation)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].code == tcLocation)
            return static_cast<int>(i);
    }
    // A location not in the list selects the first entry; -1 is only for an empty list, which
    // tcLocations never builds.
    return list.empty() ? -1 : 0;
}

bool relocateTargetingComputer(Vehicle& v)
{
    // The computer is moved to location 0 only when it sits in a turret that is no longer mounted.
    const bool gone = (v.TCLocation == vloc::MainTurret && !isTrue(v.HasTurret))
                      || (v.TCLocation == vloc::SecondTurret && !isTrue(v.HasSecTurret));
    if (gone)
        v.SetTCLocation(0);
    return gone;
}

// ---- Catalogue and mounted items ------------------------------------------------

ValidWeaponLists zValidWeaponLists(int16_t techBase, int16_t techLevel, int16_t vhlType,
                                   const std::function<void(int)>& step)
{
    ValidWeaponLists lists;
    const bool groundOrAir = vhlType >= 0 && vhlType <= 3;
    // The catalogue is cut at INT16_MAX+1 entries so each index fits the int16_t kept in the
    // lists.
    const int count = static_cast<int>(std::min<size_t>(gWeapons.size(), INT16_MAX + 1u));
    for (int n = 0; n < count; ++n) {
        const WeaponRec& w = gWeapons[n];
        // Same base, level no higher, in a known category, and not Restriction 2 on types 0–3; the
        // lists keep catalogue order.
        if (w.TechBase == techBase && w.TechLevel <= techLevel
            && !(w.Restriction == 2 && groundOrAir) && w.WpnType >= 0 && w.WpnType < kCategories)
            lists[w.WpnType].push_back(static_cast<int16_t>(n));
        // Reports how many entries are done after each one, skipped entries included; an empty
        // function is not called.
        if (step)
            step(n + 1);
    }
    return lists;
}

QString categoryNodeText(int category)
{
    static const char* const texts[] = {"Energy Weapons", "Ballistic Weapons", "Missile Weapons",
                                        "Equipment", "Ammunition", "Artillery"};
    return category >= 0 && category < kCategories ? QString::fromLatin1(texts[category]) : QString();
}

QString catalogueKey(int16_t weaponIdx)
{
    // Catalogue keys are "w12"; itemKey adds the copy, as in "w12-3".
    return QStringLiteral("w%1").arg(weaponIdx);
}

QString itemKey(int16_t weaponIdx, int16_t instance)
{
    return QStringLiteral("w%1-%2").arg(weaponIdx).arg(instance);
}

namespace {

std::optional<int16_t> readInt16(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < INT16_MIN || v > INT16_MAX)
        return std::nullopt;
    return static_cast<int16_t>(v);
}

} // namespace

std::optional<int16_t> keyWeapon(const QString& key)
{
    if (!key.startsWith(QLatin1Char('w')))
        return std::nullopt;
    // Takes the text before any dash, so both key forms give their weapon: "w12" and "w12-3" give
    // 12.
    return readInt16(key.mid(1).section(QLatin1Char('-'), 0, 0));
}

std::optional<std::pair<int16_t, int16_t>> keyItem(const QString& key)
{
    if (!key.startsWith(QLatin1Char('w')))
        return std::nullopt;
    const QString rest = key.mid(1);
    const int dash = rest.indexOf(QLatin1Char('-'));
    // "w12" has no dash and is not an item key; "w12-3" gives (12, 3), and either number failing
    // to read or fit int16_t fails the key.
    if (dash < 0)
        return std::nullopt;
    const auto weapon = readInt16(rest.left(dash));
    const auto copy = readInt16(rest.mid(dash + 1));
    if (!weapon || !copy)
        return std::nullopt;
    return std::pair{*weapon, *copy};
}

QString itemText(int16_t weaponIdx, int16_t instance)
{
    // An invalid index still yields a line, as "Unknown item 40 (#1)".
    const QString name = validWeapon(weaponIdx) ? gWeapons[weaponIdx].Name
                                                : QStringLiteral("Unknown item %1").arg(weaponIdx);
    return QStringLiteral("%1 (#%2)").arg(name).arg(instance);
}

std::vector<LocationNode> selectedEquipmentTree(const Vehicle& v)
{
    // The fixed order of the location nodes; an item at any other location gets a node appended
    // after these.
    static constexpr int16_t order[] = {-1, 0, 1, 2, 3, 99, 4, 5, 6, 7};
    std::vector<LocationNode> nodes;
    for (int16_t loc : order) {
        const QString text = loc == vloc::Unallocated ? QStringLiteral("Not Allocated")
                             : loc == vloc::Body      ? QStringLiteral("Body")
                                                      : zEquipLocName(loc, v.VhlType);
        nodes.push_back({loc, text, {}});
    }
    for (const VhlWeaponEntry& e : v.usedItems()) {
        auto it = std::find_if(nodes.begin(), nodes.end(),
                               [&](const LocationNode& n) { return n.location == e.Location; });
        if (it == nodes.end()) // a location no design makes: listed after the others
            it = nodes.insert(nodes.end(), {e.Location, zEquipLocName(e.Location, v.VhlType), {}});
        it->items.push_back({itemKey(e.WeaponIdx, e.Instance), itemText(e.WeaponIdx, e.Instance)});
    }
    // Locations without items are dropped before sorting.
    std::erase_if(nodes, [](const LocationNode& n) { return n.items.empty(); });
    for (LocationNode& n : nodes) {
        // Case-insensitive by text; the stable sort keeps mounting order among equal texts.
        std::stable_sort(n.items.begin(), n.items.end(), [](const ItemNode& a, const ItemNode& b) {
            return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
        });
    }
    return nodes;
}

// ---- Allocation ------------------------------------------------------------------------

QStringList zMastMountItems(int16_t techBase)
{
    // Compared case-sensitively with catalogue names in allocationRefusal, so these must match
    // them exactly.
    if (techBase != 0)
        return {QStringLiteral("Active Probe"), QStringLiteral("Watchdog System")};
    return {QStringLiteral("Beagle Active Probe"), QStringLiteral("Bloodhound Active Probe"),
            QStringLiteral("C(3) Slave")};
}

std::optional<Refusal> allocationRefusal(const Vehicle& v, int16_t loc, int16_t weaponIdx,
                                         int itemsAtLocation)
{
    const WeaponRec* w = validWeapon(weaponIdx) ? &gWeapons[weaponIdx] : nullptr;
    // Ammunition is tested first and belongs only in the Body.
    if (loc != vloc::Body && w && w->WpnType == 4)
        return Refusal{Icon::Critical, QStringLiteral("Unable to add item"),
                       QStringLiteral("Ammunition may only be added to the Body location on a vehicle.")};
    // The second turret of type 3 holds one item, taken from the mast-mount list; itemsAtLocation
    // is the count the caller has already placed there, and an unknown weapon index is refused.
    if (loc == vloc::SecondTurret && v.VhlType == 3) {
        if (itemsAtLocation > 0)
            return Refusal{Icon::Critical, QStringLiteral("Only one item allowed"),
                           QStringLiteral("You may not put this item in the mast-mount since there is already an "
                                          "item here. You may only have one item in the mast-mount")};
        const QStringList allowed = zMastMountItems(v.TechBase);
        if (!w || !allowed.contains(w->Name, Qt::CaseSensitive)) {
            QString text = QStringLiteral("You may not put this item in a mast mount, only the following items "
                                          "are allowed in a mast mount:\r\n\r\n");
            for (const QString& name : allowed)
                text += QStringLiteral("\t- ") + name + QStringLiteral("\r\n");
            return Refusal{Icon::Critical, QStringLiteral("Unable to add item"), text};
        }
    }
    return std::nullopt;
}

double itemsTonnage(const std::vector<int16_t>& weaponIdx)
{
    double sum = 0.0;
    for (int16_t n : weaponIdx)
        sum += validWeapon(n) ? gWeapons[n].Tonnage : 0.0;
    return sum;
}

bool sponsonsBalanced(double left, double right)
{
    // Sums of catalogue tonnages: equal loads may differ in the last bits.
    return std::fabs(left - right) < 1e-9;
}

Refusal unbalancedSponsonsRefusal()
{
    return {Icon::Critical, QStringLiteral("Unbalanced Sponson Turrets"),
            QStringLiteral("Your sponson turrets are not properly balanced. You must have the same tonnage of "
                           "equipment in each of the sponson turrets. This equipment does not need to be the "
                           "same type, just have the same total weight.")};
}

// ---- Free tonnage and saving --------------------------------------------------------

FreeTonnageState freeTonnageState(double freeTonnage)
{
    // At or above 0 is Normal, above -1 is Over, and -1 or less is Flashing: -0.5 is Over, -1 is
    // Flashing.
    if (freeTonnage >= 0)
        return FreeTonnageState::Normal;
    if (freeTonnage > -1)
        return FreeTonnageState::Over;
    return FreeTonnageState::Flashing;
}

SaveCheck zValidateSaveRule(Vehicle& v, const QString& trimmedName, int16_t giftMessage,
                            const QLocale& locale)
{
    SaveCheck check;
    // Each blocking message is appended, and a copy of check with ok still false is returned.
    auto refuse = [&](Icon icon, const char* title, const QString& text) {
        check.messages.push_back({icon, QString::fromLatin1(title), text});
        return check;
    };
    if (trimmedName.isEmpty())
        return refuse(Icon::Critical, "No name", QStringLiteral("You must supply a name for this vehicle!"));
    // The name is stored on the vehicle as soon as it passes, even if a later check refuses the
    // save.
    v.Name = trimmedName;

    if (v.TotalTonnage > v.Tonnage) {
        const QString excess = zNumberText(v.TotalTonnage - v.Tonnage, locale);
        // Excess of a full ton blocks: for a 40-ton chassis, 41 is refused while 40.5 passes with
        // the gift message unless giftMessage is non-zero.
        if (v.TotalTonnage - 1 >= v.Tonnage)
            return refuse(Icon::Information, "Overweight",
                          QStringLiteral("This vehicle is overweight by %1 tons.").arg(excess));
        if (giftMessage == 0)
            check.messages.push_back(
                {Icon::Information, QStringLiteral("Within 'Gift' Range"),
                 QStringLiteral("This vehicle is overweight by %1 but falls under the one ton 'Korvath Gift "
                                "Tonnage'. The vehicle is a valid design. The gift tonnage exists for poorly "
                                "templated stock vehicles made by people who can't add.")
                     .arg(excess)});
    }
    // Armor must be allocated exactly; any shortfall or excess blocks, and a gift message already
    // added stays before the refusal.
    if (v.ArmorAllocated < v.ArmorPoints)
        return refuse(Icon::Information, "Armor remaining",
                      QStringLiteral("You have not allocated all of your armor. Please do so before saving."));
    if (v.ArmorAllocated > v.ArmorPoints)
        return refuse(Icon::Information, "Armor over-allocated",
                      QStringLiteral("You have allocated more armor points than your armor provides. "
                                     "Please remove the excess before saving."));
    if (v.WcUnallocatedWeapons() >= 1)
        return refuse(Icon::Information, "Unallocated equipment",
                      QStringLiteral("There are weapons and equipment that are not yet allocated. Please "
                                     "allocate these before saving."));
    check.ok = true;
    return check;
}

} // namespace korvath
