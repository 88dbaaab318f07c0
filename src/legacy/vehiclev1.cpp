/*
 * Implements the version-1 vehicle mostly by borrowing the current Vehicle. CurrentRules copies
 * the values and item list into a temporary Vehicle, runs one operation there and copies
 * everything back. It then reruns the version-1 recalculations named by the Fix flags, so values
 * the current rules compute differently are overwritten. Engine tonnage, armor points, heat sinks,
 * power amplifiers and the targeting computer are computed here directly. The item-list methods
 * work on Items in place, with gCurVhlWeapon as the slot that carries one entry between a caller
 * and the list.
 */
#include "legacy/vehiclev1.h"

#include "vehicle/vehicleerror.h"
#include "vehicle/vehiclerecordfields.h"

#include "core/errorreport.h"
#include "core/globals.h"
#include "core/numeric.h"
#include "core/rules.h"

#include <QtEndian>

#include <algorithm>
#include <utility>

namespace korvath::legacy {
namespace {

// The v1 recalculations an operation of the current rules must be followed
// by, because the current rules computed those values differently.
enum Fix : unsigned {
    FixNone = 0,
    FixItemCount = 1u << 0,
    FixEngine = 1u << 1,     // engine tonnage, then the supercharger
    FixArmor = 1u << 2,      // armor points and allocated armor
    FixWeaponTail = 1u << 3, // heat sinks, power amplifiers, targeting computer
    FixStructure = 1u << 4,  // internal structure
    FixPowerAmp = 1u << 5,
    FixHeatSinks = 1u << 6,
    FixTotal = 1u << 7,      // total and free tonnage, last
};

} // namespace

// The two classes share their values through VehicleValues; the current
// vehicle's own values (corner armor, chosen crew) stay as they are.
void copyValues(const VehicleV1& from, Vehicle& to) { static_cast<VehicleValues&>(to) = from; }
void copyValues(const Vehicle& from, VehicleV1& to) { static_cast<VehicleValues&>(to) = from; }

// Runs a rule of the current vehicle on a version-1 vehicle: the values and
// items go into a current Vehicle without editor, the rule runs there, and
// everything comes back, also when the rule fails half-way (what it stored
// before the failure stays, as with any rule).
class CurrentRules {
public:
    // Op receives the temporary Vehicle; any answer it produces must leave through its captures,
    // as AddWeapon and GetLocationCount do.
    template <class Op>
    static void run(VehicleV1& v1, unsigned fixes, Op op)
    {
        Vehicle v;
        // Done before the transfer, so nothing the copy or the rule does is treated as
        // interactive.
        v.OverrideInteractiveMode();
        transfer(v1, v, true);
        try {
            op(v);
        } catch (...) {
            transfer(v1, v, false);
            throw;
        }
        transfer(v1, v, false);
        // The fixes run in this fixed order whatever bits are set, with total tonnage last so it
        // sums the recomputed parts. FixWeaponTail sets all three weapon-dependent steps;
        // FixHeatSinks and FixPowerAmp each select only one of them.
        if (fixes & FixStructure)
            v1.ISTonnage = f32Quot(v1.Tonnage, 10);
        if (fixes & FixEngine)
            v1.CalcEngineTonnage();
        if (fixes & FixItemCount)
            v1.CalcItemCount();
        if (fixes & FixArmor)
            v1.CalcArmorPoints();
        if (fixes & (FixWeaponTail | FixHeatSinks))
            v1.CalcHeatSinks();
        if (fixes & (FixWeaponTail | FixPowerAmp))
            v1.CalcPowerAmpTonnage();
        if (fixes & FixWeaponTail)
            v1.CalcTargCompTonnage();
        if (fixes & FixTotal)
            v1.CalcTotalTonnage();
    }

private:
    // Copies every public value and the item list between the two, in the
    // direction asked.
    static void transfer(VehicleV1& v1, Vehicle& v, bool toCurrent)
    {
        if (toCurrent) {
            copyValues(v1, v);
            // The version-1 vehicle keeps the crew it holds.
            v.ChosenCrew = v.NumCrew;
            // The upper bound is the last position, size() - 1; a new vehicle's single free entry
            // gives 0.
            v.SetWeaponsArraySize(static_cast<int16_t>(v1.Items.size() - 1));
            // Free entries are copied too, so positions on the current vehicle match those in
            // Items.
            for (size_t i = 0; i < v1.Items.size(); ++i)
                v.UpdateWeapon(static_cast<int16_t>(i), v1.Items[i]);
        } else {
            copyValues(v, v1);
            // The whole list is replaced by the current vehicle's, including whatever the rule
            // added or removed.
            v1.Items = v.itemList();
        }
    }
};

// One free entry, the same list SetWeaponsArraySize builds for an upper bound of -1.
VehicleV1::VehicleV1() : Items(1) {}

// ---- Record ----------------------------------------------------------------

bool VehicleV1::SaveData(BinWriter& w)
{
    return vehrec::saveRecord<VehicleRecordV1::FixedBytes>(w, *this, Items, &VehicleV1::CompactWeapons);
}

bool VehicleV1::LoadData(BinReader& r) { return vehrec::loadRecord<VehicleRecordV1::FixedBytes>(r, *this, Items); }

// ---- Item list ---------------------------------------------------------------

int16_t VehicleV1::WeaponCount() const
{
    int n = 0;
    // Free entries between used ones are skipped, so the count can be less than the number of
    // entries.
    for (const VhlWeaponEntry& e : Items)
        n += e.InUse == kTrue ? 1 : 0;
    return ck16(n);
}

int16_t VehicleV1::WcUnallocatedWeapons() const
{
    int n = 0;
    for (const VhlWeaponEntry& e : Items)
        n += e.InUse == kTrue && e.Location == vloc::Unallocated ? 1 : 0;
    return ck16(n);
}

int16_t VehicleV1::SetVehicleWeaponGlobal(int16_t n) const
{
    // Counts in-use entries from 0, so n = 0 picks the first; with entries [free, used, used] and
    // n = 1 the answer is position 2.
    int seen = -1;
    for (size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].InUse != kTrue)
            continue;
        if (++seen == n) {
            gCurVhlWeapon = Items[i];
            return ck16(static_cast<long long>(i));
        }
    }
    return 0;
}

namespace {
// Shared bound check for every method that takes a list position; a position outside 0 to size() -
// 1 throws SubscriptError.
size_t position(const std::vector<VhlWeaponEntry>& items, int16_t p)
{
    if (p < 0 || static_cast<size_t>(p) >= items.size())
        throw SubscriptError("Item position " + std::to_string(p) + " outside the list");
    return static_cast<size_t>(p);
}
} // namespace

void VehicleV1::SetVehicleWeaponIdxGlobal(int16_t p) const { gCurVhlWeapon = Items[position(Items, p)]; }

void VehicleV1::SetWeaponsArraySize(int16_t& upperBound)
{
    if (upperBound == -1)
        upperBound = 0;
    if (upperBound < 0)
        throw SubscriptError("Item upper bound " + std::to_string(upperBound));
    // Every earlier entry is discarded; an upper bound of 3 gives four free entries.
    Items.assign(static_cast<size_t>(upperBound) + 1, VhlWeaponEntry{});
}

// Together with SetVehicleWeaponIdxGlobal this edits one entry: copy out, change gCurVhlWeapon,
// copy back.
void VehicleV1::UpdateWeapon(int16_t p) { Items[position(Items, p)] = gCurVhlWeapon; }

void VehicleV1::UpdateWeaponLocation(int16_t p, int16_t location) { Items[position(Items, p)].Location = location; }

void VehicleV1::CompactWeapons()
{
    // In-use entries keep their order; free ones are dropped.
    std::vector<VhlWeaponEntry> kept;
    for (const VhlWeaponEntry& e : Items)
        if (e.InUse == kTrue)
            kept.push_back(e);
    // An empty result keeps one free entry, so the list is never left empty and its upper bound
    // stays 0.
    if (kept.empty())
        kept.resize(1);
    Items = std::move(kept);
}

bool VehicleV1::AddWeapon(int16_t weaponIdx)
{
    bool added = false;
    // The answer is set inside the operation; if the rule throws, the exception propagates to the
    // caller.
    CurrentRules::run(*this, FixItemCount | FixWeaponTail, [&](Vehicle& v) { added = v.AddWeapon(weaponIdx); });
    return added;
}

void VehicleV1::RemoveWeapon(int16_t weaponIdx, int16_t instance)
{
    CurrentRules::run(*this, FixItemCount | FixWeaponTail, [&](Vehicle& v) { v.RemoveWeapon(weaponIdx, instance); });
}

void VehicleV1::ClearWeapons()
{
    // Clearing leaves the slot count to the current rule; only the weapon-dependent tonnages are
    // redone in version-1 terms.
    CurrentRules::run(*this, FixWeaponTail, [](Vehicle& v) { v.ClearWeapons(); });
}

int16_t VehicleV1::GetLocationCount() const
{
    int16_t n = 0;
    // run needs a non-const object and copies values back even for this query.
    auto& self = const_cast<VehicleV1&>(*this);
    CurrentRules::run(self, FixNone, [&](Vehicle& v) { n = v.GetLocationCount(); });
    return n;
}

// ---- Rules -------------------------------------------------------------------

void VehicleV1::CalcEngineTonnage()
{
    // Version 1 knows only the standard weight table: a large rating weighs
    // what the table gives for a rating outside it.
    double w = zStdEngineWeight(EngineRating);
    // Worked example with a table weight of 4: ICE doubles it to 8, Fusion gives 4 + 2 = 6, Fusion
    // XL halves it to 2 and then gives 2 + 1 = 3; any other type keeps 4.
    switch (EngineType) {
    case kEngineICE:
        w = w + w;
        break;
    case kEngineFusion:
        w = w + w / 2;
        break;
    case kEngineFusionXL:
        w = w / 2;
        w = w + w / 2;
        break;
    default:
        break;
    }
    EngineTonnage = zRoundQuarter(w);
    // The supercharger comes after the engine tonnage, the order the FixEngine flag describes.
    CalcSuperchargerTonnage();
}

void VehicleV1::CalcItemCount()
{
    // FixNone is required here: FixItemCount would call this method again and recurse without end.
    CurrentRules::run(*this, FixNone, [](Vehicle& v) { v.CalcItemCount(); });
    // Version 1 gives the engine 2 slots for Fusion XL, none for the others.
    const int16_t v1Slots = EngineType == kEngineFusionXL ? 2 : 0;
    // The current rule's engine slots are swapped for version 1's; e.g. a count of 12 that
    // includes 3 engine slots becomes 12 - 3 + 2 = 11 for Fusion XL.
    NumItems = ck16(static_cast<long long>(NumItems) - zEngineSlots(EngineType, TechBase) + v1Slots);
}

void VehicleV1::CalcArmorPoints()
{
    // Sixteen points per ton, e.g. 2.5 tons gives 40 before any armor-type adjustment.
    ArmorPoints = toInt16(ArmorTonnage * 16);
    if (ArmorType != 0)
        ArmorPoints = zFerroArmorPoints(ArmorPoints, TechBase, ArmorType);
    int16_t sum = 0;
    // Only the six version-1 locations are summed.
    for (int16_t points : {FrontArmor, LeftArmor, RightArmor, RearArmor, TurretArmor, SecTurretArmor})
        sum = ck16(static_cast<long long>(sum) + points);
    ArmorAllocated = sum;
}

void VehicleV1::CalcHeatSinks()
{
    // ICE gets no free sinks: 7 heat means 7 sinks and 7 tons. Other engines carry 10 free: 14
    // heat gives 14 sinks and 4 tons, and 6 heat still gives 10 sinks and 0 tons.
    if (EngineType == kEngineICE) {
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

void VehicleV1::CalcPowerAmpTonnage()
{
    // Only an ICE vehicle needs power amplifiers, e.g. 12 tons of energy weapons gives 1.2 tons.
    PowerAmpTonnage = EngineType == kEngineICE ? zRoundTenth(EnergyTonnage / 10) : 0.0;
}

void VehicleV1::CalcTargCompTonnage()
{
    if (HasTC == 0) {
        TCTonnage = 0;
        return;
    }
    double served = 0;
    // Only in-use items whose catalogue entry has TCWeapon 1 count; 12 tons served gives 12 / 5 =
    // 2.4 before zRoundUp.
    for (const VhlWeaponEntry& e : Items)
        if (e.InUse == kTrue && catalogueEntry(e.WeaponIdx).TCWeapon == 1)
            served += catalogueEntry(e.WeaponIdx).Tonnage;
    // One ton per five tons served, for either tech base.
    TCTonnage = zRoundUp(served / 5);
}

void VehicleV1::CalcMotiveEQTonnage()
{
    // Rules version 1 shares run the current code and need no fix afterwards.
    CurrentRules::run(*this, FixNone, [](Vehicle& v) { v.CalcMotiveEQTonnage(); });
}
void VehicleV1::CalcBaseCrew()
{
    CurrentRules::run(*this, FixNone, [](Vehicle& v) { v.CalcBaseCrew(); });
}
void VehicleV1::CalcBridgeLayerTonnage()
{
    CurrentRules::run(*this, FixNone, [](Vehicle& v) { v.CalcBridgeLayerTonnage(); });
}
void VehicleV1::CalcIndividualItems()
{
    CurrentRules::run(*this, FixNone, [](Vehicle& v) { v.CalcIndividualItems(); });
}
void VehicleV1::CalcMASHTonnage()
{
    CurrentRules::run(*this, FixNone, [](Vehicle& v) { v.CalcMASHTonnage(); });
}
void VehicleV1::CalcSuperchargerTonnage()
{
    // FixNone keeps this from recursing, since CalcEngineTonnage calls it.
    CurrentRules::run(*this, FixNone, [](Vehicle& v) { v.CalcSuperchargerTonnage(); });
}
void VehicleV1::CalcTotalTonnage()
{
    // FixNone keeps this from recursing through FixTotal.
    CurrentRules::run(*this, FixNone, [](Vehicle& v) { v.CalcTotalTonnage(); });
}
void VehicleV1::CalcWeaponTonnages()
{
    CurrentRules::run(*this, FixWeaponTail, [](Vehicle& v) { v.CalcWeaponTonnages(); });
}
void VehicleV1::CalcEngineRating()
{
    // A new rating changes the engine weight, which is then redone with the version-1 table.
    CurrentRules::run(*this, FixEngine, [](Vehicle& v) { v.CalcEngineRating(); });
}
void VehicleV1::SetBridgeType(int16_t type)
{
    CurrentRules::run(*this, FixNone, [=](Vehicle& v) { v.SetBridgeType(type); });
}
void VehicleV1::SetCrew(int16_t crew)
{
    CurrentRules::run(*this, FixNone, [=](Vehicle& v) { v.SetCrew(crew); });
}
void VehicleV1::SetJumpJets(int16_t number)
{
    CurrentRules::run(*this, FixNone, [=](Vehicle& v) { v.SetJumpJets(number); });
}
void VehicleV1::SetMASHTheatres(int16_t theatres)
{
    CurrentRules::run(*this, FixItemCount, [=](Vehicle& v) { v.SetMASHTheatres(theatres); });
}
void VehicleV1::SetMobileHQ(int16_t tons)
{
    CurrentRules::run(*this, FixNone, [=](Vehicle& v) { v.SetMobileHQ(tons); });
}
void VehicleV1::SetSpecialEQ(int16_t code, int16_t& value)
{
    if (value == 1)
        value = kTrue;
    // value is a reference, so its adjusted value is copied for the lambda to capture.
    const int16_t stored = value;
    CurrentRules::run(*this, FixItemCount, [=](Vehicle& v) { v.SetSpecialEQ(code, stored); });
}
void VehicleV1::SetSupercharger(int16_t value)
{
    CurrentRules::run(*this, FixNone, [=](Vehicle& v) { v.SetSupercharger(value); });
}
void VehicleV1::SetMastMount(int16_t value)
{
    CurrentRules::run(*this, FixNone, [=](Vehicle& v) { v.SetMastMount(value); });
}
void VehicleV1::SetRotorType(int16_t config)
{
    CurrentRules::run(*this, FixNone, [=](Vehicle& v) { v.SetRotorType(config); });
}
void VehicleV1::SetArmorLoc(int16_t location, int16_t points)
{
    // Six armor locations; the corner codes of the current vehicle set
    // nothing here.
    if (location >= 0 && location <= 5)
        CurrentRules::run(*this, FixArmor, [=](Vehicle& v) { v.SetArmorLoc(location, points); });
    else
        CalcArmorPoints();
}
void VehicleV1::SetArmorTonnage(double tons)
{
    // Armor tonnage needs no current rule, only the version-1 point calculation.
    ArmorTonnage = tons;
    CalcArmorPoints();
}
void VehicleV1::SetArmorType(int16_t type)
{
    CurrentRules::run(*this, FixItemCount | FixArmor, [=](Vehicle& v) { v.SetArmorType(type); });
}
void VehicleV1::SetCruiseSpeed(int16_t speed)
{
    CurrentRules::run(*this, FixNone, [=](Vehicle& v) { v.SetCruiseSpeed(speed); });
}
void VehicleV1::SetEngineType(int16_t type)
{
    // The engine type changes its slots, its weight, whether power amplifiers are needed, and the
    // free heat sinks.
    CurrentRules::run(*this, FixItemCount | FixEngine | FixPowerAmp | FixHeatSinks,
                      [=](Vehicle& v) { v.SetEngineType(type); });
}
void VehicleV1::SetTargComp(int16_t value)
{
    // Only 1 turns the computer on; every other value turns it off and clears its tonnage.
    if (value == 1) {
        HasTC = kTrue;
        CalcTargCompTonnage();
    } else {
        HasTC = kFalse;
        TCTonnage = 0;
    }
}
void VehicleV1::SetTonnage(int16_t tons)
{
    // Tonnage changes the structure, and the engine weight then follows the rating the current
    // rule sets.
    CurrentRules::run(*this, FixStructure | FixEngine, [=](Vehicle& v) { v.SetTonnage(tons); });
}
void VehicleV1::SetTurret(int16_t value)
{
    CurrentRules::run(*this, FixWeaponTail | FixTotal, [=](Vehicle& v) { v.SetTurret(value); });
}
void VehicleV1::SetSecTurret(int16_t value)
{
    CurrentRules::run(*this, FixWeaponTail | FixTotal, [=](Vehicle& v) { v.SetSecTurret(value); });
}
void VehicleV1::SetSponsonTurrets(int16_t value)
{
    CurrentRules::run(*this, FixWeaponTail | FixTotal, [=](Vehicle& v) { v.SetSponsonTurrets(value); });
}
void VehicleV1::SetType(int16_t type)
{
    // Power amplifiers depend on EnergyTonnage, which the type change may affect.
    CurrentRules::run(*this, FixPowerAmp, [=](Vehicle& v) { v.SetType(type); });
}

} // namespace korvath::legacy
