#pragma once
// The version-1 vehicle: a vehicle design as version-1 database files keep
// it. It has the public values of the current Vehicle without the four corner
// armor values of the super heavy tank, the same item list, and the
// construction rules of version 1, which differ from the current ones in the
// engine tonnage (no large-engine table), the engine's item slots (2 for
// Fusion XL whatever the tech base, none for any other engine), the
// targeting computer (one ton per five tons of served weapons for either tech
// base), the internal structure (a tenth of the tonnage for every type) and
// the armor locations (six, codes 0 to 5).
//
// Its record is the current vehicle record without the four corner fields:
// 366 fixed bytes, the 16-bit item upper bound (-1: none) and 8 bytes per
// item.
//
// The upgrade of version-1 databases is its only user: it reads records and
// copies values and items into current vehicles. The rule operations are
// here so that the class is whole; every rule that version 1 shares with the
// current vehicle runs the current vehicle's own code. The object is never
// attached to an editor window, so the operations that would refresh one do
// nothing.
#include "vehicle/vehicle.h"

#include "core/binio.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace korvath::legacy {

struct VehicleRecordV1 {
    static constexpr qsizetype FixedBytes = 366;
    static constexpr qsizetype ItemBytes = 8;
    // Length of a record holding n item entries (n = 0: no item).
    static constexpr qsizetype size(qsizetype n) { return FixedBytes + 2 + ItemBytes * n; }
};

class VehicleV1 : public VehicleValues {
public:
    VehicleV1();

    // The public design values are those of VehicleValues.


    // ---- Record ------------------------------------------------------------
    // Reads one version-1 record at the reader's position. Nothing is
    // recomputed or checked against the catalogue. On a failure (the data
    // runs out, an item upper bound below -1) the failure is reported as
    // "Vehicle.LoadData", the values read so far stay, and the answer is
    // false.
    bool LoadData(BinReader& r);
    // Writes one version-1 record; compacts the item list first.
    bool SaveData(BinWriter& w);

    // ---- Item list ---------------------------------------------------------
    int16_t WeaponCount() const;
    int16_t WcUnallocatedWeapons() const;
    // Copies the n-th item in use into gCurVhlWeapon and answers its list
    // position; 0 and gCurVhlWeapon unchanged when there is no such item.
    int16_t SetVehicleWeaponGlobal(int16_t n) const;
    // Copies the entry at position (in use or not) into gCurVhlWeapon.
    void SetVehicleWeaponIdxGlobal(int16_t position) const;
    // upperBound -1 is taken as 0 (and the caller's variable set to 0); the
    // list becomes upperBound + 1 free entries.
    void SetWeaponsArraySize(int16_t& upperBound);
    void UpdateWeapon(int16_t position);
    void UpdateWeaponLocation(int16_t position, int16_t location);
    const std::vector<VhlWeaponEntry>& itemList() const { return Items; }
    bool AddWeapon(int16_t weaponIdx);
    void RemoveWeapon(int16_t weaponIdx, int16_t instance);
    void ClearWeapons();
    int16_t GetLocationCount() const;
    void SetTCLocation(int16_t location) { TCLocation = location; }

    // ---- Rules -------------------------------------------------------------
    void CalcMotiveEQTonnage();
    void CalcBaseCrew();
    void CalcBridgeLayerTonnage();
    void CalcEngineTonnage();
    void CalcIndividualItems();
    void CalcItemCount();
    void CalcMASHTonnage();
    void CalcSuperchargerTonnage();
    void CalcTotalTonnage();
    void CalcWeaponTonnages();
    void CalcEngineRating();
    void SetBridgeType(int16_t type);
    void SetCrew(int16_t crew);
    void SetJumpJets(int16_t number);
    void SetMASHTheatres(int16_t theatres);
    void SetMobileHQ(int16_t tons);
    // A value of 1 is stored (and handed back) as -1.
    void SetSpecialEQ(int16_t code, int16_t& value);
    void SetSupercharger(int16_t value);
    void SetMastMount(int16_t value);
    void SetRotorType(int16_t config);
    void SetArmorLoc(int16_t location, int16_t points);
    void SetArmorTonnage(double tons);
    void SetArmorType(int16_t type);
    void SetCruiseSpeed(int16_t speed);
    void SetEngineType(int16_t type);
    void SetTargComp(int16_t value);
    void SetTechBase(int16_t base) { TechBase = base; }
    void SetTechLevel(int16_t level) { TechLevel = level; }
    void SetName(const QString& name) { Name = name; }
    void SetTonnage(int16_t tons);
    void SetTurret(int16_t value);
    void SetSecTurret(int16_t value);
    void SetSponsonTurrets(int16_t value);
    void SetType(int16_t type);

    // ---- Editor link (none) --------------------------------------------------
    bool InteractiveMode() const { return interactive_; }
    void OverrideInteractiveMode() { interactive_ = false; }
    // Would rebuild the editor's tree of mounted items; there is never an
    // editor, so it does nothing.
    void UpdateSelectedWeapons() const {}

private:
    friend class CurrentRules;

    void CalcArmorPoints();
    void CalcHeatSinks();
    void CalcPowerAmpTonnage();
    void CompactWeapons();
    void CalcTargCompTonnage();

    std::vector<VhlWeaponEntry> Items;
    bool interactive_ = true;
};

// Copies every public value (the editor link and the item list excepted)
// from one vehicle class to the other, value for value and without any rule.
// The current vehicle's four corner armor values are left as they are.
void copyValues(const VehicleV1& from, Vehicle& to);
void copyValues(const Vehicle& from, VehicleV1& to);

} // namespace korvath::legacy
