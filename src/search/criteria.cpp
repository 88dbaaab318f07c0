/*
 * Matches units against the search window's criteria and supplies the lists the criteria dialog
 * offers. CriteriaMatcher turns each live criterion into an Entry of bit masks and inclusive
 * ranges. It resolves the criterion's extra-item texts through a per-kind table into tests that
 * present() checks against a unit's facts. With at most 64 entries it also precomputes, for every
 * kind, tech base, tech level and type slot, a bit set of the entries that could pass, so matching
 * a unit looks up one set and tests only those entries. CriteriaList stands for an empty list with
 * a placeholder entry of Kind -1, and removal only marks entries until zCompactCriteria rebuilds
 * the list.
 */
#include "search/criteria.h"

#include "core/numeric.h"
#include "core/rules.h"

#include <QHash>

#include <bit>
#include <cstdint>

namespace korvath::search {
namespace {

// The tests behind the extra-item texts.
enum class ItemTest : int16_t {
    None, // a text in no row: never present
    NoTurret,
    MainTurret,
    SecTurret,
    Sponsons,
    BridgeLight,
    BridgeMedium,
    BridgeHeavy,
    Bulldozer,
    Minesweeper,
    Coolant,
    MASH,
    MobileHQ,
    Amphibious,
    Snowmobile,
    DuneBuggy,
    JumpJets,
    Supercharger,
    RotorStandard,
    RotorDual,
    RotorCoaxial,
    Engine,       // code in the item's argument
    Armor,        // code in the item's argument
    VTOLJets,     // fighters
};

// The test an extra-item text resolves to. arg is read only by the Engine and Armor tests, where
// it is the code the unit's field must equal.
struct ItemRule {
    ItemTest test = ItemTest::None;
    int16_t arg = 0;
};

// The vehicle type code of a V.T.O.L.: unitTypeEntries lists it at entry 4, and type entry i
// stands for type i - 1.
constexpr int16_t kVTOL = 3;

// Built the same way for both tables and for offeredItems, so offered and looked-up engine texts
// agree character for character.
QString engineText(int16_t code) { return QStringLiteral("Engine - ") + zEngineTypeName(code); }

const QHash<QString, ItemRule>& vehicleItems()
{
    // Built once, by a lambda run when the static is first initialized; later calls return the
    // same table. Several texts share a test: "Turret" and "Chin Turret" test the main turret, and
    // "Jet Boosters" tests the supercharger.
    static const QHash<QString, ItemRule> table = [] {
        QHash<QString, ItemRule> t{
            {QStringLiteral("No Turret"), {ItemTest::NoTurret}},
            {QStringLiteral("Main Turret"), {ItemTest::MainTurret}},
            {QStringLiteral("Turret"), {ItemTest::MainTurret}},
            {QStringLiteral("Chin Turret"), {ItemTest::MainTurret}},
            {QStringLiteral("Secondary Turret"), {ItemTest::SecTurret}},
            {QStringLiteral("Sponson Turrets"), {ItemTest::Sponsons}},
            {QStringLiteral("Bridgelayer (light)"), {ItemTest::BridgeLight}},
            {QStringLiteral("Bridgelayer (medium)"), {ItemTest::BridgeMedium}},
            {QStringLiteral("Bridgelayer (heavy)"), {ItemTest::BridgeHeavy}},
            {QStringLiteral("Bulldozer Blade"), {ItemTest::Bulldozer}},
            {QStringLiteral("Minesweeper"), {ItemTest::Minesweeper}},
            {QStringLiteral("Coolant System"), {ItemTest::Coolant}},
            {QStringLiteral("M*A*S*H* Unit"), {ItemTest::MASH}},
            {QStringLiteral("Mobile HQ"), {ItemTest::MobileHQ}},
            {QStringLiteral("Amphibious Equipment"), {ItemTest::Amphibious}},
            {QStringLiteral("Snowmobile Equipment"), {ItemTest::Snowmobile}},
            {QStringLiteral("Dune Buggy Gear"), {ItemTest::DuneBuggy}},
            {QStringLiteral("Jump Jets"), {ItemTest::JumpJets}},
            {QStringLiteral("Supercharger"), {ItemTest::Supercharger}},
            {QStringLiteral("Jet Boosters"), {ItemTest::Supercharger}},
            {QStringLiteral("Standard Rotor Config"), {ItemTest::RotorStandard}},
            {QStringLiteral("Dual Rotor Config"), {ItemTest::RotorDual}},
            {QStringLiteral("Coaxial Rotor Config"), {ItemTest::RotorCoaxial}},
            {QStringLiteral("Standard Armor"), {ItemTest::Armor, 0}},
            {QStringLiteral("Ferro Fiberous Armor"), {ItemTest::Armor, 1}},
            {QStringLiteral("Light Ferro Fiberous Armor"), {ItemTest::Armor, 2}},
            {QStringLiteral("Heavy Ferro Fiberous Armor"), {ItemTest::Armor, 3}},
            {QStringLiteral("Laser Reflective Armor"), {ItemTest::Armor, 4}},
            {QStringLiteral("Reactive Armor"), {ItemTest::Armor, 5}},
        };
        // Engine codes 0 to 7 each get a text from zEngineTypeName; QHash::insert replaces, so two
        // codes with the same name would leave only the later one in the table.
        for (int16_t code = 0; code <= 7; ++code)
            t.insert(engineText(code), {ItemTest::Engine, code});
        return t;
    }();
    return table;
}

// The fighter table, built the same way. It lists only engine codes 0 to 2, and its "Standard
// Armor" is looked up only for fighters even though the vehicle table has the same text.
const QHash<QString, ItemRule>& fighterItems()
{
    static const QHash<QString, ItemRule> table = [] {
        QHash<QString, ItemRule> t{
            {QStringLiteral("V.T.O.L. Jets"), {ItemTest::VTOLJets}},
            {QStringLiteral("Standard Armor"), {ItemTest::Armor, 0}},
            {QStringLiteral("Ferro-Aluminum Armor"), {ItemTest::Armor, 1}},
        };
        for (int16_t code = 0; code <= 2; ++code)
            t.insert(engineText(code), {ItemTest::Engine, code});
        return t;
    }();
    return table;
}

// Every kind but Vehicle uses the fighter table. A text in neither table gives the default rule,
// test None, which present() always rejects.
ItemRule ruleFor(const QString& text, UnitKindCode kind)
{
    const auto& table = kind == UnitKindCode::Vehicle ? vehicleItems() : fighterItems();
    return table.value(text, ItemRule{});
}

// A flag counts as yes only when it equals kTrue; any other value, nonzero ones included, counts
// as no.
bool isTrue(int16_t flag) { return flag == kTrue; }

// Evaluates one resolved item for one unit; each test reads only the fact fields named in its
// case.
bool present(const ItemRule& rule, const UnitFacts& u)
{
    switch (rule.test) {
    case ItemTest::None: return false;
    // No Turret holds only when neither the main nor the secondary turret flag is true; sponsons
    // are not looked at.
    case ItemTest::NoTurret: return !isTrue(u[fHasTurret]) && !isTrue(u[fHasSecTurret]);
    case ItemTest::MainTurret: return isTrue(u[fHasTurret]);
    case ItemTest::SecTurret: return isTrue(u[fHasSecTurret]);
    case ItemTest::Sponsons: return isTrue(u[fHasSponsonTurrets]);
    // A bridgelayer needs both the flag and the matching type: light 0, medium 1, heavy 2.
    case ItemTest::BridgeLight: return isTrue(u[fHasBridgeLayer]) && u[fBridgeLayerType] == 0;
    case ItemTest::BridgeMedium: return isTrue(u[fHasBridgeLayer]) && u[fBridgeLayerType] == 1;
    case ItemTest::BridgeHeavy: return isTrue(u[fHasBridgeLayer]) && u[fBridgeLayerType] == 2;
    case ItemTest::Bulldozer: return isTrue(u[fHasBulldozer]);
    case ItemTest::Minesweeper: return isTrue(u[fHasMinesweeper]);
    case ItemTest::Coolant: return isTrue(u[fHasCoolantSystem]);
    case ItemTest::MASH: return isTrue(u[fHasMASHUnit]);
    case ItemTest::MobileHQ: return isTrue(u[fHasMobileHQ]);
    case ItemTest::Amphibious: return isTrue(u[fHasAmphibEquip]);
    case ItemTest::Snowmobile: return isTrue(u[fHasSnowmobileEquip]);
    case ItemTest::DuneBuggy: return isTrue(u[fHasDuneBuggyEquip]);
    case ItemTest::JumpJets: return isTrue(u[fHasJumpJet]);
    case ItemTest::Supercharger: return isTrue(u[fHasSupercharger]);
    // A rotor belongs to a V.T.O.L.: every other type has RotorConfig 0
    // without having a rotor at all.
    case ItemTest::RotorStandard: return u[fType] == kVTOL && u[fRotorConfig] == 0;
    case ItemTest::RotorDual: return u[fType] == kVTOL && u[fRotorConfig] == 1;
    case ItemTest::RotorCoaxial: return u[fType] == kVTOL && u[fRotorConfig] == 2;
    // Engine and armor compare the rule's code with the unit's field. For example, "Reactive
    // Armor" on a vehicle carries 5 and holds for a unit whose armor type is 5.
    case ItemTest::Engine: return u[fEngineType] == rule.arg;
    case ItemTest::Armor: return u[fArmorType] == rule.arg;
    case ItemTest::VTOLJets: return isTrue(u[fHasVTOLJets]);
    }
    // Reached only for a test value outside the enum, such as one cast back from an Item.
    return false;
}

// The values a comparison section accepts, as a range (both ends
// included): 0 accepts any value, an unknown comparison none.
void acceptedRange(int16_t target, int16_t cmp, int* low, int* high)
{
    *low = INT16_MIN;
    *high = INT16_MAX;
    // Target 0 keeps the full 16-bit range, so the section accepts every unit whatever the
    // comparison code.
    if (target == 0)
        return;
    // For Tonnage 50: less than gives INT16_MIN..49, equal gives 50..50, and greater gives
    // 51..INT16_MAX. target ± 1 is computed in int, so at the int16 ends it yields a range that no
    // int16 value reaches.
    switch (cmp) {
    case kLessThan: *high = target - 1; break;
    case kEqualTo: *low = *high = target; break;
    case kGreaterThan: *low = target + 1; break;
    // With low above high the range is empty, so an unknown comparison code fails every unit.
    default: *low = 1, *high = 0; break;
    }
}

} // namespace

// Entries are pushed in list order, so entry k's bit in the candidate sets is its position in
// entries_.
CriteriaMatcher::CriteriaMatcher(const CriteriaList& criteria)
{
    for (const SearchCritRec& c : criteria.entries()) {
        // A criterion of no kind (the placeholder, a removed entry) matches
        // nothing.
        if (c.Kind != kKindVehicle && c.Kind != kKindFighter)
            continue;
        Entry e;
        e.kind = c.Kind;
        e.type = c.UnitType;
        // Bit b is set when TechBase[b] equals kTrue. A criterion with no base or no level
        // selected gets a zero mask and can pass no unit.
        for (size_t b = 0; b < c.TechBase.size(); ++b)
            e.baseMask |= isTrue(c.TechBase[b]) ? 1u << b : 0u;
        for (size_t l = 0; l < c.TechLevel.size(); ++l)
            e.levelMask |= isTrue(c.TechLevel[l]) ? 1u << l : 0u;
        acceptedRange(c.Tonnage, c.TonnageCmp, &e.tonnageLow, &e.tonnageHigh);
        acceptedRange(c.Speed, c.SpeedCmp, &e.speedLow, &e.speedHigh);
        // An empty list or an empty first text means the section asks for nothing and every unit
        // passes it; later texts are then not read.
        e.anyItem = c.ExtraItems.isEmpty() || c.ExtraItems.first().isEmpty();
        if (!e.anyItem) {
            const UnitKindCode kind = c.Kind == kKindVehicle ? UnitKindCode::Vehicle : UnitKindCode::Fighter;
            for (const QString& text : c.ExtraItems) {
                const ItemRule rule = ruleFor(text, kind);
                // Texts unknown for the kind are dropped. If every text is dropped, items stays
                // empty while anyItem is false, so the entry passes no unit.
                if (rule.test != ItemTest::None)
                    e.items.push_back(Item{static_cast<int16_t>(rule.test), rule.arg});
            }
        }
        entries_.push_back(std::move(e));
    }
    // Above 64 entries the bits of a uint64_t cannot name every entry, so candidates_ stays empty
    // and matchesInRange tests each entry in turn.
    if (entries_.size() > 64)
        return;
    // Every slot starts with no entries set.
    candidates_.assign(kCandidateSlots, 0);
    for (size_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        // Only the 2 bases and 3 levels a criterion can select are walked, matching the sizes of
        // TechBase and TechLevel.
        for (unsigned base = 0; base < 2; ++base) {
            for (unsigned level = 0; level < 3; ++level) {
                if (!((e.baseMask >> base) & 1u) || !((e.levelMask >> level) & 1u))
                    continue;
                // With kind, base and level 0, candidateSlot returns just the type slot. An entry
                // for one type therefore sets one slot (types outside 0 to 15 share slot 16),
                // while type -1 sets all 17. For example, a fighter entry for type 2 accepting
                // base 0 and tech level 2 sets bit k in slot ((1*2+0)*3+1)*17+2 = 121.
                for (int16_t t = 0; t < kTypeSlots; ++t)
                    if (e.type == -1 || candidateSlot(0, 0, 0, e.type) == t)
                        candidates_[static_cast<size_t>(candidateSlot(e.kind, base, level, t))] |= uint64_t(1) << k;
            }
        }
    }
}

// Kind, tech base and tech level are not tested here; the caller filters on them first. The type
// is compared exactly, which separates the different types that share slot 16.
bool CriteriaMatcher::passes(const Entry& e, const UnitFacts& unit, int16_t type, int tonnage, int speed) const
{
    const bool sections = ((e.type == -1) | (e.type == type)) & (tonnage >= e.tonnageLow) & (tonnage <= e.tonnageHigh)
        & (speed >= e.speedLow) & (speed <= e.speedHigh);
    if (!sections)
        return false;
    if (e.anyItem)
        return true;
    for (const Item& item : e.items)
        if (present(ItemRule{static_cast<ItemTest>(item.test), item.arg}, unit))
            return true;
    return false;
}

bool CriteriaMatcher::matchesInRange(const UnitFacts& unit) const
{
    const int16_t kind = unit.kind == UnitKindCode::Vehicle ? kKindVehicle : kKindFighter;
    const auto base = static_cast<unsigned>(unit[fTechBase]);
    // Level 1 to 3 becomes bit index 0 to 2. This and the base index rely on the unit passing
    // unitInRange first, or the shifts and the table index go out of range.
    const auto level = static_cast<unsigned>(unit[fTechLevel] - 1);
    const int16_t type = unit[fType];
    const int tonnage = unit[fTonnage];
    const int speed = unit[fCruiseSpeed];
    // m &= m - 1 clears the lowest set bit and countr_zero names it. Entries are therefore tried
    // in list order, and the loop stops at the first that passes; for example, m = 0b1010 tries
    // entry 1, then entry 3.
    if (!candidates_.empty()) {
        // Only the entries that accept the unit's kind, base, level and type
        // slot are tested further.
        for (uint64_t m = candidates_[static_cast<size_t>(candidateSlot(kind, base, level, type))]; m != 0; m &= m - 1)
            if (passes(entries_[static_cast<size_t>(std::countr_zero(m))], unit, type, tonnage, speed))
                return true;
        return false;
    }
    // Without the table, every entry is filtered on kind, base and level here before passes().
    for (const Entry& e : entries_)
        if (e.kind == kind && ((e.baseMask >> base) & 1u) && ((e.levelMask >> level) & 1u)
            && passes(e, unit, type, tonnage, speed))
            return true;
    return false;
}

// A default SearchCritRec has Kind kKindNone, which hasCriteria and the matcher both skip.
void CriteriaList::reset()
{
    Criteria.assign(1, SearchCritRec{});
}

void CriteriaList::add(const SearchCritRec& crit)
{
    // Any Kind -1 entry at the front is overwritten, whether it is the placeholder or an entry
    // marked removed but not yet compacted.
    if (Criteria.front().Kind == kKindNone)
        Criteria.front() = crit;
    else
        Criteria.push_back(crit);
}

void CriteriaList::markRemoved(int i)
{
    // An index outside the list is ignored. Entries keep their positions, so indexes handed out
    // earlier stay valid until zCompactCriteria runs.
    if (i >= 0 && i < size())
        Criteria[static_cast<size_t>(i)].Kind = kKindNone;
}

void CriteriaList::zCompactCriteria()
{
    // kept starts with one placeholder, which the first live entry replaces; live entries keep
    // their relative order, and no live entry leaves just the placeholder.
    std::vector<SearchCritRec> kept(1);
    for (const SearchCritRec& c : Criteria) {
        if (c.Kind == kKindNone)
            continue;
        if (kept.front().Kind == kKindNone)
            kept.front() = c;
        else
            kept.push_back(c);
    }
    Criteria = std::move(kept);
}

// Every entry is checked, since before compacting a removed entry can stand anywhere.
bool CriteriaList::hasCriteria() const
{
    for (const SearchCritRec& c : Criteria)
        if (c.Kind != kKindNone)
            return true;
    return false;
}

bool unitInRange(const UnitFacts& unit)
{
    return unit[fTechBase] >= 0 && unit[fTechBase] <= 1 && unit[fTechLevel] >= 1 && unit[fTechLevel] <= 3;
}

QString badUnitReason(const UnitFacts& unit)
{
    const int16_t base = unit[fTechBase];
    const int16_t level = unit[fTechLevel];
    // The base is checked first, so a unit wrong in both reports only its base; base 2 with level
    // 0 gives "tech base 2 is outside 0 to 1". An empty string means the unit is in range.
    if (base < 0 || base > 1)
        return QStringLiteral("tech base %1 is outside 0 to 1").arg(base);
    if (level < 1 || level > 3)
        return QStringLiteral("tech level %1 is outside 1 to 3").arg(level);
    return {};
}

// Builds a fresh CriteriaMatcher, with its entries and candidate table, for this one unit. To test
// many units against the same criteria, a single CriteriaMatcher can be kept and its matches()
// called for each unit.
bool ProcessUnit(const CriteriaList& criteria, const UnitFacts& unit) { return CriteriaMatcher(criteria).matches(unit); }

bool ProcessVehicle(const CriteriaList& criteria, const Vehicle& vhl) { return ProcessUnit(criteria, factsOf(vhl)); }
bool ProcessFighter(const CriteriaList& criteria, const Fighter& ftr) { return ProcessUnit(criteria, factsOf(ftr)); }

// Unlike the matcher's extra-item section, an empty list or an empty first text gives false here.
// The table is chosen by the unit's own kind.
bool ProcessExtraItems(const QStringList& extraItems, const UnitFacts& unit)
{
    for (const QString& text : extraItems)
        if (present(ruleFor(text, unit.kind), unit))
            return true;
    return false;
}

// Fighters get 4 entries and every other kind gets the 9 vehicle entries; entry 0 stands for the
// whole kind.
QStringList unitTypeEntries(int16_t kind)
{
    if (kind == kKindFighter)
        return {QStringLiteral("All Fighters"), QStringLiteral("Conventional"), QStringLiteral("Aerospace"),
                QStringLiteral("OmniFighters")};
    return {QStringLiteral("All Vehicles"), QStringLiteral("Tracked"), QStringLiteral("Wheeled"),
            QStringLiteral("Hover"), QStringLiteral("V.T.O.L."), QStringLiteral("Hydrofoil"),
            QStringLiteral("Naval Ship"), QStringLiteral("Submarine"), QStringLiteral("Super Heavy Tank")};
}

QStringList offeredItems(int16_t kind, int typeEntry)
{
    QStringList items;
    if (kind == kKindFighter) {
        // Fighter entries 0 and 1, all fighters and conventional, also offer V.T.O.L. jets and the
        // ICE engine.
        if (typeEntry <= 1)
            items << QStringLiteral("V.T.O.L. Jets") << engineText(kEngineICE);
        items << engineText(kEngineFusion) << engineText(kEngineFusionXL) << QStringLiteral("Standard Armor")
              << QStringLiteral("Ferro-Aluminum Armor");
        return items;
    }
    const QStringList bridges{QStringLiteral("Bridgelayer (light)"), QStringLiteral("Bridgelayer (medium)"),
                              QStringLiteral("Bridgelayer (heavy)"), QStringLiteral("Bulldozer Blade"),
                              QStringLiteral("Minesweeper"), QStringLiteral("Coolant System"),
                              QStringLiteral("M*A*S*H* Unit"), QStringLiteral("Mobile HQ"),
                              QStringLiteral("Amphibious Equipment"), QStringLiteral("Snowmobile Equipment"),
                              QStringLiteral("Dune Buggy Gear"), QStringLiteral("Jump Jets"),
                              QStringLiteral("Supercharger")};
    const QStringList rotors{QStringLiteral("Jet Boosters"), QStringLiteral("Standard Rotor Config"),
                             QStringLiteral("Dual Rotor Config"), QStringLiteral("Coaxial Rotor Config")};
    // Vehicle lists always start with No Turret, then the turrets and equipment for the type
    // entry, then 8 engines and 6 armors.
    items << QStringLiteral("No Turret");
    switch (typeEntry) {
    case 0: // every vehicle
        items << QStringLiteral("Main Turret") << QStringLiteral("Secondary Turret")
              << QStringLiteral("Sponson Turrets") << QStringLiteral("Chin Turret") << bridges << rotors;
        break;
    case 4: // V.T.O.L.
        items << QStringLiteral("Chin Turret") << QStringLiteral("Sponson Turrets") << rotors;
        break;
    // Naval entries 5 to 7 offer only the plain "Turret", which tests the main turret flag.
    case 5:
    case 6:
    case 7: // naval
        items << QStringLiteral("Turret");
        break;
    default: // ground types and the super heavy tank
        items << QStringLiteral("Main Turret") << QStringLiteral("Secondary Turret")
              << QStringLiteral("Sponson Turrets") << bridges;
        break;
    }
    for (int16_t code : {kEngineICE, kEngineLargeICE, kEngineFusion, kEngineLargeFusion, kEngineFusionXL,
                         kEngineLargeFusionXL, kEngineFusionXXL, kEngineLargeFusionXXL})
        items << engineText(code);
    items << QStringLiteral("Standard Armor") << QStringLiteral("Ferro Fiberous Armor")
          << QStringLiteral("Light Ferro Fiberous Armor") << QStringLiteral("Heavy Ferro Fiberous Armor")
          << QStringLiteral("Laser Reflective Armor") << QStringLiteral("Reactive Armor");
    return items;
}

int16_t tonnageMaximum(int16_t kind, int typeEntry)
{
    // Fighter entry 1, conventional, tops out at 50 and every other fighter entry at 100.
    if (kind == kKindFighter)
        return typeEntry == 1 ? 50 : 100;
    // Indexed by vehicle type entry; entry 4, V.T.O.L., gives 30, and an entry outside 0 to 8 gets
    // 300 like entry 0.
    constexpr int16_t kMax[] = {300, 100, 80, 50, 30, 100, 300, 300, 200};
    return typeEntry >= 0 && typeEntry < 9 ? kMax[typeEntry] : 300;
}

// Only fighter entry 3, OmniFighters, forces the Clan base.
bool forcesClan(int16_t kind, int typeEntry) { return kind == kKindFighter && typeEntry == 3; }

// Paragraph breaks are CR LF pairs followed by a tab.
QString criteriaHelpText()
{
    return QStringLiteral("The search criteria works in the following way:") + QStringLiteral("\r\n\r\n\t")
        + QStringLiteral("A vehicle/fighter/etc... must pass each section of the search requirements. ")
        + QStringLiteral("To pass a search requirement, the vehicle/fighter/etc... must meet atleast one of the items ")
        + QStringLiteral("chosen. For example, if you choose Tech Level 1 and Tech Level 2, the vehicle/fighter/etc... "
                         "must be either ")
        + QStringLiteral("level. The vehicle/fighter/etc... only needs to meet one of the criteria within the advanced "
                         "section to pass that section. ")
        + QStringLiteral("\r\n\r\n\t")
        + QStringLiteral("NOTE: If more that one search criteria is made, then the results from each search are added "
                         "together to get the file results.");
}

} // namespace korvath::search
