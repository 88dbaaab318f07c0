// The vehicle's special equipment, supercharger, mast mount, rotor, turrets
// and crew.
#include "vehicle.h"

#include "core/numeric.h"

#include <algorithm>

namespace korvath {

// ---- Special equipment -------------------------------------------------

void Vehicle::SetSpecialEQ(int16_t code, int16_t flag)
{
    // The editor passes its check box value: 1 means on. Any other value is
    // stored as it is; the item count and the reports count only -1.
    if (flag == 1)
        flag = kTrue;
    switch (code) {
    case special::BridgeLayer:
        HasBridgeLayer = flag;
        CalcBridgeLayerTonnage();
        break;
    case special::Bulldozer:
        HasBulldozer = flag;
        BulldozerTonnage = flag == kTrue ? 2.0 : 0.0;
        break;
    case special::Minesweeper:
        HasMinesweeper = flag;
        MinesweeperTonnage = flag == kTrue ? 3.0 : 0.0;
        break;
    case special::CoolantSystem:
        HasCoolantSystem = flag;
        CoolantSystemTonnage = flag == kTrue ? 9.0 : 0.0;
        break;
    case special::MASHUnit:
        HasMASHUnit = flag;
        CalcMASHTonnage();
        break;
    case special::MobileHQ:
        // Its tonnage is SetMobileHQ's alone and stays when the flag goes off.
        HasMobileHQ = flag;
        break;
    case special::Amphibious:
        HasAmphibEquip = flag;
        CalcMotiveEQTonnage();
        break;
    case special::DuneBuggy:
        HasDuneBuggyEquip = flag;
        break;
    case special::Snowmobile:
        HasSnowmobileEquip = flag;
        break;
    case special::JumpJets:
        HasJumpJet = flag;
        CalcMotiveEQTonnage();
        break;
    default:
        break;
    }
    CalcItemCount();
}

void Vehicle::SetBridgeType(int16_t type)
{
    BridgeLayerType = type;
    CalcBridgeLayerTonnage();
}

void Vehicle::CalcBridgeLayerTonnage()
{
    if (HasBridgeLayer == kFalse) {
        BridgeLayerTonnage = 0.0;
        return;
    }
    switch (BridgeLayerType) {
    case 0: BridgeLayerTonnage = 1.0; break;
    case 1: BridgeLayerTonnage = 2.0; break;
    case 2: BridgeLayerTonnage = 6.0; break;
    default: break; // an unknown class keeps the tonnage it had
    }
}

void Vehicle::SetMASHTheatres(int16_t theatres)
{
    MASHTheatres = theatres;
    CalcMASHTonnage();
    CalcItemCount();
}

void Vehicle::CalcMASHTonnage()
{
    if (HasMASHUnit == kFalse) {
        MASHTonnage = 0.0;
        return;
    }
    if (MASHTheatres < 1) {
        MASHTheatres = 1;
        MASHTonnage = 3.5;
    } else {
        // One ton per theatre beyond the first.
        MASHTonnage = 3.5 + (MASHTheatres - 1);
    }
}

void Vehicle::SetMobileHQ(int16_t tons) { MobileHQTonnage = tons; }

void Vehicle::SetJumpJets(int16_t number)
{
    NumJumpJets = number;
    CalcMotiveEQTonnage();
}

void Vehicle::CalcMotiveEQTonnage()
{
    AmphibTonnage = HasAmphibEquip != kFalse ? f32Quot(Tonnage, 10) : 0.0;
    if (HasJumpJet != kFalse) {
        // Half a ton, one ton or two tons per jet by the vehicle's weight class.
        if (Tonnage < 60)
            JumpJetTonnage = f32Quot(NumJumpJets, 2);
        else if (Tonnage < 90)
            JumpJetTonnage = NumJumpJets;
        else
            JumpJetTonnage = ck16(static_cast<long long>(NumJumpJets) * 2);
    } else {
        NumJumpJets = 0;
        JumpJetTonnage = 0.0;
    }
}

// ---- Supercharger, mast mount, rotor -----------------------------------

void Vehicle::SetSupercharger(int16_t value)
{
    HasSupercharger = value == 1 ? kTrue : kFalse;
    CalcSuperchargerTonnage();
}

void Vehicle::CalcSuperchargerTonnage()
{
    SuperchargerTonnage = HasSupercharger == kTrue ? zRoundHalf(EngineTonnage / 10) : 0.0;
}

void Vehicle::SetMastMount(int16_t value)
{
    if (value == 1) {
        HasMastMount = kTrue;
        MastMountTonnage = 0.5;
    } else {
        HasMastMount = kFalse;
        MastMountTonnage = 0.0;
    }
    // The mast mount's equipment sits at location 5; it is unallocated
    // whether the mount comes or goes. The editor's refresh recomputes the
    // total.
    unallocate(vloc::SecondTurret, vloc::SecondTurret);
    refreshEditor();
}

void Vehicle::SetRotorType(int16_t config) { RotorConfig = config; }

// ---- Turrets ---------------------------------------------------------

void Vehicle::unallocate(int16_t loc1, int16_t loc2)
{
    for (VhlWeaponEntry& e : Items)
        if (e.Location == loc1 || e.Location == loc2)
            e.Location = vloc::Unallocated;
    itemsMoved();
}

void Vehicle::setTurretFlag(int16_t& flag, int16_t value, int16_t loc1, int16_t loc2)
{
    flag = value != 0 ? kTrue : kFalse;
    unallocate(loc1, loc2);
    CalcWeaponTonnages();
    CalcTotalTonnage();
    refreshEditor();
}

void Vehicle::SetTurret(int16_t value)
{
    setTurretFlag(HasTurret, value, vloc::MainTurret, vloc::MainTurret);
}

void Vehicle::SetSecTurret(int16_t value)
{
    setTurretFlag(HasSecTurret, value, vloc::SecondTurret, vloc::SecondTurret);
}

void Vehicle::SetSponsonTurrets(int16_t value)
{
    setTurretFlag(HasSponsonTurrets, value, vloc::LeftSponson, vloc::RightSponson);
}

// ---- Crew ------------------------------------------------------------

void Vehicle::CalcBaseCrew()
{
    int16_t base;
    if (Tonnage < 16)
        base = 1;
    else if (Tonnage <= 30)
        base = 2;
    else
        base = ck16(zRoundUp(f32Quot(Tonnage, 15)));

    // The crew the user chose is kept; a higher base crew lifts the crew
    // only while it lasts, since a crew below it would weigh less than
    // nothing. Below level 3 (and on a fresh vehicle) the choice is the
    // base crew itself.
    const int16_t before = NumCrew;
    if (TechLevel < 3 || BaseCrew < 1)
        ChosenCrew = base;
    BaseCrew = base;
    NumCrew = std::max(ChosenCrew, base);
    if (NumCrew != before && interactive_ && frm)
        frm->SetAdditionalCrewText(QString::number(NumCrew));
    CrewTonnage = f32Quot(ck16(static_cast<long long>(NumCrew) - BaseCrew), 2);
}

void Vehicle::SetCrew(int16_t crew)
{
    // The additional crew's item slots are counted by the next CalcItemCount.
    ChosenCrew = crew;
    NumCrew = crew;
    CrewTonnage = f32Quot(ck16(static_cast<long long>(NumCrew) - BaseCrew), 2);
}

} // namespace korvath
