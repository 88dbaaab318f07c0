// The vehicle object: construction, the editor link and the chassis rules
// (type, tonnage, speed, engine, heat sinks, power amplifiers, armor,
// targeting computer, total tonnage).
#include "vehicle.h"

#include "vehicleerror.h"

#include "core/globals.h"
#include "core/numeric.h"
#include "core/rules.h"

namespace korvath {

VhlWeaponEntry gCurVhlWeapon;

const WeaponRec& catalogueEntry(int16_t weaponIdx)
{
    if (!validWeapon(weaponIdx))
        throw SubscriptError("Unknown weapon number " + std::to_string(weaponIdx));
    return gWeapons[static_cast<size_t>(weaponIdx)];
}

Vehicle::Vehicle() : Items(1) {}

void Vehicle::refreshEditor()
{
    if (interactive_ && frm)
        frm->zUpdateWeapons();
}

void Vehicle::UpdateSelectedWeapons()
{
    if (frm)
        frm->UpdateSelectedWeapons();
}

// ---- Type, tonnage and speed ---------------------------------------------

void Vehicle::SetTonnage(int16_t tons)
{
    Tonnage = tons;
    SuspensionFactor = zSuspensionFactor(VhlType, Tonnage);
    ISTonnage = VhlType == 7 ? f32Quot(Tonnage, 5) : f32Quot(Tonnage, 10);
    ControlTonnage = zRoundHalf(f32Quot(Tonnage, 20));
    switch (VhlType) {
    case 2: // hover: lift equipment
    case 3: // V.T.O.L.: rotor
    case 4: // hydrofoil: lift equipment
    case 6: // submarine: dive equipment
        LiftEqTonnage = f32Quot(Tonnage, 10);
        break;
    default:
        LiftEqTonnage = 0.0;
        break;
    }
    MaxItems = itemSlots(Tonnage);
    CalcMotiveEQTonnage();
    CalcBaseCrew();
    CalcEngineRating();
}

int16_t Vehicle::itemSlots(int16_t tons)
{
    return toInt16(Int(f32Quot(tons, 5)) + 5);
}

// The type is set before the tonnage: internal structure and lift equipment
// follow the type only when the tonnage is set again.
void Vehicle::SetType(int16_t code)
{
    VhlType = code;
    SuspensionFactor = zSuspensionFactor(VhlType, Tonnage);
    CalcPowerAmpTonnage();
}

void Vehicle::SetTechBase(int16_t code) { TechBase = code; }
void Vehicle::SetTechLevel(int16_t level) { TechLevel = level; }
void Vehicle::SetName(const QString& text) { Name = text; }

// The engine is not re-rated here; callers run CalcEngineRating after it.
void Vehicle::SetCruiseSpeed(int16_t speed)
{
    CruiseSpeed = speed;
    FlankSpeed = ck16(static_cast<long long>(speed) + zRoundUp(f32Quot(speed, 2)));
}

void Vehicle::CalcEngineRating()
{
    const int16_t product = ck16(static_cast<long long>(CruiseSpeed) * Tonnage);
    EngineRating = ck16(static_cast<long long>(product) - SuspensionFactor);
    CalcEngineTonnage();
}

void Vehicle::CalcEngineTonnage()
{
    const double base = zIsLargeEngine(EngineType) && EngineRating > 400 ? zLargeEngineWeight(EngineRating)
                                                                         : zStdEngineWeight(EngineRating);
    EngineTonnage = zRoundQuarter(zVehicleEngineTonnage(base, EngineType));
    CalcSuperchargerTonnage();
}

void Vehicle::SetEngineType(int16_t code)
{
    EngineType = code;
    CalcItemCount();
    CalcEngineTonnage();
    CalcPowerAmpTonnage();
    CalcHeatSinks();
}

// ---- Heat sinks and power amplifiers -------------------------------------

void Vehicle::CalcHeatSinks()
{
    if (EngineType == kEngineICE) {
        // No heat sink comes free with an I.C.E.
        HeatSinks = EnergyHeat;
        HeatSinkTonnage = EnergyHeat;
    } else if (EnergyHeat > 10) {
        HeatSinks = EnergyHeat;
        HeatSinkTonnage = ck16(static_cast<long long>(EnergyHeat) - 10);
    } else {
        HeatSinks = 10;
        HeatSinkTonnage = 0;
    }
}

void Vehicle::CalcPowerAmpTonnage()
{
    PowerAmpTonnage = EngineType == kEngineICE ? zRoundTenth(EnergyTonnage / 10) : 0.0;
}

// ---- Armor -----------------------------------------------------------

void Vehicle::SetArmorType(int16_t code)
{
    ArmorType = code;
    CalcItemCount();
    CalcArmorPoints();
}

void Vehicle::SetArmorTonnage(double tons)
{
    ArmorTonnage = tons;
    CalcArmorPoints();
}

void Vehicle::SetArmorLoc(int16_t location, int16_t points)
{
    switch (location) {
    case 0: FrontArmor = points; break;
    case 1: LeftArmor = points; break;
    case 2: RightArmor = points; break;
    case 3: RearArmor = points; break;
    case 4: TurretArmor = points; break;
    case 5: SecTurretArmor = points; break;
    case 8: FrontRightArmor = points; break;
    case 9: FrontLeftArmor = points; break;
    case 10: RearRightArmor = points; break;
    case 11: RearLeftArmor = points; break;
    default: break; // the sponson turrets (6, 7) carry no armor of their own
    }
    CalcArmorPoints();
}

void Vehicle::CalcArmorPoints()
{
    ArmorPoints = toInt16(ArmorTonnage * 16);
    if (ArmorType != 0)
        ArmorPoints = zFerroArmorPoints(ArmorPoints, TechBase, ArmorType);
    // A 16-bit running sum, in this order, whatever the vehicle type.
    const int16_t parts[] = {FrontArmor, LeftArmor, RightArmor, RearArmor, TurretArmor,
                             SecTurretArmor, FrontLeftArmor, FrontRightArmor, RearLeftArmor, RearRightArmor};
    int16_t sum = 0;
    for (int16_t p : parts)
        sum = ck16(static_cast<long long>(sum) + p);
    ArmorAllocated = sum;
}

// ---- Targeting computer ----------------------------------------------

void Vehicle::SetTargComp(int16_t value)
{
    if (value == 1) {
        HasTC = kTrue;
        CalcTargCompTonnage();
    } else {
        HasTC = kFalse;
        TCTonnage = 0.0;
    }
}

void Vehicle::CalcTargCompTonnage()
{
    if (HasTC == kFalse) {
        TCTonnage = 0.0;
        return;
    }
    double served = 0.0;
    ++gItemListPasses;
    for (const VhlWeaponEntry& e : Items) {
        if (e.InUse == kFalse)
            continue;
        const WeaponRec& w = catalogueEntry(e.WeaponIdx);
        if (w.TCWeapon == 1)
            served += w.Tonnage;
    }
    storeTargCompTonnage(served);
}

void Vehicle::storeTargCompTonnage(double served)
{
    TCTonnage = HasTC == kFalse ? 0.0 : zRoundUp(TechBase == 0 ? served / 4 : served / 5);
}

void Vehicle::SetTCLocation(int16_t location) { TCLocation = location; }

// ---- Total ------------------------------------------------------------

void Vehicle::CalcTotalTonnage()
{
    // Turret weapons and energy weapons are part of WeaponTonnage already.
    const double sum = ISTonnage + EngineTonnage + HeatSinkTonnage + ArmorTonnage + TurretTonnage
        + SecTurretTonnage + SponsonTurretTonnage + ControlTonnage + PowerAmpTonnage + LiftEqTonnage
        + WeaponTonnage + TCTonnage + SuperchargerTonnage + MastMountTonnage + CrewTonnage
        + BridgeLayerTonnage + BulldozerTonnage + MinesweeperTonnage + MASHTonnage + AmphibTonnage
        + DuneBuggyTonnage + SnowmobileTonnage + CoolantSystemTonnage + JumpJetTonnage + MobileHQTonnage;
    TotalTonnage = zRoundQuarter(sum);
    FreeTonnage = zRoundQuarter(Tonnage - TotalTonnage);
}

} // namespace korvath
