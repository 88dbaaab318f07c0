#include "search/criteria.h"

#include "core/numeric.h"
#include "core/rules.h"

#include <QHash>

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

struct ItemRule {
    ItemTest test = ItemTest::None;
    int16_t arg = 0;
};

constexpr int16_t kVTOL = 3;

QString engineText(int16_t code) { return QStringLiteral("Engine - ") + zEngineTypeName(code); }

const QHash<QString, ItemRule>& vehicleItems()
{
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
        for (int16_t code = 0; code <= 7; ++code)
            t.insert(engineText(code), {ItemTest::Engine, code});
        return t;
    }();
    return table;
}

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

ItemRule ruleFor(const QString& text, UnitKindCode kind)
{
    const auto& table = kind == UnitKindCode::Vehicle ? vehicleItems() : fighterItems();
    return table.value(text, ItemRule{});
}

bool isTrue(int16_t flag) { return flag == kTrue; }

bool present(const ItemRule& rule, const UnitFacts& u)
{
    switch (rule.test) {
    case ItemTest::None: return false;
    case ItemTest::NoTurret: return !isTrue(u[fHasTurret]) && !isTrue(u[fHasSecTurret]);
    case ItemTest::MainTurret: return isTrue(u[fHasTurret]);
    case ItemTest::SecTurret: return isTrue(u[fHasSecTurret]);
    case ItemTest::Sponsons: return isTrue(u[fHasSponsonTurrets]);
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
    case ItemTest::Engine: return u[fEngineType] == rule.arg;
    case ItemTest::Armor: return u[fArmorType] == rule.arg;
    case ItemTest::VTOLJets: return isTrue(u[fHasVTOLJets]);
    }
    return false;
}

// A comparison section: 0 passes anything.
bool compares(int16_t value, int16_t target, int16_t cmp)
{
    if (target == 0)
        return true;
    switch (cmp) {
    case kLessThan: return value < target;
    case kEqualTo: return value == target;
    case kGreaterThan: return value > target;
    default: return false;
    }
}

// The values every criterion reads, taken from the unit once.
struct CoreValues {
    int16_t kind;
    int16_t type;
    int16_t base;
    int16_t level;
    int16_t tonnage;
    int16_t speed;
};

bool passes(const SearchCritRec& c, const CoreValues& v, const UnitFacts& u)
{
    if (c.Kind != v.kind || !isTrue(c.TechBase[static_cast<size_t>(v.base)])
        || !isTrue(c.TechLevel[static_cast<size_t>(v.level - 1)]))
        return false;
    if (c.UnitType != -1 && c.UnitType != v.type)
        return false;
    if (!compares(v.speed, c.Speed, c.SpeedCmp) || !compares(v.tonnage, c.Tonnage, c.TonnageCmp))
        return false;
    return c.ExtraItems.isEmpty() || c.ExtraItems.first().isEmpty() || ProcessExtraItems(c.ExtraItems, u);
}

} // namespace

void CriteriaList::reset()
{
    Criteria.assign(1, SearchCritRec{});
}

void CriteriaList::add(const SearchCritRec& crit)
{
    if (Criteria.front().Kind == kKindNone)
        Criteria.front() = crit;
    else
        Criteria.push_back(crit);
}

void CriteriaList::markRemoved(int i)
{
    if (i >= 0 && i < size())
        Criteria[static_cast<size_t>(i)].Kind = kKindNone;
}

void CriteriaList::zCompactCriteria()
{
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
    if (base < 0 || base > 1)
        return QStringLiteral("tech base %1 is outside 0 to 1").arg(base);
    if (level < 1 || level > 3)
        return QStringLiteral("tech level %1 is outside 1 to 3").arg(level);
    return {};
}

bool ProcessUnit(const CriteriaList& criteria, const UnitFacts& unit)
{
    if (!unitInRange(unit))
        return false;
    const CoreValues v{unit.kind == UnitKindCode::Vehicle ? kKindVehicle : kKindFighter,
                       unit[fType], unit[fTechBase], unit[fTechLevel], unit[fTonnage], unit[fCruiseSpeed]};
    for (const SearchCritRec& c : criteria.entries())
        if (passes(c, v, unit))
            return true;
    return false;
}

bool ProcessVehicle(const CriteriaList& criteria, const Vehicle& vhl) { return ProcessUnit(criteria, factsOf(vhl)); }
bool ProcessFighter(const CriteriaList& criteria, const Fighter& ftr) { return ProcessUnit(criteria, factsOf(ftr)); }

bool ProcessExtraItems(const QStringList& extraItems, const UnitFacts& unit)
{
    for (const QString& text : extraItems)
        if (present(ruleFor(text, unit.kind), unit))
            return true;
    return false;
}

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
    items << QStringLiteral("No Turret");
    switch (typeEntry) {
    case 0: // every vehicle
        items << QStringLiteral("Main Turret") << QStringLiteral("Secondary Turret")
              << QStringLiteral("Sponson Turrets") << QStringLiteral("Chin Turret") << bridges << rotors;
        break;
    case 4: // V.T.O.L.
        items << QStringLiteral("Chin Turret") << QStringLiteral("Sponson Turrets") << rotors;
        break;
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
    if (kind == kKindFighter)
        return typeEntry == 1 ? 50 : 100;
    constexpr int16_t kMax[] = {300, 100, 80, 50, 30, 100, 300, 300, 200};
    return typeEntry >= 0 && typeEntry < 9 ? kMax[typeEntry] : 300;
}

bool forcesClan(int16_t kind, int typeEntry) { return kind == kKindFighter && typeEntry == 3; }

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
