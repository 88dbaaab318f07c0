#pragma once
// The aerospace fighter design: public design values, the construction rules
// that keep the derived values current, the item lists, the six omni
// configurations and the database record.
//
// Public values are read directly; a design changes through the setters, the
// item operations and the configuration operations. Assigning a public value
// directly (copy, load) recomputes nothing.
//
// Failures: a 16-bit result out of range throws korvath::RangeError and an
// index outside a list or outside configurations 0 to 5 throws
// std::out_of_range; both pass to the caller, which reports them
// (fighterErrorInfo gives the report's number). Only SaveData and LoadData
// report their own failures.
#include "fighter/fightereditorlink.h"
#include "fighter/ftrweaponentry.h"

#include "core/binio.h"
#include "core/errorreport.h"
#include "core/itemindex.h"
#include "core/numeric.h"

#include <QString>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace korvath {

// Fighter type codes.
namespace ftrtype {
constexpr int16_t Conventional = 0;
constexpr int16_t Aerospace = 1;
constexpr int16_t Omni = 2;
} // namespace ftrtype

// The characters of a name the record keeps.
constexpr int kFighterNameChars = 50;
constexpr int kOmniConfigs = 6; // 0 Base, 1 Primary, 2 Alpha, 3 Beta, 4 Charlie, 5 Delta

// An optional omni configuration argument: absent means the working list.
using OmniConfig = std::optional<int16_t>;

// Whether an item is cargo, which rides inside the fuselage (location
// Internal) and needs no slot; no other item may stand there.
bool isInternalItem(int16_t weaponIdx);

// An item the editor could neither list nor move, as found in a stored
// design: its weapon number, copy number and stored location code.
struct MisplacedItem {
    int16_t weaponIdx = 0;
    int16_t instance = 0;
    int16_t location = 0;
    bool operator==(const MisplacedItem&) const = default;
};

class Fighter {
public:
    Fighter();
    Fighter(const Fighter&) = delete; // a design is copied with zRemapFighterObjects
    Fighter& operator=(const Fighter&) = delete;

    // ---- public design values, in declaration order ----
    QString Name;
    int16_t FighterType = 0;
    int16_t Tonnage = 0;
    int16_t SIRating = 0;
    double CockpitTonnage = 0.0;
    double TotalTonnage = 0.0;
    double FreeTonnage = 0.0;
    int16_t TechBase = 0;
    int16_t TechLevel = 0;
    FighterEditorLink* frm = nullptr; // not owned; empty when no window edits the design
    int16_t CruiseSpeed = 0;
    int16_t FlankSpeed = 0;
    int16_t EngineType = 0;
    int16_t EngineRating = 0;
    double EngineTonnage = 0.0;
    int16_t FuelTonnage = 0;
    int16_t HeatSinks = 0;
    int16_t HeatSinkTonnage = 0;
    int16_t HeatSinkType = 0;
    int16_t ArmorType = 0;
    double ArmorTonnage = 0.0;
    int16_t ArmorPoints = 0;
    int16_t ArmorAllocated = 0;
    int16_t FrontArmor = 0;
    int16_t LeftArmor = 0;
    int16_t RightArmor = 0;
    int16_t FuselageArmor = 0;
    int16_t CPArmor = 0;
    int16_t EngineArmor = 0;
    double PowerAmpTonnage = 0.0;
    int16_t HasVTOLJets = 0;
    double VTOLJetTonnage = 0.0;
    int16_t HasTC = 0;
    double TCTonnage = 0.0;
    int16_t TCLocation = 0;
    int16_t EnergyHeat = 0;
    double EnergyTonnage = 0.0;
    int16_t WeaponHeat = 0;
    double WeaponTonnage = 0.0;
    int16_t OmniCurrentConfig = 0;
    int16_t OmniBaseLocked = 0;

    bool isConventional() const { return FighterType == ftrtype::Conventional; }
    bool isOmni() const { return FighterType == ftrtype::Omni; }

    // ---- omni configurations ----
    bool OmniCheckTonnages() const;
    void ChangeOmniConfig(int16_t config);
    int16_t GetOmniData(int16_t dataIndex, int16_t config) const;
    bool OmniCheckAllocatedWeapons() const;
    void SetOmniData(int16_t dataIndex, int16_t config, int16_t value);
    double GetOmniData2(int16_t dataIndex, int16_t config) const;
    void SetOmniData2(int16_t dataIndex, int16_t config, double value);
    void DisableOmniControls();
    void UpdateCurrentConfigData();
    // The model half of locking the base: the refusals in order (overweight,
    // armor left to allocate, unallocated items, no name), then the question.
    // On Yes the base is locked and the chassis controls frozen; the caller
    // then switches to "Primary". armorRemaining and nameText are what the
    // editor shows. Answers whether the base is now locked.
    bool LockOmniBase(int16_t armorRemaining, const QString& nameText);

    // ---- record ----
    bool SaveData(BinWriter& out);
    bool LoadData(BinReader& in);

    // ---- rules ----
    void SetHeatSinkType(int16_t type);
    void SetFuelTonnage(int16_t tons);
    void SetHeatSinks(int16_t count);
    void SetVTOLJets(int16_t checkValue);
    void CalcSIRating();
    void CalcVTOLTonnage();
    void SetArmorTonnage(double tons);
    void SetArmorType(int16_t type);
    void SetCruiseSpeed(int16_t thrust);
    void SetType(int16_t type);
    void SetEngineType(int16_t type);
    void SetName(const QString& name);
    void CalcEngineRating();
    void CalcEngineTonnage();
    void CalcTotalTonnage();
    void CalcWeaponTonnages();
    void SetArmorLoc(int16_t location, int16_t points);
    void SetTechBase(int16_t techBase);
    void SetTechLevel(int16_t techLevel);
    void SetTonnage(int16_t tons);

    // ---- item lists ----
    bool CheckValidRemove(int16_t weaponIdx, int16_t instance) const;
    void UpdateSelectedWeapons() const;
    std::vector<SelectedLocationNode> SelectedWeaponNodes() const;
    void UpdateWeapon(int16_t index, OmniConfig config = std::nullopt);
    void UpdateWeaponLocation(int16_t index, int16_t location, int16_t critSlot);
    int16_t WcUnallocatedWeapons() const;
    int16_t WeaponCount(OmniConfig config = std::nullopt) const;
    void SetWeaponsArraySize(int16_t upperBound, OmniConfig config = std::nullopt);
    // Costs a logarithm of the working list's length once the list is long
    // (gItemIndexFromLength).
    bool AddWeapon(int16_t weaponIdx);
    void RemoveWeapon(int16_t weaponIdx, int16_t instance);
    void ClearWeapons();
    int16_t SetFighterWeaponGlobal(int16_t ordinal, OmniConfig config = std::nullopt) const;
    void SetFighterAmmoGlobal(int16_t ordinal, int16_t weaponIdx) const;
    void SetFighterWeaponIdxGlobal(int16_t index) const;
    int16_t SetFighterWeaponRefGlobal(int16_t weaponIdx, int16_t instance) const;
    int16_t GetTCStatus(OmniConfig config = std::nullopt) const;
    void SetTCStatus(int16_t checkValue, OmniConfig config = std::nullopt);
    void SetTCLocation(int16_t location, OmniConfig config = std::nullopt);
    // Makes every live item unallocated whose location the editor can
    // neither list nor move: a code other than -1 to 3 and 6, or 6
    // (internal) for anything but cargo. Covers the working list and every
    // omni configuration; writes one log line per item and answers the
    // items, each once. Run on a stored design before an editor shows it.
    std::vector<MisplacedItem> UnallocateMisplacedItems();

private:
    void CompactWeapons();
    void CalcArmorPoints();
    void CalcHeatSinks();
    void CalcTargCompTonnage();
    void CalcPowerAmpTonnage();

    // Unallocates the live working entries at (location, slot) for any of the
    // given slots; answers whether one changed.
    bool unallocateSlots(int16_t location, std::initializer_list<int16_t> critSlots);
    std::vector<FtrWeaponEntry>* chosenList(OmniConfig config);
    const std::vector<FtrWeaponEntry>* chosenList(OmniConfig config) const;
    static size_t cfg(int config); // checked configuration index

    // ---- Beside a long working list (fighterweapons.cpp) ----
    // What CalcWeaponTonnages and the targeting computer sum over the
    // working list in list order.
    struct ItemSums {
        int16_t energyHeat = 0;
        int16_t weaponHeat = 0;
        double energyTonnage = 0.0;
        double weaponTonnage = 0.0;
        double tcTonnage = 0.0; // what the targeting computer serves
    };
    // Kept while the working list has gItemIndexFromLength entries or more,
    // so that adding an entry need not go through the others; with the omni
    // configuration whose list is known to equal the working list (-1:
    // none), which an added entry is then appended to instead of the list
    // being copied.
    struct ItemIndex : ListIndex<ItemSums> {
        int mirroredConfig = -1;
    };
    static void addToSums(ItemSums& sums, const FtrWeaponEntry& e);
    // The sums over the whole working list, taken on from what is known of
    // them. A failure stores the sums as far as they got, as the item
    // values have always been left.
    ItemSums listSums();
    void storeSumValues(const ItemSums& sums);
    void storeSums(const ItemSums& sums);
    void storeTargCompTonnage(double served);
    void storeConfigValues(size_t config);
    void buildItemIndex();
    // The working entry at index was before.
    void entryReplaced(size_t index, const FtrWeaponEntry& before);
    // The working list and the omni lists may no longer be alike.
    void listsDiverge();

    std::vector<FtrWeaponEntry> Weapons;
    std::array<int16_t, kOmniConfigs> OmniHasTC{};
    std::array<double, kOmniConfigs> OmniTCTonnage{};
    std::array<int16_t, kOmniConfigs> OmniTCLocation{};
    std::array<int16_t, kOmniConfigs> OmniWeaponHeat{};
    std::array<double, kOmniConfigs> OmniWeaponTonnage{};
    std::array<std::vector<FtrWeaponEntry>, kOmniConfigs> OmniWeapons;
    std::array<double, kOmniConfigs> OmniTotalTonnage{};
    std::array<double, kOmniConfigs> OmniFreeTonnage{};
    std::array<int16_t, kOmniConfigs> OmniConfigUsed{};
    std::array<int16_t, kOmniConfigs> OmniFuelTonnage{};
    std::array<int16_t, kOmniConfigs> OmniHeatSinks{};
    std::array<int16_t, kOmniConfigs> OmniHeatSinkTonnage{};
    std::unique_ptr<ItemIndex> index_;
};

// The number and description an error report gives a failure thrown by a
// fighter operation.
ErrorInfo fighterErrorInfo(const std::exception& e);

// Fixed record sizes: the common part with the conventional/aerospace tail,
// and with the omni tail; each item adds 12 bytes.
constexpr int kFighterRecordBase = 186;
constexpr int kOmniFighterRecordBase = 436;
constexpr int kFtrWeaponEntryBytes = 12;

} // namespace korvath
