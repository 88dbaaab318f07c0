/*
 * Applies the dropship construction rules to a design, using rule tables keyed by tonnage. Each
 * table row covers keys up to its limit, with a fallback value beyond the last row. Setters store
 * a value and run the calculators that depend on it. SetTonnage recomputes internal structure,
 * engine (which chains into free heat sinks and fuel), and bridge tonnage. SetThrust recomputes
 * maximum thrust and the structural-integrity floor. Armor points and total tonnage change only
 * when CalcTotalArmor and CalcTotalTonnage are called. The weapon list always keeps element 0,
 * reuses it while it is unused, and is grouped by location when handed to the window in frm.
 */
#include "dropship.h"

#include "core/names.h"
#include "core/navalcatalogue.h"
#include "core/numeric.h"

#include <stdexcept>

namespace korvath::dropship {
namespace {

// A row of a rule table: the value applies up to and including `upTo`.
template <typename V>
struct Row {
    double upTo;
    V value;
};

// Walks the rows in order and answers the first whose upTo is at least key, so each table must
// ascend. Because keys are doubles and limits are whole numbers, 19.5 misses the row {19, 1} of
// kMilitaryHS and gets 2 from {49, 2}.
template <typename V, size_t N>
V lookUp(const Row<V> (&table)[N], double key, V beyond)
{
    for (const Row<V>& r : table)
        if (key <= r.upTo)
            return r.value;
    return beyond;
}

constexpr Row<int16_t> kMilitaryHS[] = {
    {19, 1},     {49, 2},     {99, 3},     {159, 4},    {229, 5},     {299, 6},     {389, 7},
    {499, 8},    {619, 9},    {899, 10},   {1239, 12},  {1639, 14},   {2099, 16},   {2599, 18},
    {4099, 20},  {5999, 25},  {8499, 30},  {10999, 35}, {13499, 40},  {16999, 45}};
constexpr int16_t kMilitaryHSBeyond = 50;

constexpr Row<int16_t> kCivilianHS[] = {
    {19, 3},     {39, 4},     {49, 5},      {69, 6},      {89, 7},      {119, 8},     {149, 9},   {219, 10},
    {299, 12},   {389, 14},   {489, 16},    {519, 18},    {979, 20},    {1399, 25},   {1919, 30}, {2499, 35},
    {3199, 40},  {3999, 45},  {5799, 50},   {7799, 60},   {10499, 70},  {12999, 80},  {15999, 90}};
constexpr int16_t kCivilianHSBeyond = 100;

// Tactical fuel by total tonnage: 400 tons misses {399, 16} and gets 14; anything above 39999 tons
// gets 2.
constexpr Row<int16_t> kTacticalFuel[] = {{399, 16},   {799, 14},    {1199, 12},   {1899, 10},
                                          {2999, 8},   {19999, 6},   {39999, 4}};
constexpr int16_t kTacticalFuelBeyond = 2;

// Civilian strategic fuel; beyond 100,000 tons the last row goes on.
constexpr Row<double> kCivilianStrategicFuel[] = {{999, 1.84},   {3999, 2.82},  {8999, 3.37},
                                                  {19999, 4.33}, {29999, 5.19}, {39999, 6.52},
                                                  {49999, 7.71}, {69999, 8.37}, {100000, 8.83}};
// Military strategic fuel is the same at every tonnage, equal to the first civilian row.
constexpr double kMilitaryStrategicFuel = 1.84;

// Armor points per ton, Inner Sphere and Clan; the last row goes on beyond
// the table.
struct ArmorRate {
    double innerSphere;
    double clan;
};
constexpr Row<ArmorRate> kSpheroidArmor[] = {{12499, {1.6, 2.0}}, {19999, {1.4, 1.7}}, {34999, {1.2, 1.4}},
                                             {49999, {1.0, 1.2}}, {64999, {0.8, 1.0}}};
constexpr Row<ArmorRate> kAerodyneArmor[] = {{5999, {1.6, 2.0}},  {9499, {1.4, 1.7}},  {12499, {1.2, 1.4}},
                                             {17499, {1.0, 1.2}}, {24999, {0.8, 1.0}}};
// Used for either hull type once its tonnage passes the last row of its own table: above 64999
// tons for a Spheroid, above 24999 for an Aerodyne.
constexpr ArmorRate kArmorBeyond{0.6, 0.7};

// Guards the four DSArmorLoc slots before SetArmor or GetArmor indexes them.
void checkLocation(int16_t location)
{
    // Tested as an unsigned number, so -1 fails like 4.
    if (static_cast<uint16_t>(location) >= 4)
        throw std::out_of_range("Subscript out of range");
}

} // namespace

int16_t spheroidHeatSinkDivisor(bool military, double engineTons)
{
    return military ? lookUp(kMilitaryHS, engineTons, kMilitaryHSBeyond)
                    : lookUp(kCivilianHS, engineTons, kCivilianHSBeyond);
}

// The list starts with one default entry whose InUse is not kTrue, so the first AddWeapon fills it
// instead of appending.
Dropship::Dropship() : DSWeapons(1) {}

// Internal structure is computed first; the engine then uses the SafeThrust and TechBase already
// set. Armor and totals are left as they were.
void Dropship::SetTonnage(int32_t tonnage)
{
    Tonnage = tonnage;
    CalcISTonnage();
    CalcEngineSize();
    CalcMiscData();
}

void Dropship::SetThrust(int16_t thrust)
{
    SafeThrust = thrust;
    // Safe thrust plus half of it raised: safe 5 gives 5 + 3 = 8. CalcBaseSI then lifts SIRating
    // to at least 8.
    MaxThrust = ck16(static_cast<long long>(SafeThrust) + zRoundUp(f32Quot(SafeThrust, 2)));
    CalcBaseSI();
}

void Dropship::SetSIRating(int16_t rating)
{
    SIRating = rating;
    CalcISTonnage();
}

void Dropship::SetTugStatus(int16_t flag)
{
    IsTug = flag;
    CalcISTonnage();
}

void Dropship::SetFuelTanks(int16_t tons)
{
    FuelTonnage = tons;
    // Pumps weigh 2% of the fuel, raised: 120 tons of fuel gives 2.4, then 3.
    FuelPumpTonnage = zRoundUp(FuelTonnage * 0.02);
}

void Dropship::SetArmor(int16_t location, int16_t points)
{
    checkLocation(location);
    DSArmorLoc[location] = points;
    CalcArmorAllocated();
}

int16_t Dropship::GetArmor(int16_t location) const
{
    checkLocation(location);
    return DSArmorLoc[location];
}

void Dropship::CalcEngineSize()
{
    // With TechBase 0, 2000 tons and thrust 4, the engine weighs 2000 × 0.065 × 4 = 520 tons.
    // CalcFreeHS must run after this line because it reads EngineTonnage.
    const double k = TechBase == 0 ? 0.065 : 0.061;
    EngineTonnage = zRoundUp((Tonnage * k) * SafeThrust);
    CalcFreeHS();
    CalcFuelEfficiency();
}

void Dropship::CalcFreeHS()
{
    // Aerodynes use a fixed divisor; Spheroids use the table. A military Spheroid with a 520-ton
    // engine gets divisor 9 (row 619), and 520 / 9 = 57.8 gives 58 free heat sinks.
    int16_t d = 0;
    if (DSType == dstype::Aerodyne)
        d = DSUse == dsuse::Military ? 20 : 60;
    else
        d = spheroidHeatSinkDivisor(DSUse == dsuse::Military, EngineTonnage);
    FreeHeatSinks = ck16(zRoundUp(EngineTonnage / d));
}

void Dropship::CalcFuelEfficiency()
{
    TacticalFuel = lookUp(kTacticalFuel, Tonnage, kTacticalFuelBeyond);
    if (DSUse == dsuse::Military)
        StrategicFuel = kMilitaryStrategicFuel;
    else
        StrategicFuel = lookUp(kCivilianStrategicFuel, Tonnage, std::end(kCivilianStrategicFuel)[-1].value);
}

void Dropship::CalcMiscData() { BridgeTonnage = zRoundUp(Tonnage * 0.0075); }

void Dropship::CalcISTonnage()
{
    const int32_t p = ck32(static_cast<long long>(SIRating) * Tonnage);
    // The product is checked into 32 bits before dividing. SI 8 on a 2000-ton Spheroid gives 16000
    // / 500 = 32. As a tug, it adds a tenth raised: 32 + 4 = 36.
    ISTonnage = zRoundUp(static_cast<double>(p) / (DSType == dstype::Aerodyne ? 200 : 500));
    if (IsTug == kTrue)
        ISTonnage = ck32(static_cast<long long>(ISTonnage) + zRoundUp(ISTonnage / 10.0));
}

void Dropship::CalcBaseSI()
{
    // The rating never falls below maximum thrust; a higher rating already set is kept.
    BaseSIRating = MaxThrust;
    if (SIRating < BaseSIRating)
        SIRating = BaseSIRating;
    CalcISTonnage();
}

void Dropship::CalcArmorAllocated()
{
    ArmorAllocated = ck16(static_cast<long long>(DSArmorLoc[0]) + DSArmorLoc[1] + DSArmorLoc[2] + DSArmorLoc[3]);
}

void Dropship::CalcTotalArmor()
{
    ArmorPoints = 0;
    ArmorTonnage = 0;
    // Armor tonnage follows SIRating alone. For a DSType other than the two hull types,
    // ArmorPointsPerTon keeps its previous value.
    ArmorTonnage = SIRating * (DSType == dstype::Aerodyne ? 4.5 : 3.6);
    if (DSType == dstype::Spheroid || DSType == dstype::Aerodyne) {
        const ArmorRate rate = DSType == dstype::Spheroid ? lookUp(kSpheroidArmor, Tonnage, kArmorBeyond)
                                                          : lookUp(kAerodyneArmor, Tonnage, kArmorBeyond);
        ArmorPointsPerTon = TechBase == 0 ? rate.innerSphere : rate.clan;
    }
    ArmorPoints = toInt16(ArmorPointsPerTon * ArmorTonnage);
}

void Dropship::CalcTotalTonnage()
{
    const double s = EngineTonnage + FuelTonnage + FuelPumpTonnage + ISTonnage + BridgeTonnage + HeatSinkTonnage
                     + ArmorTonnage + WeaponTonnage;
    // Raised to the quarter ton, then to the whole ton: a design is never
    // shown lighter than its parts.
    TotalTonnage = zRoundUp(zRoundQuarter(s));
    // Negative when the parts outweigh the hull.
    FreeTonnage = ck32(static_cast<long long>(Tonnage) - TotalTonnage);
}

bool Dropship::AddWeapon(int16_t weapon)
{
    // An index outside gNavalWeapons throws before the list changes.
    if (weapon < 0 || static_cast<size_t>(weapon) >= gNavalWeapons.size())
        throw std::out_of_range("Subscript out of range");
    if (DSWeapons.front().InUse == kFalse) {
        DSWeapons.front() = {weapon, 1, -1, kTrue};
        CalcWeaponTonnages();
        return true;
    }
    // Once the list holds 32768 entries, no further entry is added.
    if (DSWeapons.size() >= 32768)
        throw RangeError("Overflow");
    // taken[k] marks copy k + 1 of this weapon as used, whatever its InUse. With copies 1 and 3
    // present, the loop below picks 2; with 1 and 2 present, it picks 3.
    std::vector<bool> taken(1, false);
    for (const DSWeaponEntry& e : DSWeapons) {
        if (e.WeaponIdx != weapon || e.Instance < 1)
            continue;
        if (static_cast<size_t>(e.Instance) > taken.size())
            taken.resize(static_cast<size_t>(e.Instance), false);
        taken[static_cast<size_t>(e.Instance) - 1] = true;
    }
    size_t copy = taken.size() + 1;
    for (size_t i = 0; i < taken.size(); ++i) {
        if (!taken[i]) {
            copy = i + 1;
            break;
        }
    }
    DSWeapons.push_back({weapon, ck16(static_cast<long long>(copy)), -1, kTrue});
    CalcWeaponTonnages();
    return true;
}

void Dropship::UpdateSelectedWeapons()
{
    if (!frm)
        throw std::logic_error("Object variable not set");
    std::vector<DSLocationNode> tree;
    // One node per code from -1 to 6, in order, so a weapon at Location L goes to node L + 1 and
    // unallocated weapons go to node 0.
    for (int16_t code = -1; code <= 6; ++code)
        tree.push_back({code, zDropshipLocName(code), {}});
    try {
        for (const DSWeaponEntry& e : DSWeapons) {
            if (e.InUse != kTrue)
                continue;
            if (e.WeaponIdx < 0 || static_cast<size_t>(e.WeaponIdx) >= gNavalWeapons.size())
                throw std::out_of_range("Subscript out of range");
            const auto at = static_cast<size_t>(e.Location + 1);
            if (e.Location < -1 || at >= tree.size())
                throw std::out_of_range("Subscript out of range");
            tree[at].weapons.push_back(
                {QStringLiteral("w%1-%2").arg(e.WeaponIdx).arg(e.Instance),
                 gNavalWeapons[static_cast<size_t>(e.WeaponIdx)].Name + QStringLiteral(" (#%1)").arg(e.Instance)});
        }
    } catch (...) {
        // The tree shows what was built before the failure.
        std::erase_if(tree, [](const DSLocationNode& n) { return n.weapons.empty(); });
        frm->showSelectedWeapons(tree);
        throw;
    }
    // Only locations holding weapons reach the window.
    std::erase_if(tree, [](const DSLocationNode& n) { return n.weapons.empty(); });
    frm->showSelectedWeapons(tree);
}

} // namespace korvath::dropship
