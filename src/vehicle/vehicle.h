#pragma once
// One combat-vehicle design: its public design values, the construction rules
// in its setters and calculators, its equipment list and its database record.
//
// Design values keep their widths: 16-bit integers stay int16_t and flags
// hold -1 (True) and 0 (False). The setters deliberately test their
// arguments differently (see each one), and the reports test flags for -1,
// so nothing here is a bool.
//
// Failures: an operation that leaves the 16-bit range throws RangeError, one
// that names an item index, location or weapon number outside its list or
// the catalogue throws SubscriptError. Values stored before the failing step
// stay as they are. Callers catch at their own boundary and report.
#include "core/binio.h"
#include "core/catalogue.h"
#include "core/itemindex.h"
#include "vehicle/vehiclevalues.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace korvath {

// One mounted item (four 16-bit fields, in their record order).
struct VhlWeaponEntry {
    int16_t WeaponIdx = 0; // weapon number: index into gWeapons
    int16_t Instance = 0;  // copy number from 1 among items of one weapon number
    int16_t Location = 0;  // -1 not allocated, 0..11 location code, 99 body
    int16_t InUse = 0;     // -1 live entry, 0 empty entry

    bool operator==(const VhlWeaponEntry&) const = default;
};

// The program-wide transfer record through which single items pass between a
// vehicle and its callers; copy it out at once after each request.
extern VhlWeaponEntry gCurVhlWeapon;

// Location codes the rules name.
namespace vloc {
constexpr int16_t Unallocated = -1;
constexpr int16_t MainTurret = 4;
constexpr int16_t SecondTurret = 5; // the mast mount on a V.T.O.L.
constexpr int16_t LeftSponson = 6;
constexpr int16_t RightSponson = 7;
constexpr int16_t Body = 99;
} // namespace vloc

// Special equipment codes of SetSpecialEQ.
namespace special {
constexpr int16_t BridgeLayer = 3;
constexpr int16_t Bulldozer = 4;
constexpr int16_t Minesweeper = 5;
constexpr int16_t CoolantSystem = 6;
constexpr int16_t MASHUnit = 7;
constexpr int16_t MobileHQ = 8;
constexpr int16_t Amphibious = 9;
constexpr int16_t DuneBuggy = 10;
constexpr int16_t Snowmobile = 11;
constexpr int16_t JumpJets = 12;
} // namespace special

// What a vehicle needs of the editor window that shows it. The editor window
// implements it; tests fake it. Called only while the vehicle's interactive
// mode is on.
class VehicleEditorLink {
public:
    virtual ~VehicleEditorLink() = default;
    // Rebuild the tree of mounted items and refresh the tonnage display.
    virtual void zUpdateWeapons() = 0;
    // Show text in the crew box (TAdditionalCrew).
    virtual void SetAdditionalCrewText(const QString& text) = 0;
    // Rebuild the tree of mounted items from the vehicle's list.
    virtual void UpdateSelectedWeapons() = 0;
};

class Vehicle : public VehicleValues {
public:
    Vehicle();

    // ---- Design values beyond the shared ones (VehicleValues) ------------
    // The corner armor of the super heavy tank.
    int16_t FrontRightArmor = 0;
    int16_t FrontLeftArmor = 0;
    int16_t RearRightArmor = 0;
    int16_t RearLeftArmor = 0;
    // The crew the user chose (the last SetCrew, the stored crew of a loaded
    // vehicle, or the base crew below level 3); not kept in the record.
    int16_t ChosenCrew = 0;
    // The editor window that shows this vehicle (not owned), or none.
    VehicleEditorLink* frm = nullptr;

    // ---- Editor link -------------------------------------------------------
    bool InteractiveMode() const { return interactive_; }
    // Builds without a window from now on: the editor link is never used
    // again. There is no way back.
    void OverrideInteractiveMode() { interactive_ = false; }
    // Has the editor rebuild its tree of mounted items (when one is attached).
    void UpdateSelectedWeapons();

    // ---- Chassis rules ---------------------------------------------------
    void SetTonnage(int16_t tons);
    // The item slots (MaxItems) of a vehicle of tons.
    static int16_t itemSlots(int16_t tons);
    void SetType(int16_t code);
    void SetTechBase(int16_t code);
    void SetTechLevel(int16_t level);
    void SetName(const QString& text);
    void SetCruiseSpeed(int16_t speed);
    void CalcEngineRating();
    void CalcEngineTonnage();
    void SetEngineType(int16_t code);
    void SetArmorType(int16_t code);
    void SetArmorTonnage(double tons);
    void SetArmorLoc(int16_t location, int16_t points);
    // 1 switches the computer on; anything else (-1 included) switches it off.
    void SetTargComp(int16_t value);
    void SetTCLocation(int16_t location);
    void CalcTotalTonnage();

    // ---- Special equipment, turrets and crew ----------------------------
    // A flag of 1 is stored as -1; any other flag is stored unchanged.
    void SetSpecialEQ(int16_t code, int16_t flag);
    void SetBridgeType(int16_t type);
    void CalcBridgeLayerTonnage();
    void SetMASHTheatres(int16_t theatres);
    void CalcMASHTonnage();
    void SetMobileHQ(int16_t tons);
    void SetJumpJets(int16_t number);
    void CalcMotiveEQTonnage();
    // 1 switches it on; anything else (-1 included) switches it off.
    void SetSupercharger(int16_t value);
    void CalcSuperchargerTonnage();
    // 1 mounts it; anything else removes it.
    void SetMastMount(int16_t value);
    void SetRotorType(int16_t config);
    // Any value other than 0 mounts the turret.
    void SetTurret(int16_t value);
    void SetSecTurret(int16_t value);
    void SetSponsonTurrets(int16_t value);
    void CalcBaseCrew();
    void SetCrew(int16_t crew);

    // ---- Equipment list ------------------------------------------------
    // Adds one item of the weapon number; false (after a message) when no
    // item slot is free for it. Costs a logarithm of the list's length once
    // the list is long (gItemIndexFromLength).
    bool AddWeapon(int16_t weaponIdx);
    // The same with the new item at location at once: the list that
    // AddWeapon followed by UpdateWeaponLocation of the new entry makes, the
    // sums taken once, with the item where it stands (a unit built item by
    // item, as the import builds one).
    bool AddWeapon(int16_t weaponIdx, int16_t location);
    // Whether more items of the weapon number share one item slot: ammunition
    // of one kind, cargo space, passengers. False for an unknown number.
    static bool sharesItemSlot(int16_t weaponIdx);
    void RemoveWeapon(int16_t weaponIdx, int16_t instance);
    void ClearWeapons();
    int16_t WeaponCount() const;
    int16_t WcUnallocatedWeapons() const;
    int16_t GetLocationCount() const;
    // Copies the n-th item in use into gCurVhlWeapon and answers its list
    // index; 0 and gCurVhlWeapon unchanged when there is no such item.
    int16_t SetVehicleWeaponGlobal(int16_t n) const;
    void SetVehicleWeaponIdxGlobal(int16_t index) const;
    // The entry at index becomes gCurVhlWeapon (or the entry given).
    void UpdateWeapon(int16_t index);
    void UpdateWeapon(int16_t index, const VhlWeaponEntry& entry);
    void UpdateWeaponLocation(int16_t index, int16_t location);
    // The list becomes upperBound + 1 empty entries (-1 is taken as 0).
    void SetWeaponsArraySize(int16_t upperBound);
    void CalcItemCount();
    void CalcIndividualItems();
    void CalcWeaponTonnages();

    // The n-th item in use, by value (the transfer record left alone).
    std::optional<VhlWeaponEntry> usedItem(int16_t n) const;
    // Every item in use, in list order.
    std::vector<VhlWeaponEntry> usedItems() const;
    // The whole list, empty entries included.
    const std::vector<VhlWeaponEntry>& itemList() const { return Items; }

    // ---- Database record -----------------------------------------------
    // Writes one record at the writer's end; compacts the item list first.
    bool SaveData(BinWriter& w);
    // Reads one record from the reader's position. On a failure (the data
    // runs out, a bad item count) the failure is reported as
    // "Vehicle.LoadData", the values read so far stay, and the answer is
    // false.
    bool LoadData(BinReader& r);

private:
    void CalcArmorPoints();
    void CalcHeatSinks();
    void CalcPowerAmpTonnage();
    void CompactWeapons();
    void CalcTargCompTonnage();
    // Moves every entry at one of the locations to "not allocated".
    void unallocate(int16_t loc1, int16_t loc2);
    // Stores a turret flag, empties its locations, recomputes and refreshes.
    void setTurretFlag(int16_t& flag, int16_t value, int16_t loc1, int16_t loc2);
    void refreshEditor();
    void checkIndex(int16_t index) const;

    // ---- Beside a long item list (vehicleitems.cpp) ----------------------
    // What CalcWeaponTonnages sums over the entries in list order.
    struct ItemSums {
        int16_t energyHeat = 0;
        double energy = 0.0, turret = 0.0, secTurret = 0.0, sponson = 0.0, all = 0.0;
        double served = 0.0; // what the targeting computer serves
    };
    // The item slots the entries in use take: items of a slot each (all
    // cargo space together one, all passengers together one), and kinds of
    // ammunition.
    struct SlotSplit {
        int16_t weapons = 0;
        int16_t ammo = 0;
    };
    // Kept while the list has gItemIndexFromLength entries or more, so that
    // adding an entry need not go through the others; with the sums over the
    // entries before the last one they cover (placing an item right after
    // it is added takes the sums back there), and the slot count over the
    // first slotsOver entries, taken with the same catalogue facts. A count
    // no longer known is taken again over the whole list at its next use.
    struct ItemIndex : ListIndex<ItemSums> {
        bool beforeLastKnown = false;
        ItemSums sumsBeforeLast;
        bool slotsValid = false;
        size_t slotsOver = 0;
        long long singleSlots = 0;
        std::set<int16_t> ammoKinds;
        bool cargo = false, passengers = false;
    };
    // Owns the ItemIndex; a copy of the vehicle starts without one.
    class ItemIndexSlot {
    public:
        ItemIndexSlot() = default;
        ItemIndexSlot(const ItemIndexSlot&) {}
        ItemIndexSlot& operator=(const ItemIndexSlot&)
        {
            p.reset();
            return *this;
        }
        ItemIndexSlot(ItemIndexSlot&&) noexcept = default;
        ItemIndexSlot& operator=(ItemIndexSlot&&) noexcept = default;
        ~ItemIndexSlot() = default;
        std::unique_ptr<ItemIndex> p;
    };

    // Adds the entry to sums in place; a failure (an unknown weapon number,
    // a heat sum beyond 16 bits) leaves them as they were.
    static void addToSums(ItemSums& sums, const VhlWeaponEntry& e);
    bool addWeapon(int16_t weaponIdx, std::optional<int16_t> location);
    static SlotSplit countItemSlots(const std::vector<VhlWeaponEntry>& items);
    // The sums and the slot count over the whole list, taken on from what
    // is known of them.
    ItemSums listSums();
    SlotSplit listSlots();
    void storeSums(const ItemSums& sums);
    void storeTargCompTonnage(double served);
    // Drops sums and count taken with a catalogue since changed.
    void checkCatalogue(ItemIndex& x);
    void buildItemIndex();
    // The entry at index was before (its location changed, or all of it).
    void entryReplaced(size_t index, const VhlWeaponEntry& before);
    // Locations changed anywhere in the list.
    void itemsMoved();

    std::vector<VhlWeaponEntry> Items;
    bool interactive_ = true;
    ItemIndexSlot index_;
};

// The catalogue entry of a weapon number; SubscriptError when the catalogue
// has no such entry.
const WeaponRec& catalogueEntry(int16_t weaponIdx);

} // namespace korvath
