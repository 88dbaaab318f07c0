#pragma once
// One dropship design in memory: its public design values, the setters that
// apply the dropship construction rules, the calculators that keep the
// derived tonnages current, four armor values and the list of mounted naval
// weapons. A design lives as long as its editor window; nothing stores it.
//
// Setters store their value and run the calculators that depend on it; a
// public value assigned directly recomputes nothing, and the totals are
// recomputed only by CalcTotalTonnage. Failures are thrown to the caller:
// RangeError for a value that leaves its integer type, std::out_of_range
// for a position that does not exist, std::logic_error for a design without
// a window where one is needed.
#include <QString>
#include <cstdint>
#include <vector>

namespace korvath::dropship {

// DropshipTypeCode and DropshipUseCode.
namespace dstype {
constexpr int16_t Spheroid = 0;
constexpr int16_t Aerodyne = 1;
} // namespace dstype
namespace dsuse {
constexpr int16_t Military = 0;
constexpr int16_t Civilian = 1;
} // namespace dsuse

// One mounted naval weapon.
struct DSWeaponEntry {
    int16_t WeaponIdx = 0; // position in gNavalWeapons
    int16_t Instance = 0;  // copy number from 1
    int16_t Location = 0;  // -1 unallocated, 0 Nose ... 6 Internal
    int16_t InUse = 0;     // -1 for a live entry

    bool operator==(const DSWeaponEntry&) const = default;
};

// The selected-equipment tree as the design hands it to its window: one
// node per location that holds weapons, each with its weapons
// (key "w<weapon>-<copy>", text "<name> (#<copy>)"), to be shown sorted.
struct DSWeaponNode {
    QString key;
    QString text;
    bool operator==(const DSWeaponNode&) const = default;
};
struct DSLocationNode {
    int16_t location = 0;
    QString text;
    std::vector<DSWeaponNode> weapons;
    bool operator==(const DSLocationNode&) const = default;
};

// What a design asks of the window that shows it.
class DropshipEditorLink {
public:
    virtual ~DropshipEditorLink() = default;
    // Rebuilds the selected-equipment tree from these nodes.
    virtual void showSelectedWeapons(const std::vector<DSLocationNode>& tree) = 0;
};

class Dropship {
public:
    Dropship();

    // ---- public design values ----
    QString Name;
    int16_t TechBase = 0; // 0 Inner Sphere; anything else counts as Clan
    int16_t DSType = 0;   // dstype
    int16_t DSUse = 0;    // dsuse; anything but 0 counts as Civilian
    int32_t Tonnage = 0;
    int32_t TotalTonnage = 0;
    int32_t FreeTonnage = 0;
    DropshipEditorLink* frm = nullptr; // not owned
    double EngineTonnage = 0.0;
    int16_t SafeThrust = 0;
    int16_t MaxThrust = 0;
    int16_t TacticalFuel = 0;
    double StrategicFuel = 0.0;
    int32_t FuelTonnage = 0;
    double FuelPumpTonnage = 0.0;
    int16_t BaseSIRating = 0;
    int16_t SIRating = 0;
    int32_t ISTonnage = 0;
    double BridgeTonnage = 0.0;
    int16_t HeatSinks = 0;
    int16_t FreeHeatSinks = 0;
    int32_t HeatSinkTonnage = 0;
    int16_t HeatSinkType = 0;
    double ArmorTonnage = 0.0;
    double ArmorPointsPerTon = 0.0;
    int16_t ArmorPoints = 0;
    int16_t ArmorAllocated = 0;
    double WeaponTonnage = 0.0;
    int16_t IsTug = 0;
    int16_t wInteractiveMode = -1;

    // ---- weapon list ----
    // Appends weapon (a position in gNavalWeapons) with the lowest free copy
    // number, unallocated; always answers true.
    bool AddWeapon(int16_t weapon);
    // Hands the list, grouped by location, to the window in frm.
    void UpdateSelectedWeapons();
    // The weight of the weapons: no rule yet, WeaponTonnage stays 0.
    void CalcWeaponTonnages() {}
    // The list as it stands (element 0 always exists).
    const std::vector<DSWeaponEntry>& weapons() const { return DSWeapons; }

    // ---- calculators and setters ----
    void CalcFreeHS();
    void CalcMiscData();
    void CalcEngineSize();
    void CalcFuelEfficiency();
    void CalcTotalArmor();
    void CalcTotalTonnage();
    int16_t GetArmor(int16_t location) const;
    void SetArmor(int16_t location, int16_t points);
    void SetFuelTanks(int16_t tons);
    void SetSIRating(int16_t rating);
    void SetThrust(int16_t thrust);
    void SetTonnage(int32_t tonnage);
    void SetTugStatus(int16_t flag);

private:
    void CalcBaseSI();
    void CalcArmorAllocated();
    void CalcISTonnage();

    int16_t DSArmorLoc[4] = {0, 0, 0, 0};
    std::vector<DSWeaponEntry> DSWeapons;
};

// Free heat sink divisor of a Military or Civilian Spheroid by whole engine
// tons.
int16_t spheroidHeatSinkDivisor(bool military, double engineTons);

} // namespace korvath::dropship
