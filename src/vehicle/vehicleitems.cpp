// The vehicle's equipment list: adding, removing and handing out items, the
// item-slot count and the tonnages that follow from the list.
#include "vehicle.h"

#include "vehicleerror.h"

#include "core/numeric.h"
#include "core/prompt.h"
#include "core/rules.h"

#include <set>

namespace korvath {
namespace {

constexpr int16_t kAmmunition = 4;
constexpr int16_t kEnergy = 0;
constexpr int16_t kEquipment = 3;

bool isCargo(const WeaponRec& w) { return w.Name == QLatin1String("Cargo Space"); }
bool isPassengers(const WeaponRec& w) { return w.Name == QLatin1String("Passengers"); }

// Item slots the entries in use take, split into non-ammunition items (each
// one slot, all cargo space together one, all passengers together one) and
// ammunition (one per kind).
struct SlotSplit {
    int16_t weapons = 0;
    int16_t ammo = 0;
};

SlotSplit countItemSlots(const std::vector<VhlWeaponEntry>& items)
{
    SlotSplit s;
    std::set<int16_t> ammoKinds;
    bool cargo = false;
    bool passengers = false;
    for (const VhlWeaponEntry& e : items) {
        if (e.InUse == kFalse)
            continue;
        const WeaponRec& w = catalogueEntry(e.WeaponIdx);
        if (w.WpnType == kAmmunition) {
            if (ammoKinds.insert(e.WeaponIdx).second)
                s.ammo = ck16(static_cast<long long>(s.ammo) + 1);
        } else if (isCargo(w)) {
            if (!cargo)
                s.weapons = ck16(static_cast<long long>(s.weapons) + 1);
            cargo = true;
        } else if (isPassengers(w)) {
            if (!passengers)
                s.weapons = ck16(static_cast<long long>(s.weapons) + 1);
            passengers = true;
        } else {
            s.weapons = ck16(static_cast<long long>(s.weapons) + 1);
        }
    }
    return s;
}

int16_t armorSlots(int16_t armorType)
{
    switch (armorType) {
    case 1: return 2; // Ferro-Fibrous
    case 2: return 1; // Light Ferro-Fibrous
    case 3: return 3; // Heavy Ferro-Fibrous
    case 4: return 1; // Laser Reflective
    case 5: return 2; // Reactive
    default: return 0;
    }
}

} // namespace

void Vehicle::checkIndex(int16_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= Items.size())
        throw SubscriptError("Item index " + std::to_string(index) + " outside the item list");
}

bool Vehicle::AddWeapon(int16_t weaponIdx)
{
    const WeaponRec& w = catalogueEntry(weaponIdx);
    const int16_t freeSlots = ck16(static_cast<long long>(MaxItems) - NumItems);
    if (freeSlots <= 0) {
        // Without a free slot only what shares a slot already taken goes in:
        // more of a kind of ammunition, cargo space or passengers carried.
        // Every entry counts here, the empty entry of an empty list too.
        bool carried = false;
        for (const VhlWeaponEntry& e : Items)
            carried = carried || e.WeaponIdx == weaponIdx;
        const bool sharesSlot = w.WpnType == kAmmunition || isCargo(w) || isPassengers(w);
        if (!(sharesSlot && carried)) {
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot add item"),
                             QStringLiteral("You don't enough free item slots to add this item."),
                             UserPrompt::Buttons::Ok);
            return false;
        }
    }

    VhlWeaponEntry entry;
    entry.WeaponIdx = weaponIdx;
    entry.Location = w.WpnType == kAmmunition ? vloc::Body : vloc::Unallocated;
    entry.InUse = kTrue;
    if (Items[0].InUse == kFalse) {
        entry.Instance = 1;
        Items[0] = entry;
    } else {
        // The lowest copy number that no entry of this weapon number carries.
        std::set<int16_t> taken;
        for (const VhlWeaponEntry& e : Items)
            if (e.WeaponIdx == weaponIdx)
                taken.insert(e.Instance);
        int16_t copy = 1;
        while (taken.count(copy))
            copy = ck16(static_cast<long long>(copy) + 1);
        entry.Instance = copy;
        Items.push_back(entry);
    }
    CalcWeaponTonnages();
    CalcItemCount();
    return true;
}

void Vehicle::RemoveWeapon(int16_t weaponIdx, int16_t instance)
{
    for (VhlWeaponEntry& e : Items)
        if (e.InUse != kFalse && e.WeaponIdx == weaponIdx && e.Instance == instance)
            e.InUse = kFalse;
    CompactWeapons();
    CalcWeaponTonnages();
    CalcItemCount();
}

void Vehicle::CompactWeapons()
{
    std::vector<VhlWeaponEntry> used;
    used.reserve(Items.size());
    for (const VhlWeaponEntry& e : Items)
        if (e.InUse != kFalse)
            used.push_back(e);
    if (used.empty())
        used.emplace_back();
    Items = std::move(used);
}

// The item count is not recounted; the editor's refresh does not need it.
void Vehicle::ClearWeapons()
{
    Items.assign(1, VhlWeaponEntry{});
    CalcWeaponTonnages();
}

int16_t Vehicle::WeaponCount() const
{
    long long n = 0;
    for (const VhlWeaponEntry& e : Items)
        if (e.InUse != kFalse)
            ++n;
    return ck16(n);
}

int16_t Vehicle::WcUnallocatedWeapons() const
{
    long long n = 0;
    for (const VhlWeaponEntry& e : Items)
        if (e.InUse != kFalse && e.Location == vloc::Unallocated)
            ++n;
    return ck16(n);
}

int16_t Vehicle::GetLocationCount() const
{
    bool seen[100] = {};
    int16_t n = 0;
    for (const VhlWeaponEntry& e : Items) {
        if (e.Location < 0 || e.Location > 99)
            throw SubscriptError("Location " + std::to_string(e.Location) + " outside 0 to 99");
        if (!seen[e.Location]) {
            seen[e.Location] = true;
            ++n;
        }
    }
    return n;
}

std::optional<VhlWeaponEntry> Vehicle::usedItem(int16_t n) const
{
    int16_t ordinal = 0;
    for (const VhlWeaponEntry& e : Items) {
        if (e.InUse == kFalse)
            continue;
        if (ordinal == n)
            return e;
        ++ordinal;
    }
    return std::nullopt;
}

std::vector<VhlWeaponEntry> Vehicle::usedItems() const
{
    std::vector<VhlWeaponEntry> used;
    used.reserve(Items.size());
    for (const VhlWeaponEntry& e : Items)
        if (e.InUse != kFalse)
            used.push_back(e);
    return used;
}

int16_t Vehicle::SetVehicleWeaponGlobal(int16_t n) const
{
    int16_t ordinal = 0;
    for (size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].InUse == kFalse)
            continue;
        if (ordinal == n) {
            gCurVhlWeapon = Items[i];
            return static_cast<int16_t>(i);
        }
        ++ordinal;
    }
    return 0;
}

void Vehicle::SetVehicleWeaponIdxGlobal(int16_t index) const
{
    checkIndex(index);
    gCurVhlWeapon = Items[static_cast<size_t>(index)];
}

void Vehicle::UpdateWeapon(int16_t index) { UpdateWeapon(index, gCurVhlWeapon); }

void Vehicle::UpdateWeapon(int16_t index, const VhlWeaponEntry& entry)
{
    checkIndex(index);
    Items[static_cast<size_t>(index)] = entry;
}

void Vehicle::UpdateWeaponLocation(int16_t index, int16_t location)
{
    checkIndex(index);
    Items[static_cast<size_t>(index)].Location = location;
}

void Vehicle::SetWeaponsArraySize(int16_t upperBound)
{
    if (upperBound == -1)
        upperBound = 0;
    if (upperBound < 0)
        throw SubscriptError("Item list upper bound " + std::to_string(upperBound));
    Items.assign(static_cast<size_t>(upperBound) + 1, VhlWeaponEntry{});
}

void Vehicle::CalcItemCount()
{
    // A 16-bit running sum in this order.
    int16_t n = 0;
    auto add = [&n](long long k) { n = ck16(n + k); };
    add(zEngineSlots(EngineType, TechBase));
    add(armorSlots(ArmorType));
    if (HasSupercharger == kTrue)
        add(1);
    const int16_t extraCrew = ck16(static_cast<long long>(NumCrew) - BaseCrew);
    if (extraCrew > 0)
        add(extraCrew);
    if (HasBridgeLayer == kTrue)
        add(1);
    if (HasBulldozer == kTrue)
        add(1);
    if (HasMinesweeper == kTrue)
        add(1);
    if (HasMobileHQ == kTrue)
        add(1);
    if (HasCoolantSystem == kTrue)
        add(2);
    if (HasMASHUnit == kTrue)
        add(MASHTheatres);
    if (HasJumpJet == kTrue)
        add(1);
    const SlotSplit items = countItemSlots(Items);
    add(items.weapons);
    add(items.ammo);
    NumItems = n;
}

void Vehicle::CalcIndividualItems()
{
    const SlotSplit items = countItemSlots(Items);
    WeaponItems = items.weapons;
    AmmoItems = items.ammo;
}

void Vehicle::CalcWeaponTonnages()
{
    // Summed apart and stored together, so a failure (an unknown weapon
    // number, a heat sum beyond 16 bits) leaves the stored values alone.
    int16_t energyHeat = 0;
    double energy = 0.0, turret = 0.0, secTurret = 0.0, sponson = 0.0, all = 0.0;
    for (const VhlWeaponEntry& e : Items) {
        if (e.InUse == kFalse)
            continue;
        const WeaponRec& w = catalogueEntry(e.WeaponIdx);
        const double t = w.Tonnage;
        all += t;
        if (e.Location == vloc::MainTurret && w.WpnType != kEquipment)
            turret += t;
        if (e.Location == vloc::SecondTurret && w.WpnType != kEquipment)
            secTurret += t;
        if (e.Location == vloc::LeftSponson || e.Location == vloc::RightSponson)
            sponson += t;
        if (w.WpnType == kEnergy) {
            energy += t;
            if (w.Heat > 0)
                energyHeat = ck16(static_cast<long long>(energyHeat) + w.Heat);
        }
    }
    EnergyHeat = energyHeat;
    EnergyTonnage = energy;
    TurretWeaponTonnage = turret;
    WeaponTonnage = all;
    // A turret weighs a tenth of what it carries, raised to the half ton. It
    // is computed whether or not the turret is mounted: the turret setters
    // unallocate a turret's items both ways, so an unmounted turret is empty.
    TurretTonnage = zRoundHalf(turret / 10);
    SecTurretTonnage = zRoundHalf(secTurret / 10);
    SponsonTurretTonnage = zRoundHalf(sponson / 10);
    CalcHeatSinks();
    CalcPowerAmpTonnage();
    CalcTargCompTonnage();
}

} // namespace korvath
