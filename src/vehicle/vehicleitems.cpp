// The vehicle's equipment list: adding, removing and handing out items, the
// item-slot count and the tonnages that follow from the list.
#include "vehicle.h"

#include "vehicleerror.h"

#include "core/globals.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "core/rules.h"

#include <climits>
#include <set>
#include <utility>

namespace korvath {
namespace {

constexpr int16_t kAmmunition = 4;
constexpr int16_t kEnergy = 0;
constexpr int16_t kEquipment = 3;

bool isCargo(const WeaponRec& w) { return w.Name == QLatin1String("Cargo Space"); }
bool isPassengers(const WeaponRec& w) { return w.Name == QLatin1String("Passengers"); }

} // namespace

// Item slots the entries in use take, split into non-ammunition items (each
// one slot, all cargo space together one, all passengers together one) and
// ammunition (one per kind).
Vehicle::SlotSplit Vehicle::countItemSlots(const std::vector<VhlWeaponEntry>& items)
{
    ++gItemListPasses;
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

namespace {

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

bool Vehicle::sharesItemSlot(int16_t weaponIdx)
{
    if (!validWeapon(weaponIdx))
        return false;
    const WeaponRec& w = gWeapons[static_cast<size_t>(weaponIdx)];
    return w.WpnType == kAmmunition || isCargo(w) || isPassengers(w);
}

bool Vehicle::AddWeapon(int16_t weaponIdx) { return addWeapon(weaponIdx, std::nullopt); }

bool Vehicle::AddWeapon(int16_t weaponIdx, int16_t location) { return addWeapon(weaponIdx, location); }

bool Vehicle::addWeapon(int16_t weaponIdx, std::optional<int16_t> location)
{
    const WeaponRec& w = catalogueEntry(weaponIdx);
    if (!index_.p && Items.size() >= gItemIndexFromLength)
        buildItemIndex();
    const int16_t freeSlots = ck16(static_cast<long long>(MaxItems) - NumItems);
    if (freeSlots <= 0) {
        // Without a free slot only what shares a slot already taken goes in:
        // more of a kind of ammunition, cargo space or passengers carried.
        // Every entry counts here, the empty entry of an empty list too.
        bool carried = false;
        if (index_.p) {
            carried = index_.p->copies.holds(weaponIdx);
        } else {
            ++gItemListPasses;
            for (const VhlWeaponEntry& e : Items)
                carried = carried || e.WeaponIdx == weaponIdx;
        }
        if (!(sharesItemSlot(weaponIdx) && carried)) {
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot add item"),
                             QStringLiteral("You don't enough free item slots to add this item."),
                             UserPrompt::Buttons::Ok);
            return false;
        }
    }

    VhlWeaponEntry entry;
    entry.WeaponIdx = weaponIdx;
    entry.Location = location ? *location : w.WpnType == kAmmunition ? vloc::Body : vloc::Unallocated;
    entry.InUse = kTrue;
    if (Items[0].InUse == kFalse) {
        entry.Instance = 1;
        const VhlWeaponEntry before = Items[0];
        Items[0] = entry;
        entryReplaced(0, before);
    } else if (index_.p) {
        entry.Instance = ck16(index_.p->copies.addLowestFree(weaponIdx));
        pushCarried(Items, entry, index_.p->copies);
    } else {
        // The lowest copy number that no entry of this weapon number carries.
        std::set<int16_t> taken;
        ++gItemListPasses;
        for (const VhlWeaponEntry& e : Items)
            if (e.WeaponIdx == weaponIdx)
                taken.insert(e.Instance);
        int16_t copy = 1;
        while (taken.count(copy))
            copy = ck16(static_cast<long long>(copy) + 1);
        entry.Instance = copy;
        Items.push_back(entry);
    }
    // The sums and the slot count as CalcWeaponTonnages and CalcItemCount
    // give them, taken on from those over the entries before where they are
    // known.
    storeSums(listSums());
    CalcItemCount();
    return true;
}

void Vehicle::RemoveWeapon(int16_t weaponIdx, int16_t instance)
{
    for (VhlWeaponEntry& e : Items)
        if (e.InUse != kFalse && e.WeaponIdx == weaponIdx && e.Instance == instance)
            e.InUse = kFalse;
    if (index_.p)
        index_.p->slotsValid = index_.p->sumsValid = false;
    CompactWeapons();
    CalcWeaponTonnages();
    CalcItemCount();
}

void Vehicle::CompactWeapons()
{
    std::vector<VhlWeaponEntry> used;
    used.reserve(Items.size());
    ++gItemListPasses;
    ItemIndex* x = index_.p.get();
    // The sums and the slot count leave empty entries out, so what they
    // came to over the entries kept stays what it was.
    size_t sumsOver = 0, slotsOver = 0;
    for (size_t i = 0; i < Items.size(); ++i) {
        const VhlWeaponEntry& e = Items[i];
        if (e.InUse != kFalse) {
            used.push_back(e);
            sumsOver += x && i < x->sumsOver ? 1 : 0;
            slotsOver += x && i < x->slotsOver ? 1 : 0;
        } else if (x) {
            x->copies.remove(e.WeaponIdx, e.Instance);
        }
    }
    if (used.empty()) {
        used.emplace_back();
        if (x)
            x->copies.add(0, 0);
    }
    if (x && used.size() != Items.size()) {
        x->sumsOver = sumsOver;
        x->beforeLastKnown = false;
        x->slotsOver = slotsOver;
    }
    Items = std::move(used);
}

// The item count is not recounted; the editor's refresh does not need it.
void Vehicle::ClearWeapons()
{
    Items.assign(1, VhlWeaponEntry{});
    index_.p.reset();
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
    const VhlWeaponEntry before = Items[static_cast<size_t>(index)];
    Items[static_cast<size_t>(index)] = entry;
    entryReplaced(static_cast<size_t>(index), before);
}

void Vehicle::UpdateWeaponLocation(int16_t index, int16_t location)
{
    checkIndex(index);
    const VhlWeaponEntry before = Items[static_cast<size_t>(index)];
    Items[static_cast<size_t>(index)].Location = location;
    entryReplaced(static_cast<size_t>(index), before);
}

void Vehicle::SetWeaponsArraySize(int16_t upperBound)
{
    if (upperBound == -1)
        upperBound = 0;
    if (upperBound < 0)
        throw SubscriptError("Item list upper bound " + std::to_string(upperBound));
    Items.assign(static_cast<size_t>(upperBound) + 1, VhlWeaponEntry{});
    index_.p.reset();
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
    const SlotSplit items = listSlots();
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

void Vehicle::addToSums(ItemSums& s, const VhlWeaponEntry& e)
{
    ++gItemSumSteps;
    if (e.InUse == kFalse)
        return;
    // What can fail first, then the sums.
    const WeaponRec& w = catalogueEntry(e.WeaponIdx);
    const bool energy = w.WpnType == kEnergy;
    if (energy && w.Heat > 0)
        s.energyHeat = ck16(static_cast<long long>(s.energyHeat) + w.Heat);
    const double t = w.Tonnage;
    s.all += t;
    if (e.Location == vloc::MainTurret && w.WpnType != kEquipment)
        s.turret += t;
    if (e.Location == vloc::SecondTurret && w.WpnType != kEquipment)
        s.secTurret += t;
    if (e.Location == vloc::LeftSponson || e.Location == vloc::RightSponson)
        s.sponson += t;
    if (energy)
        s.energy += t;
    if (w.TCWeapon == 1)
        s.served += t;
}

void Vehicle::CalcWeaponTonnages()
{
    // Summed apart and stored together, so a failure (an unknown weapon
    // number, a heat sum beyond 16 bits) leaves the stored values alone.
    if (index_.p)
        index_.p->sumsValid = false; // taken again over the whole list
    storeSums(listSums());
}

void Vehicle::storeSums(const ItemSums& s)
{
    EnergyHeat = s.energyHeat;
    EnergyTonnage = s.energy;
    TurretWeaponTonnage = s.turret;
    WeaponTonnage = s.all;
    // A turret weighs a tenth of what it carries, raised to the half ton. It
    // is computed whether or not the turret is mounted: the turret setters
    // unallocate a turret's items both ways, so an unmounted turret is empty.
    TurretTonnage = zRoundHalf(s.turret / 10);
    SecTurretTonnage = zRoundHalf(s.secTurret / 10);
    SponsonTurretTonnage = zRoundHalf(s.sponson / 10);
    CalcHeatSinks();
    CalcPowerAmpTonnage();
    storeTargCompTonnage(s.served);
}

// ---- Beside a long item list -------------------------------------------

void Vehicle::checkCatalogue(ItemIndex& x)
{
    if ((x.sumsValid || x.slotsValid) && x.facts.unchanged())
        return;
    x.sumsValid = x.slotsValid = false;
    x.facts.clear();
}

void Vehicle::buildItemIndex()
{
    index_.p = std::make_unique<ItemIndex>();
    ++gItemListPasses;
    for (const VhlWeaponEntry& e : Items)
        index_.p->copies.add(e.WeaponIdx, e.Instance);
}

Vehicle::ItemSums Vehicle::listSums()
{
    ItemIndex* x = index_.p.get();
    if (!x) {
        ++gItemListPasses;
        ItemSums s;
        for (const VhlWeaponEntry& e : Items)
            addToSums(s, e);
        return s;
    }
    checkCatalogue(*x);
    if (!x->sumsValid) {
        ++gItemListPasses;
        x->sums = ItemSums{};
        x->sumsOver = 0;
        x->beforeLastKnown = false;
        x->sumsValid = true;
    }
    // Entry by entry, so that after a failure the sums still cover the
    // entries before the one that failed.
    for (size_t i = x->sumsOver; i < Items.size(); ++i) {
        const ItemSums before = x->sums;
        addToSums(x->sums, Items[i]);
        if (Items[i].InUse != kFalse)
            x->facts.note(Items[i].WeaponIdx);
        x->sumsBeforeLast = before;
        x->beforeLastKnown = true;
        x->sumsOver = i + 1;
    }
    return x->sums;
}

Vehicle::SlotSplit Vehicle::listSlots()
{
    ItemIndex* x = index_.p.get();
    if (!x)
        return countItemSlots(Items);
    checkCatalogue(*x);
    if (!x->slotsValid) {
        ++gItemListPasses;
        x->singleSlots = 0;
        x->ammoKinds.clear();
        x->cargo = x->passengers = false;
        x->slotsOver = 0;
        x->slotsValid = true;
    }
    for (size_t i = x->slotsOver; i < Items.size(); ++i) {
        const VhlWeaponEntry& e = Items[i];
        if (e.InUse != kFalse) {
            const WeaponRec& w = catalogueEntry(e.WeaponIdx);
            x->facts.note(e.WeaponIdx);
            if (w.WpnType == kAmmunition)
                x->ammoKinds.insert(e.WeaponIdx);
            else if (isCargo(w))
                x->singleSlots += std::exchange(x->cargo, true) ? 0 : 1;
            else if (isPassengers(w))
                x->singleSlots += std::exchange(x->passengers, true) ? 0 : 1;
            else
                ++x->singleSlots;
        }
        x->slotsOver = i + 1;
        // Beyond 16 bits the count fails as it always has, where it always has.
        if (x->singleSlots > INT16_MAX || x->ammoKinds.size() > static_cast<size_t>(INT16_MAX))
            return countItemSlots(Items);
    }
    return {static_cast<int16_t>(x->singleSlots), static_cast<int16_t>(x->ammoKinds.size())};
}

void Vehicle::entryReplaced(size_t index, const VhlWeaponEntry& before)
{
    ItemIndex* x = index_.p.get();
    const VhlWeaponEntry& now = Items[index];
    if (!x || now == before)
        return;
    if (now.WeaponIdx != before.WeaponIdx || now.Instance != before.Instance) {
        x->copies.remove(before.WeaponIdx, before.Instance);
        x->copies.add(now.WeaponIdx, now.Instance);
    }
    // The sums: a change to the last entry they cover (an item placed right
    // after it was added) takes them back to the entry before it; any other
    // change to an entry they cover, unless it stays empty, makes them
    // unknown.
    if (index < x->sumsOver && !(now.InUse == kFalse && before.InUse == kFalse)) {
        if (index + 1 == x->sumsOver && x->beforeLastKnown) {
            x->sums = x->sumsBeforeLast;
            x->sumsOver = index;
            x->beforeLastKnown = false;
        } else {
            x->sumsValid = false;
        }
    }
    // The slot count reads only the weapon number of the entries in use.
    if (index < x->slotsOver && ((now.InUse == kFalse) != (before.InUse == kFalse)
                                 || (now.InUse != kFalse && now.WeaponIdx != before.WeaponIdx)))
        x->slotsValid = false;
}

void Vehicle::itemsMoved()
{
    if (index_.p)
        index_.p->sumsValid = false;
}

} // namespace korvath
