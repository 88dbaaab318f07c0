// Construction rules of the fighter: tonnage, thrust, structural integrity,
// engine, heat sinks, fuel, armor, power amplifiers, VTOL jets, targeting
// computer weight, item sums and the total and free tonnage.
#include "fighter/fighter.h"

#include "core/globals.h"
#include "core/numeric.h"
#include "core/rules.h"

#include <stdexcept>

namespace korvath {

// The shared transfer record: SetFighterWeaponGlobal fills it, and callers read it straight after,
// before the next call overwrites it.
FtrWeaponEntry gCurFtrWeapon;

// Every list starts as a single blank entry, the form an empty list takes. Loops over a list
// therefore skip entries that are not live().
Fighter::Fighter()
    : Weapons(1)
{
    for (auto& list : OmniWeapons)
        list.assign(1, FtrWeaponEntry{});
}

size_t Fighter::cfg(int config)
{
    // Only configurations 0 to 5 are valid; a stray OmniCurrentConfig such as 6 throws here,
    // before any omni array is touched.
    if (config < 0 || config >= kOmniConfigs)
        throw std::out_of_range("Subscript out of range");
    return static_cast<size_t>(config);
}

// The types are tested in this order, and any other failure is reported as invalid data carrying
// its own message text.
ErrorInfo fighterErrorInfo(const std::exception& e)
{
    if (dynamic_cast<const RangeError*>(&e))
        return ErrorInfo(err::Overflow);
    if (dynamic_cast<const std::out_of_range*>(&e))
        return ErrorInfo(err::SubscriptOutOfRange);
    return ErrorInfo(err::InvalidData, QString::fromUtf8(e.what()));
}

void Fighter::SetName(const QString& name) { Name = name; }
void Fighter::SetTechBase(int16_t techBase) { TechBase = techBase; }
void Fighter::SetTechLevel(int16_t techLevel) { TechLevel = techLevel; }

void Fighter::SetType(int16_t type)
{
    FighterType = type;
    // Only the power amplifiers depend on the type here. Cockpit, engine rating and SI follow the
    // type only after SetTonnage runs again.
    CalcPowerAmpTonnage();
}

void Fighter::SetTonnage(int16_t tons)
{
    Tonnage = tons;
    // Example: 32 tons conventional gives 3.2, raised to 3.5 tons of controls. Aerospace and omni
    // cockpits always weigh 3. VTOL jets are recomputed only for conventional fighters.
    if (isConventional()) {
        // The controls weigh a tenth of the fighter, raised to the half ton.
        CockpitTonnage = zRoundHalf(f32Quot(tons, 10));
        CalcVTOLTonnage();
    } else {
        CockpitTonnage = 3;
    }
    CalcEngineRating();
    CalcSIRating();
}

void Fighter::SetCruiseSpeed(int16_t thrust)
{
    CruiseSpeed = thrust;
    // Flank is thrust plus half of it rounded up: 5 gives 5 + 3 = 8. The engine rating is not
    // refreshed here, so CalcEngineRating must follow.
    FlankSpeed = ck16(static_cast<long long>(thrust) + zRoundUp(f32Quot(thrust, 2)));
    CalcSIRating();
}

void Fighter::CalcSIRating()
{
    // SI is the larger of thrust and a tenth of the tonnage rounded down: 50 tons at thrust 4
    // gives max(4, 5) = 5.
    const int16_t x = zRoundDown(f32Quot(Tonnage, 10));
    SIRating = CruiseSpeed > x ? CruiseSpeed : x;
}

void Fighter::CalcEngineRating()
{
    // Aerospace engines rate two thrust points below cruise: 50 tons at thrust 6 rates 200,
    // against 300 for a conventional fighter. ck16 throws above the 16-bit range.
    const long long thrust = isConventional() ? CruiseSpeed : CruiseSpeed - 2;
    EngineRating = ck16(thrust * Tonnage);
    CalcEngineTonnage();
}

void Fighter::CalcEngineTonnage()
{
    // Example for a standard weight of 10: a conventional ICE weighs 20, fusion 15 and XL 7.5. An
    // aerospace XL weighs 5. Every result is rounded to the quarter ton.
    double w = zStdEngineWeight(EngineRating);
    if (isConventional()) {
        switch (EngineType) {
        case kEngineICE: w = w * 2; break;
        case kEngineFusion: w = w + w / 2; break;
        case kEngineFusionXL:
            w = w / 2;
            w = w + w / 2;
            break;
        default: break;
        }
    } else if (EngineType == kEngineFusionXL) {
        w = w / 2;
    }
    EngineTonnage = zRoundQuarter(w);
}

void Fighter::SetEngineType(int16_t type)
{
    // Order matters: power amplifiers and heat sinks both read the new EngineType.
    EngineType = type;
    CalcEngineTonnage();
    CalcPowerAmpTonnage();
    CalcHeatSinks();
}

void Fighter::CalcHeatSinks()
{
    // Aerospace heat sinks are set only through SetHeatSinks.
    if (!isConventional())
        return;
    const int16_t h = EnergyHeat;
    // An ICE gets no free sinks: 6 heat means 6 sinks and 6 tons. Fusion gets ten free: 14 heat
    // gives 14 sinks and 4 tons, while 6 heat gives 10 sinks and 0 tons.
    if (EngineType == kEngineICE) {
        HeatSinks = h;
        HeatSinkTonnage = h;
    } else if (h > 10) {
        HeatSinks = h;
        HeatSinkTonnage = ck16(h - 10);
    } else {
        HeatSinks = 10;
        HeatSinkTonnage = 0;
    }
}

void Fighter::SetHeatSinks(int16_t count)
{
    HeatSinks = count;
    HeatSinkTonnage = ck16(count - 10); // ten heat sinks come free
    // The working values are assigned before cfg checks the configuration, so a throw leaves them
    // changed.
    if (isOmni()) {
        const size_t c = cfg(OmniCurrentConfig);
        OmniHeatSinks[c] = HeatSinks;
        OmniHeatSinkTonnage[c] = HeatSinkTonnage;
    }
}

// Any value but 1 means single heat sinks.
void Fighter::SetHeatSinkType(int16_t type) { HeatSinkType = type == 1 ? 1 : 0; }

void Fighter::SetFuelTonnage(int16_t tons)
{
    FuelTonnage = tons;
    if (isOmni())
        OmniFuelTonnage[cfg(OmniCurrentConfig)] = tons;
}

void Fighter::SetVTOLJets(int16_t checkValue)
{
    HasVTOLJets = checkValue == 1 ? kTrue : kFalse;
    CalcVTOLTonnage();
}

void Fighter::CalcVTOLTonnage()
{
    // A twentieth of the tonnage raised to the half ton: 25 tons gives 1.25, then 1.5.
    VTOLJetTonnage = HasVTOLJets == kTrue ? zRoundHalf(f32Quot(Tonnage, 20)) : 0.0;
}

void Fighter::CalcPowerAmpTonnage()
{
    // A tenth of the energy weapon tonnage, for a conventional ICE only: 7 tons gives 0.7.
    // EnergyTonnage comes from the item sums, so CalcWeaponTonnages must run first for a current
    // value.
    PowerAmpTonnage = (isConventional() && EngineType == kEngineICE) ? zRoundTenth(EnergyTonnage / 10) : 0.0;
}

void Fighter::CalcTargCompTonnage()
{
    double s = 0.0;
    ++gItemListPasses;
    for (const FtrWeaponEntry& e : Weapons) {
        if (e.live() && validWeapon(e.WeaponIdx) && gWeapons[static_cast<size_t>(e.WeaponIdx)].TCWeapon == 1)
            s += gWeapons[static_cast<size_t>(e.WeaponIdx)].Tonnage;
    }
    storeTargCompTonnage(s);
}

void Fighter::storeTargCompTonnage(double s)
{
    if (isOmni()) {
        const size_t c = cfg(OmniCurrentConfig);
        // One ton per five served tons, rounded up: 12 tons gives 3. An omni fighter uses its
        // current configuration's flag, not HasTC.
        TCTonnage = OmniHasTC[c] != 0 ? zRoundUp(s / 5) : 0.0;
        OmniTCTonnage[c] = TCTonnage;
    } else {
        TCTonnage = HasTC != 0 ? zRoundUp(s / 5) : 0.0;
    }
}

void Fighter::addToSums(ItemSums& s, const FtrWeaponEntry& e)
{
    ++gItemSumSteps;
    // Blank entries, and numbers the catalogue does not hold, count for nothing.
    if (!e.live() || !validWeapon(e.WeaponIdx))
        return;
    const WeaponRec& c = gWeapons[static_cast<size_t>(e.WeaponIdx)];
    s.weaponTonnage += c.Tonnage;
    // WpnType 0 marks energy weapons. Heat is added only when positive, so negative catalogue heat
    // never lowers the sums.
    if (c.WpnType == 0) {
        s.energyTonnage += c.Tonnage;
        if (c.Heat > 0)
            s.energyHeat = ck16(static_cast<long long>(s.energyHeat) + c.Heat);
    }
    if (c.Heat > 0)
        s.weaponHeat = ck16(static_cast<long long>(s.weaponHeat) + c.Heat);
    if (c.TCWeapon == 1)
        s.tcTonnage += c.Tonnage;
}

void Fighter::storeSumValues(const ItemSums& s)
{
    EnergyHeat = s.energyHeat;
    EnergyTonnage = s.energyTonnage;
    WeaponHeat = s.weaponHeat;
    WeaponTonnage = s.weaponTonnage;
}

void Fighter::storeSums(const ItemSums& s)
{
    storeSumValues(s);
    // The sums are stored first because heat sinks and power amplifiers read EnergyHeat and
    // EnergyTonnage.
    CalcHeatSinks();
    CalcPowerAmpTonnage();
    storeTargCompTonnage(s.tcTonnage);
}

void Fighter::CalcWeaponTonnages()
{
    if (index_)
        index_->sumsValid = false; // taken again over the whole list
    storeSums(listSums());
    if (isOmni())
        UpdateCurrentConfigData();
}

void Fighter::CalcArmorPoints()
{
    // Sixteen points per ton: 2.5 tons gives 40. The location sum is taken in 64 bits, so only the
    // final value can throw.
    ArmorPoints = toInt16(ArmorTonnage * 16);
    if (ArmorType == 1)
        ArmorPoints = zFerroArmorPoints(ArmorPoints, TechBase);
    long long sum = static_cast<long long>(FrontArmor) + LeftArmor + RightArmor + FuselageArmor + EngineArmor + CPArmor;
    if (!isConventional())
        sum -= 10; // the cockpit's ten points come with an aerospace fighter
    ArmorAllocated = ck16(sum);
}

void Fighter::SetArmorTonnage(double tons)
{
    ArmorTonnage = tons;
    CalcArmorPoints();
}

void Fighter::SetArmorLoc(int16_t location, int16_t points)
{
    // Codes 0 to 5 are front, left, right, fuselage, CP and engine. Other codes change nothing,
    // but the points are still recomputed.
    switch (location) {
    case 0: FrontArmor = points; break;
    case 1: LeftArmor = points; break;
    case 2: RightArmor = points; break;
    case 3: FuselageArmor = points; break;
    case 4: CPArmor = points; break;
    case 5: EngineArmor = points; break;
    default: break;
    }
    CalcArmorPoints();
}

bool Fighter::unallocateSlots(int16_t location, std::initializer_list<int16_t> critSlots)
{
    bool changed = false;
    for (FtrWeaponEntry& e : Weapons) {
        // Only live entries: the blank entry of an empty list has location 0
        // and slot 0 and must stay blank.
        if (!e.live() || e.Location != location)
            continue;
        // Each entry moves at most once, on its first matching slot.
        for (int16_t s : critSlots) {
            if (e.CritSlot == s) {
                e.Location = ftrloc::Unallocated;
                e.CritSlot = -1;
                changed = true;
                break;
            }
        }
    }
    // Any move tells the index that the omni lists may no longer match the working list.
    if (changed)
        listsDiverge();
    return changed;
}

void Fighter::SetArmorType(int16_t type)
{
    if (type == 0) {
        ArmorType = 0;
        CalcArmorPoints();
        return;
    }
    // Every nonzero type is stored as ferro-aluminum.
    ArmorType = 1;
    // Ferro-aluminum armor takes slots 0 and 1 of both wings.
    const bool left = unallocateSlots(ftrloc::LeftWing, {0, 1});
    const bool right = unallocateSlots(ftrloc::RightWing, {0, 1});
    // Configuration data is refreshed only when an entry actually moved.
    if ((left || right) && isOmni())
        UpdateCurrentConfigData();
    CalcArmorPoints();
}

void Fighter::CalcTotalTonnage()
{
    // The omni total leaves out VTOL jets and power amplifiers and rounds to the quarter ton.
    // Other fighters sum every part without rounding.
    if (isOmni()) {
        TotalTonnage = zRoundQuarter(EngineTonnage + HeatSinkTonnage + ArmorTonnage + FuelTonnage + CockpitTonnage
                                     + WeaponTonnage + TCTonnage);
        FreeTonnage = zRoundQuarter(Tonnage - TotalTonnage);
        const size_t c = cfg(OmniCurrentConfig);
        OmniTotalTonnage[c] = TotalTonnage;
        OmniFreeTonnage[c] = FreeTonnage;
    } else {
        TotalTonnage = EngineTonnage + HeatSinkTonnage + ArmorTonnage + VTOLJetTonnage + FuelTonnage + CockpitTonnage
            + PowerAmpTonnage + WeaponTonnage + TCTonnage;
        FreeTonnage = Tonnage - TotalTonnage;
    }
}

} // namespace korvath
