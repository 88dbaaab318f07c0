#include "fighter/fightercopy.h"

namespace korvath {

namespace {

// Copies one list entry by entry through the shared transfer record; an
// empty source list arrives as the empty list. The i-th live entry goes to
// index i: a list read from a file may hold blank entries ahead of its items,
// and the copy is packed whatever the source looks like.
void copyList(Fighter& dest, const Fighter& source, OmniConfig config)
{
    const int16_t n = source.WeaponCount(config);
    dest.SetWeaponsArraySize(static_cast<int16_t>(n - 1), config);
    for (int16_t i = 0; i < n; ++i) {
        source.SetFighterWeaponGlobal(i, config);
        dest.UpdateWeapon(i, config);
    }
}

} // namespace

void zRemapFighterObjects(Fighter& dest, const Fighter& source)
{
    dest.Name = source.Name;
    dest.FighterType = source.FighterType;
    dest.Tonnage = source.Tonnage;
    dest.SIRating = source.SIRating;
    dest.CockpitTonnage = source.CockpitTonnage;
    dest.TotalTonnage = source.TotalTonnage;
    dest.FreeTonnage = source.FreeTonnage;
    dest.TechBase = source.TechBase;
    dest.TechLevel = source.TechLevel;
    dest.CruiseSpeed = source.CruiseSpeed;
    dest.FlankSpeed = source.FlankSpeed;
    dest.EngineType = source.EngineType;
    dest.EngineRating = source.EngineRating;
    dest.EngineTonnage = source.EngineTonnage;
    dest.HeatSinkType = source.HeatSinkType;
    dest.ArmorType = source.ArmorType;
    dest.ArmorTonnage = source.ArmorTonnage;
    dest.ArmorPoints = source.ArmorPoints;
    dest.ArmorAllocated = source.ArmorAllocated;
    dest.FrontArmor = source.FrontArmor;
    dest.LeftArmor = source.LeftArmor;
    dest.RightArmor = source.RightArmor;
    dest.FuselageArmor = source.FuselageArmor;
    dest.CPArmor = source.CPArmor;
    dest.EngineArmor = source.EngineArmor;
    dest.PowerAmpTonnage = source.PowerAmpTonnage;
    dest.HasVTOLJets = source.HasVTOLJets;
    dest.VTOLJetTonnage = source.VTOLJetTonnage;
    dest.HeatSinks = source.HeatSinks;
    dest.HeatSinkTonnage = source.HeatSinkTonnage;
    dest.FuelTonnage = source.FuelTonnage;
    dest.HasTC = source.HasTC;
    dest.TCTonnage = source.TCTonnage;
    dest.TCLocation = source.TCLocation;
    dest.EnergyHeat = source.EnergyHeat;
    dest.EnergyTonnage = source.EnergyTonnage;
    dest.WeaponHeat = source.WeaponHeat;
    dest.WeaponTonnage = source.WeaponTonnage;

    copyList(dest, source, std::nullopt);
    if (dest.FighterType != ftrtype::Omni)
        return;

    for (int16_t c = 0; c < kOmniConfigs; ++c)
        copyList(dest, source, c);
    dest.OmniBaseLocked = source.OmniBaseLocked;
    // In the order of the omni part of the record.
    for (int16_t index : {0, 8, 1, 2, 7, 9, 10, 3, 4, 5, 6}) {
        for (int16_t c = 0; c < kOmniConfigs; ++c) {
            if (index <= 6)
                dest.SetOmniData(index, c, source.GetOmniData(index, c));
            else
                dest.SetOmniData2(index, c, source.GetOmniData2(index, c));
        }
    }
}

} // namespace korvath
