#pragma once
// The public design values that every vehicle class of the program shares:
// the current vehicle and the version-1 vehicle of older databases. The
// current vehicle adds the four corner armor values of the super heavy tank
// and the crew the user chose.
//
// Widths are the design's: 16-bit integers stay int16_t and flags hold -1
// (True) and 0 (False). The record's field list (vehiclerecordfields.h)
// names each stored value; the memory layout here is nobody's business.
#include <QString>
#include <cstdint>

namespace korvath {

struct VehicleValues {
    QString Name;
    int16_t VhlType = 0;
    int16_t Tonnage = 0;
    double ISTonnage = 0.0;
    double TotalTonnage = 0.0;
    double FreeTonnage = 0.0;
    int16_t TechBase = 0;
    int16_t TechLevel = 0;
    int16_t MovementType = 0;
    int16_t CruiseSpeed = 0;
    int16_t FlankSpeed = 0;
    int16_t EngineType = 0;
    int16_t EngineRating = 0;
    double EngineTonnage = 0.0;
    int16_t SuspensionFactor = 0;
    int16_t RotorConfig = 0;
    int16_t HeatSinks = 0;
    int16_t HeatSinkTonnage = 0;
    int16_t ArmorType = 0;
    double ArmorTonnage = 0.0;
    int16_t ArmorPoints = 0;
    int16_t ArmorAllocated = 0;
    int16_t FrontArmor = 0;
    int16_t LeftArmor = 0;
    int16_t RightArmor = 0;
    int16_t RearArmor = 0;
    int16_t TurretArmor = 0;
    int16_t SecTurretArmor = 0;
    double ControlTonnage = 0.0;
    double PowerAmpTonnage = 0.0;
    double LiftEqTonnage = 0.0;
    int16_t MaxItems = 0;
    int16_t NumItems = 0;
    int16_t WeaponItems = 0;
    int16_t AmmoItems = 0;
    int16_t HasSupercharger = 0;
    double SuperchargerTonnage = 0.0;
    int16_t HasMastMount = 0;
    double MastMountTonnage = 0.0;
    int16_t BaseCrew = 0;
    int16_t NumCrew = 0;
    double CrewTonnage = 0.0;
    int16_t HasBridgeLayer = 0;
    int16_t BridgeLayerType = 0;
    double BridgeLayerTonnage = 0.0;
    int16_t HasBulldozer = 0;
    double BulldozerTonnage = 0.0;
    int16_t HasMinesweeper = 0;
    double MinesweeperTonnage = 0.0;
    int16_t HasMASHUnit = 0;
    int16_t MASHTheatres = 0;
    double MASHTonnage = 0.0;
    int16_t HasAmphibEquip = 0;
    double AmphibTonnage = 0.0;
    int16_t HasDuneBuggyEquip = 0;
    double DuneBuggyTonnage = 0.0;
    int16_t HasSnowmobileEquip = 0;
    double SnowmobileTonnage = 0.0;
    int16_t HasCoolantSystem = 0;
    double CoolantSystemTonnage = 0.0;
    int16_t HasJumpJet = 0;
    int16_t NumJumpJets = 0;
    double JumpJetTonnage = 0.0;
    int16_t HasMobileHQ = 0;
    double MobileHQTonnage = 0.0;
    int16_t HasTC = 0;
    double TCTonnage = 0.0;
    int16_t TCLocation = 0; // not kept in the record
    int16_t EnergyHeat = 0;
    double EnergyTonnage = 0.0;
    double TurretWeaponTonnage = 0.0;
    double WeaponTonnage = 0.0;
    int16_t HasTurret = 0;
    double TurretTonnage = 0.0;
    int16_t HasSecTurret = 0;
    double SecTurretTonnage = 0.0;
    int16_t HasSponsonTurrets = 0;
    double SponsonTurretTonnage = 0.0;
};

} // namespace korvath
