/*
 * Builds a vehicle's reports: a parts cost list with its cost multiplier, equipment and ammunition
 * costs, a damage-by-range chart with its drawn bars, a combat value and a plain-text statistics
 * sheet. Each report reads the Vehicle's own fields and, for mounted items, the catalogue entry of
 * each usedItems() element. vehicleCostReport gathers four of these into one result. Integer sums
 * and products are worked out in long long and narrowed through ck32 or ck16.
 * vehicleStatisticsText needs a mutable vehicle because it recomputes the per-item slot counts.
 */
#include "vehiclereports.h"

#include "vehicleerror.h"

#include "core/globals.h"
#include "core/names.h"
#include "core/numbertext.h"
#include "core/numeric.h"
#include "core/rules.h"

#include <QLocale>

#include <algorithm>

namespace korvath {
namespace {

// WpnType codes. Equipment and ammunition are left out of the weapon tonnage, and ammunition costs
// go to their own subtotal. Equipment, like type 0, adds its combat value without a heat term.
constexpr int16_t kEquipment = 3;
constexpr int16_t kAmmunition = 4;

// These helpers compute in long long and pass the result through ck32 or ck16, so a sum or product
// of 16- or 32-bit fields is narrowed only once it is complete.
int32_t add32(long long a, long long b) { return ck32(a + b); }
int32_t mul32(long long a, long long b) { return ck32(a * b); }
int16_t mul16(long long a, long long b) { return ck16(a * b); }

// A flag counts as set in the reports only when it holds -1.
bool isSet(int16_t flag) { return flag == kTrue; }

// Appends cost rows to a VehiclePartsCost and keeps its subtotal equal to the sum of the rows. It
// holds a reference, so the target must outlive it.
class PartsRows {
public:
    explicit PartsRows(VehiclePartsCost& out) : out_(out) {}
    void add(const QString& text, int32_t cost)
    {
        out_.rows.push_back({text, cost});
        out_.subtotal = add32(out_.subtotal, cost);
    }
private:
    VehiclePartsCost& out_;
};

// Cost per ton of armor by ArmorType. Types 4 and 5 share a rate, and any other type gives 0, so
// its armor row is listed at no cost.
int32_t armorRate(int16_t armorType)
{
    switch (armorType) {
    case 0: return 10000;
    case 1: return 20000;
    case 2: return 15000;
    case 3: return 25000;
    case 4:
    case 5: return 30000;
    default: return 0;
    }
}

// The divisor of the cost multiplier by vehicle type.
int16_t multiplierDivisor(int16_t vhlType)
{
    // Indexed by VhlType 0 to 7. Any other type throws, which ends vehiclePartsCost and so
    // vehicleCostReport.
    static constexpr int16_t d[] = {100, 200, 50, 30, 75, 200, 50, 75};
    if (vhlType < 0 || vhlType > 7)
        throw SubscriptError("Unknown vehicle type " + std::to_string(vhlType));
    return d[vhlType];
}

} // namespace

// Doubles go through zNumberText and 32-bit integers through QString::number; int16 fields are
// wrapped in int32_t{} to pick the integer form.
QString reportNumber(double v) { return zNumberText(v); }

QString reportNumber(int32_t v) { return QString::number(v); }

QString VehiclePartsCost::multiplierText() const { return QStringLiteral("x ") + reportNumber(multiplier); }

// ---- Structural cost -------------------------------------------------------

VehiclePartsCost vehiclePartsCost(const Vehicle& v, const QString& engineText, const QString& armorText)
{
    // Rows are added in a fixed order, and only for parts the vehicle has. Each goes through
    // PartsRows so the subtotal follows. The multiplier is set at the end and is not applied to
    // the subtotal here.
    VehiclePartsCost out;
    PartsRows rows(out);
    // Rows 2, 3, 10 and 12 take the whole tonnage and then multiply; the
    // others multiply and then take the whole product.
    const int32_t ratingTons = mul32(v.EngineRating, v.Tonnage);
    rows.add(reportNumber(int32_t{v.EngineRating}) + QStringLiteral(" power rated ") + engineText
                 + QStringLiteral(" power plant"),
             toInt32(ratingTons / 75.0 * zEngineCostFactor(v.EngineType)));
    if (v.ControlTonnage > 0)
        rows.add(QStringLiteral("Control Components"), mul32(toInt32(v.ControlTonnage), 10000));
    rows.add(QStringLiteral("Internal Structure"), mul32(toInt32(v.ISTonnage), 10000));

    // Engines other than ICE carry 10 heat sinks at no cost, so only the rest are paid for. 12
    // sinks give 2 x 2000 = 4000, while 10 or fewer give 0 or less and no row.
    const int32_t heatSinks = v.EngineType == kEngineICE
        ? mul32(v.HeatSinks, 2000)
        : mul32(ck16(static_cast<long long>(v.HeatSinks) - 10), 2000);
    if (heatSinks > 0)
        rows.add(QStringLiteral("Heat Sinks"), heatSinks);

    if (v.ArmorTonnage > 0)
        rows.add(reportNumber(v.ArmorTonnage) + QStringLiteral(" tons armor (") + armorText + QStringLiteral(")"),
                 zRoundUp(v.ArmorTonnage * armorRate(v.ArmorType)));
    if (v.PowerAmpTonnage > 0)
        rows.add(QStringLiteral("Power Amplifiers"), toInt32(v.PowerAmpTonnage * 20000));
    // VhlType 3 calls its turret a chin turret, its lift equipment a rotor at twice the rate, and
    // its supercharger jet boosters. Type 6 calls its lift equipment dive equipment.
    if (isSet(v.HasTurret))
        rows.add(v.VhlType == 3 ? QStringLiteral("Chin Turret") : QStringLiteral("Main Turret"),
                 toInt32(v.TurretTonnage * 5000));
    if (isSet(v.HasSecTurret))
        rows.add(QStringLiteral("Secondary Turret"), toInt32(v.SecTurretTonnage * 5000));
    if (isSet(v.HasSponsonTurrets))
        rows.add(QStringLiteral("Sponson Turrets"), toInt32(v.SponsonTurretTonnage * 4000));
    if (v.LiftEqTonnage > 0) {
        if (v.VhlType == 3)
            rows.add(QStringLiteral("Rotor"), mul32(toInt32(v.LiftEqTonnage), 40000));
        else
            rows.add(v.VhlType == 6 ? QStringLiteral("Dive Equipment") : QStringLiteral("Lift Equipment"),
                     mul32(toInt32(v.LiftEqTonnage), 20000));
    }
    // Each crew member above BaseCrew costs 5000, so 4 crew over a base of 2 gives 10000.
    if (v.NumCrew > v.BaseCrew)
        rows.add(QStringLiteral("Additional Crew"), mul32(static_cast<long long>(v.NumCrew) - v.BaseCrew, 5000));
    if (isSet(v.HasAmphibEquip))
        rows.add(QStringLiteral("Amphibious Equipment"), mul32(toInt32(v.AmphibTonnage), 10000));
    if (isSet(v.HasBridgeLayer)) {
        switch (v.BridgeLayerType) {
        case 0: rows.add(QStringLiteral("Bridge Layer - Light"), 40000); break;
        case 1: rows.add(QStringLiteral("Bridge Layer - Medium"), 75000); break;
        case 2: rows.add(QStringLiteral("Bridge Layer - Heavy"), 100000); break;
        default: break; // no class of bridge layer, no row
        }
    }
    if (isSet(v.HasBulldozer))
        rows.add(QStringLiteral("Bulldozer Blade"), 50000);
    if (isSet(v.HasCoolantSystem))
        rows.add(QStringLiteral("Coolant System"), toInt32(v.CoolantSystemTonnage * 10000));
    // Tonnage squared is taken in double so the product isn't narrowed to the field's integer
    // type. 50 tons gives 2500, so 25000 for either dune buggy or snowmobile equipment.
    const double tonsSquared = static_cast<double>(v.Tonnage) * v.Tonnage;
    if (isSet(v.HasDuneBuggyEquip))
        rows.add(QStringLiteral("Dune Buggy Equipment"), toInt32(tonsSquared * 10));
    if (isSet(v.HasSupercharger))
        rows.add(v.VhlType == 3 ? QStringLiteral("Jet Boosters") : QStringLiteral("Supercharger"),
                 mul32(v.EngineRating, 10000));
    if (isSet(v.HasMASHUnit))
        rows.add(QStringLiteral("M*A*S*H* Unit"), toInt32(v.MASHTonnage * 10000));
    if (isSet(v.HasMastMount))
        rows.add(QStringLiteral("Mast Mount"), 50000);
    if (isSet(v.HasMinesweeper))
        rows.add(QStringLiteral("Mine Sweeper"), 40000);
    if (isSet(v.HasMobileHQ))
        rows.add(QStringLiteral("Mobile HQ"), toInt32(v.MobileHQTonnage * 10000));
    if (isSet(v.HasSnowmobileEquip))
        rows.add(QStringLiteral("Snowmobile Equipment"), toInt32(tonsSquared * 10));
    // Jump jet cost grows with the square of the jet count: 50 tons with 4 jets gives 50 x 16 x
    // 200 = 160000.
    if (isSet(v.HasJumpJet)) {
        const double jets = v.NumJumpJets;
        rows.add(QStringLiteral("Jump Jets"), toInt32(v.Tonnage * (jets * jets) * 200));
    }
    // The targetting computer is listed with cost 0 and so leaves the subtotal unchanged.
    if (isSet(v.HasTC))
        rows.add(QStringLiteral("Targetting Computer"), 0);

    // For VhlType 0 the divisor is 100, so 50 tons give 1 plus the f32Quot of 50 by 100, which is
    // 1.5, then rounded to a tenth.
    out.multiplier = zRoundTenth(1 + f32Quot(v.Tonnage, multiplierDivisor(v.VhlType)));
    return out;
}

// ---- Equipment cost and total ------------------------------------------

VehicleWeaponCost vehicleWeaponCost(const Vehicle& v)
{
    // Items are grouped by WeaponIdx in the order each first appears. The unit cost is read from
    // the catalogue once per group, with a Cost of -1 read as 0.
    struct Group {
        int16_t count;
        int16_t weaponIdx;
        int32_t unitCost;
    };
    std::vector<Group> groups;
    for (const VhlWeaponEntry& item : v.usedItems()) {
        const WeaponRec& w = catalogueEntry(item.WeaponIdx);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.weaponIdx == item.WeaponIdx; });
        if (it != groups.end())
            it->count = ck16(static_cast<long long>(it->count) + 1);
        else
            groups.push_back({1, item.WeaponIdx, w.Cost == -1 ? 0 : w.Cost});
    }

    VehicleWeaponCost out;
    // Ammunition groups go to the ammo rows and subtotal; every other type, equipment included,
    // goes to the weapon rows. Three of an item costing 5000 give a row headed "(3) " plus its
    // name, costing 15000.
    for (const Group& g : groups) {
        const WeaponRec& w = catalogueEntry(g.weaponIdx);
        CostRow row{QStringLiteral("(") + QString::number(g.count) + QStringLiteral(") ") + w.Name,
                    mul32(g.unitCost, g.count)};
        if (w.WpnType == kAmmunition) {
            out.ammoSubtotal = add32(out.ammoSubtotal, row.cost);
            out.ammoRows.push_back(std::move(row));
        } else {
            out.weaponSubtotal = add32(out.weaponSubtotal, row.cost);
            out.weaponRows.push_back(std::move(row));
        }
    }
    return out;
}

// The multiplier applies to the sum of all three subtotals, so 1.5 on 200000 gives 300000.
int32_t vehicleTotalCost(double multiplier, int32_t parts, int32_t weapons, int32_t ammo)
{
    const int32_t sum = add32(add32(parts, weapons), ammo);
    return toInt32(multiplier * sum);
}

// ---- Damage chart ------------------------------------------------------

namespace {

// Chart geometry: bars stand on the baseline kChartBase and start at kChartLeft. Each range cell
// takes kCellWidth and each damage point kPointHeight, with kFullBar as the height at the cap of
// 100.
constexpr int32_t kChartLeft = 720;
constexpr int32_t kChartBase = 2160;
constexpr int32_t kCellWidth = 120;
constexpr int16_t kPointHeight = 18;
constexpr int32_t kFullBar = 1800;
// Number of cells that a Map-range item fills, whatever its other ranges.
constexpr size_t kMapCells = 43;

class RangeCells {
public:
    // Starts with one empty cell so that cells[0], range 1, exists even when no item does damage.
    // An empty cell means no item reached that range.
    std::vector<std::optional<int16_t>> cells = std::vector<std::optional<int16_t>>(1);

    // The chart grows to index hi (one cell beyond what a bracket fills).
    void growTo(long long hi)
    {
        if (hi >= 0 && cells.size() < static_cast<size_t>(hi) + 1)
            cells.resize(static_cast<size_t>(hi) + 1);
    }
    // The first damage at an empty cell sets it; later ones add to it, narrowed through ck16.
    void add(size_t j, int16_t d)
    {
        auto& c = cells[j];
        c = c ? ck16(static_cast<long long>(*c) + d) : d;
    }
    // Adds d at ranges lo to hi (cells lo - 1 to hi - 1).
    void addRanges(long long lo, long long hi, int16_t d)
    {
        growTo(hi);
        // Ranges below 1 are skipped. A bracket with hi below lo adds nothing, though growTo may
        // still have grown the chart.
        for (long long r = std::max(lo, 1LL); r <= hi; ++r)
            add(static_cast<size_t>(r - 1), d);
    }
};

int16_t cellValue(const std::optional<int16_t>& c) { return c.value_or(0); }

} // namespace

DamageChart vehicleDamageChart(const Vehicle& v)
{
    RangeCells chart;
    double weaponTons = 0.0;
    for (const VhlWeaponEntry& item : v.usedItems()) {
        const WeaponRec& e = catalogueEntry(item.WeaponIdx);
        if (e.WpnType != kEquipment && e.WpnType != kAmmunition)
            weaponTons += e.Tonnage;
        // A TotalDamage of -1 means the item has only its Damage figure.
        const int16_t full = e.TotalDamage == -1 ? e.Damage : e.TotalDamage;
        if (e.RangeUnit == QLatin1String("Map")) {
            // Artillery reaches the whole chart, whatever its damage.
            if (chart.cells.size() < kMapCells)
                chart.cells.resize(kMapCells);
            for (size_t j = 0; j < kMapCells; ++j)
                chart.add(j, full);
            continue;
        }
        // Outside the Map case, an item with Damage below 1 adds nothing, even if its TotalDamage
        // is positive.
        const int16_t d = e.Damage >= 1 ? full : 0;
        if (d < 1)
            continue;
        // When the ranges ascend, the three brackets together cover ranges 1 to LongRange, each
        // range once. For example, short 3, medium 6, long 9 and damage 5 fill cells 0 to 8 with 5
        // and leave cell 9 empty.
        chart.addRanges(1, e.ShortRange, d);
        chart.addRanges(static_cast<long long>(e.ShortRange) + 1, e.MedRange, d);
        chart.addRanges(static_cast<long long>(e.MedRange) + 1, e.LongRange, d);
    }

    DamageChart out;
    // This is read before the cap below, so the range-1 damage and the per-ton figures can exceed
    // 100.
    out.rangeOneDamage = cellValue(chart.cells[0]);
    out.weaponTonnage = weaponTons;

    // Cap at 100 and cut into runs of equal values (an empty cell equals 0).
    for (auto& c : chart.cells)
        if (c && *c >= 100)
            c = int16_t{100};
    // A cell equal in value to the one before joins that cell's run, so cells 5, 5, 5, empty give
    // runs ending at 2 and 3. A run keeps its first cell's optional, so its value may be empty or
    // 0.
    for (size_t j = 0; j < chart.cells.size(); ++j) {
        if (j > 0 && cellValue(chart.cells[j]) == cellValue(chart.cells[j - 1]))
            out.runs.back().lastCell = static_cast<int32_t>(j);
        else
            out.runs.push_back({chart.cells[j], static_cast<int32_t>(j)});
    }
    out.cells = std::move(chart.cells);

    // One shape element per run; a run without height keeps its element as
    // it is (element 0 in its design state, later ones hidden).
    for (size_t k = 0; k < out.runs.size(); ++k) {
        const DamageRun& run = out.runs[k];
        const int16_t value = cellValue(run.value);
        DamageBar bar;
        // At the cap the bar is kFullBar high, which equals 100 x 18; a value of 5 gives a height
        // of 90 and so a top of 2070. A negative value from Map artillery gives no height either.
        const int32_t h = value >= 100 ? kFullBar : mul16(value, kPointHeight);
        if (h > 0) {
            const int32_t prevLast = k == 0 ? -1 : out.runs[k - 1].lastCell;
            bar.shown = true;
            bar.top = kChartBase - h;
            bar.height = h;
            // Each run starts one cell after the previous run's last cell. After a run ending at
            // cell 2, a run over cells 3 to 5 gets left 720 + 360 = 1080 and width 360.
            bar.left = kChartLeft + kCellWidth * (prevLast + 1);
            bar.width = kCellWidth * (run.lastCell - prevLast);
            bar.color = zDamageColor(value);
        }
        out.bars.push_back(bar);
    }

    const int16_t d1 = out.rangeOneDamage;
    // A vehicle without tonnage has no damage per ton: the report fails as a
    // whole rather than showing a figure from a division by zero.
    if (v.Tonnage == 0)
        throw RangeError("Division by zero");
    out.perTonVehicle = reportNumber(zRoundTenth(static_cast<double>(d1) / v.Tonnage)) + QStringLiteral(" points / ton");
    // With no weapon tonnage (only equipment and ammunition, or no item at all), the text is fixed
    // at 0 instead of dividing by zero.
    out.perTonWeapons = weaponTons > 0
        ? reportNumber(zRoundTenth(d1 / weaponTons)) + QStringLiteral(" points / ton")
        : QStringLiteral("0 points / ton");
    return out;
}

// ---- Combat value ------------------------------------------------------

int32_t vehicleCombatValue(const Vehicle& v)
{
    // The combat value is a sum of item terms and tonnage-based terms, each added through add32.
    const int16_t T = v.Tonnage;
    int32_t cv = 0;
    auto add = [&cv](long long term) { cv = add32(cv, term); };

    for (const VhlWeaponEntry& item : v.usedItems()) {
        const WeaponRec& e = catalogueEntry(item.WeaponIdx);
        // Items with a CombatValue of -1 add nothing, heat included.
        if (e.CombatValue == -1)
            continue;
        if (e.WpnType == 0 || e.WpnType == kEquipment) {
            add(e.CombatValue);
        } else {
            // The heat term weighs the vehicle's tonnage, not the item's.
            const int16_t heat = e.Heat >= 1 ? mul16(T, e.Heat) : 0;
            add(ck16(static_cast<long long>(e.CombatValue) + heat));
        }
    }
    // Motive weight per ton by VhlType 0 to 6; type 7 and any other type add no motive term.
    static constexpr int16_t motive[] = {8, 10, 12, 10, 8, 6, 8};
    if (v.VhlType >= 0 && v.VhlType <= 6)
        add(mul16(T, motive[v.VhlType]));
    switch (v.EngineType) {
    case kEngineICE: add(mul16(T, 2)); break;
    case kEngineFusion: add(mul16(T, 3)); break;
    case kEngineFusionXL: add(mul16(T, 6)); break;
    default: break;
    }
    // Armor types other than 0 count each point twice.
    add(v.ArmorType == 0 ? v.ArmorPoints : mul16(v.ArmorPoints, 2));
    add(mul16(T, 4));
    add(mul16(T, v.HeatSinks));
    // Tonnage in tenths, rounded up, which weighs the turret term.
    const int32_t tenths = zRoundUp(f32Quot(T, 10));
    // Only kFalse counts as no turret here; any other HasTurret value adds 5 per tenth plus 4 per
    // ton. For 50 tons, type 0, ICE, 100 points of type-0 armor, 10 heat sinks, no turret and no
    // items: 400 + 100 + 100 + 200 + 500 + 20 = 1320.
    if (v.HasTurret == kFalse)
        add(mul32(tenths, 4));
    else
        add(add32(mul32(tenths, 5), mul16(T, 4)));
    // Vehicle types 2, 3, 4 and 6 add their tonnage once more.
    if (v.VhlType == 2 || v.VhlType == 3 || v.VhlType == 4 || v.VhlType == 6)
        add(T);
    return cv;
}

VehicleCostReport vehicleCostReport(const Vehicle& v, const QString& engineText, const QString& armorText)
{
    VehicleCostReport r;
    // The damage chart goes first, so a zero-tonnage vehicle throws before any cost is worked out.
    // The total needs the parts multiplier and all three subtotals, so it comes after both cost
    // reports.
    r.damage = vehicleDamageChart(v);
    r.parts = vehiclePartsCost(v, engineText, armorText);
    r.weapons = vehicleWeaponCost(v);
    // The multiplier's text reads back as exactly the multiplier.
    r.totalCost = vehicleTotalCost(r.parts.multiplier, r.parts.subtotal, r.weapons.weaponSubtotal,
                                   r.weapons.ammoSubtotal);
    r.combatValue = vehicleCombatValue(v);
    return r;
}

// ---- Statistics text ---------------------------------------------------

QString vehicleStatisticsText(Vehicle& v)
{
    // Every line ends in CRLF, and the detail lines start with a tab and a dash.
    QString s;
    const QString crlf = QStringLiteral("\r\n");
    auto line = [&](const QString& text) { s += text + crlf; };
    auto tonsLine = [&](double tons, const char* what) {
        line(QStringLiteral("\t   - ") + reportNumber(tons) + QLatin1String(what));
    };
    auto slotLine = [&](const QString& text) { line(QStringLiteral("\t   - ") + text); };
    auto num = [](int16_t n) { return QString::number(n); };

    line(QStringLiteral("Unit type: ") + v.Name);
    line(QString());
    line(QStringLiteral("\tTonnage: ") + num(v.Tonnage));
    line(QStringLiteral("\tFree tonnage: ") + reportNumber(v.FreeTonnage));
    line(QStringLiteral("\tTotal used tonnage: ") + reportNumber(v.TotalTonnage));
    line(QStringLiteral("\t   - ") + reportNumber(v.ArmorTonnage) + QStringLiteral(" tons devoted to armor (")
         + num(v.ArmorPoints) + QStringLiteral(" points)"));
    tonsLine(v.WeaponTonnage, " tons devoted to weapons and equipment");
    tonsLine(v.EngineTonnage, " tons devoted to the engine");
    tonsLine(v.ISTonnage, " tons devoted to the internal structure");
    if (v.TurretTonnage > 0)
        tonsLine(v.TurretTonnage, " tons devoted to a turret");
    if (v.SecTurretTonnage > 0)
        tonsLine(v.SecTurretTonnage, " tons devoted to a secondary turret");
    if (v.SponsonTurretTonnage > 0)
        tonsLine(v.SponsonTurretTonnage, " tons devoted to sponson turrets");
    if (v.LiftEqTonnage > 0)
        tonsLine(v.LiftEqTonnage, v.VhlType == 3   ? " tons devoted to the rotor"
                                  : v.VhlType == 6 ? " tons devoted to dive equipment"
                                                   : " tons devoted to lift equipment");
    if (v.ControlTonnage > 0)
        tonsLine(v.ControlTonnage, " tons devoted to controls");
    // The mast mount line always shows .5 tons rather than a tonnage field.
    if (isSet(v.HasMastMount))
        line(QStringLiteral("\t   - .5 tons devoted to a mast mount"));
    if (isSet(v.HasSupercharger))
        tonsLine(v.SuperchargerTonnage, v.VhlType == 3 ? " tons devoted to jet boosters "
                                                       : " tons devoted to a supercharger ");
    // Computed once for both the crew tonnage line and the crew slot line; at or below BaseCrew,
    // neither line appears.
    const int16_t extraCrew = ck16(static_cast<long long>(v.NumCrew) - v.BaseCrew);
    if (extraCrew > 0)
        tonsLine(v.CrewTonnage, " tons devoted to additional crew members");
    if (isSet(v.HasBridgeLayer))
        tonsLine(v.BridgeLayerTonnage, " tons devoted to a bridge layer");
    if (isSet(v.HasBulldozer))
        tonsLine(v.BulldozerTonnage, " tons devoted to a bulldozer blade");
    if (isSet(v.HasMinesweeper))
        tonsLine(v.MinesweeperTonnage, " tons devoted to a minesweeper");
    if (isSet(v.HasCoolantSystem))
        tonsLine(v.CoolantSystemTonnage, " tons devoted to a coolant system");
    if (isSet(v.HasMASHUnit))
        tonsLine(v.MASHTonnage, " tons devoted to a M*A*S*H* Unit");
    if (isSet(v.HasMobileHQ))
        tonsLine(v.MobileHQTonnage, " tons devoted to a Mobile HQ");
    if (isSet(v.HasAmphibEquip))
        tonsLine(v.AmphibTonnage, " tons devoted to amphibious equipment");
    if (isSet(v.HasDuneBuggyEquip))
        tonsLine(v.DuneBuggyTonnage, " tons devoted to dune buggy equipment");
    if (isSet(v.HasSnowmobileEquip))
        tonsLine(v.SnowmobileTonnage, " tons devoted to snowmobile equipment");
    if (isSet(v.HasJumpJet))
        tonsLine(v.JumpJetTonnage, " tons devoted to jump jets");
    if (isSet(v.HasTC))
        tonsLine(v.TCTonnage, " tons devoted to a targetting computer");
    line(QString());

    // ICE vehicles list the tonnage of every heat sink. Other engines name 10 as free and list
    // extra tonnage only above 10.
    if (v.HeatSinks > 0) {
        line(QStringLiteral("\tHeat sinks: ") + num(v.HeatSinks));
        if (v.EngineType == kEngineICE) {
            line(QStringLiteral("\t  - ") + num(v.HeatSinkTonnage) + QStringLiteral(" tons devoted to heat sinks"));
            line(QStringLiteral("\t  - All heat sinks mounted due to energy weapon heat"));
        } else {
            line(QStringLiteral("\t  - 10 Heat sinks free with engine"));
            if (v.HeatSinks > 10) {
                line(QStringLiteral("\t  - ") + num(v.HeatSinkTonnage)
                     + QStringLiteral(" extra tons devoted to additional heat sinks"));
                line(QStringLiteral("\t  - Additional heat sinks mounted due to energy weapon heat"));
            }
        }
        line(QString());
    }

    line(QStringLiteral("\tMax number of items: ") + num(v.MaxItems));
    // Slot lines appear only when items are mounted.
    if (v.NumItems > 0) {
        line(QStringLiteral("\tTotal items mounted: ") + num(v.NumItems));
        // Recomputes WeaponItems and AmmoItems before they are read, which is why v is not const.
        v.CalcIndividualItems();
        if (v.WeaponItems > 0)
            slotLine(num(v.WeaponItems) + QStringLiteral(" item slots devoted to weapons and equipment"));
        if (v.AmmoItems > 0)
            slotLine(num(v.AmmoItems) + QStringLiteral(" item slots devoted to ammunition"));
        // Armor slots by ArmorType; type 0 takes none.
        switch (v.ArmorType) {
        case 1: slotLine(QStringLiteral("2 item slots devoted to Ferro-Fibrous armor")); break;
        case 2: slotLine(QStringLiteral("1 item slot devoted to Light Ferro-Fibrous armor")); break;
        case 3: slotLine(QStringLiteral("3 item slots devoted to Heavy Ferro-Fibrous armor")); break;
        case 4: slotLine(QStringLiteral("1 item slot devoted to Laser Reflective armor")); break;
        case 5: slotLine(QStringLiteral("2 item slots devoted to Reactive armor")); break;
        default: break;
        }
        // The engine slot count depends on both engine type and tech base, and a count of 0 gives
        // no line.
        const int16_t engineSlots = zEngineSlots(v.EngineType, v.TechBase);
        if (engineSlots > 0)
            slotLine(num(engineSlots) + QStringLiteral(" item slots devoted to a ") + zEngineTypeName(v.EngineType)
                     + QStringLiteral(" engine"));
        if (isSet(v.HasSupercharger))
            slotLine(v.VhlType == 3 ? QStringLiteral("1 item slot devoted to jet boosters")
                                    : QStringLiteral("1 item slot devoted to a supercharger"));
        if (extraCrew > 0)
            slotLine(num(extraCrew) + QStringLiteral(" item slots devoted to additional crew members"));
        if (isSet(v.HasBridgeLayer))
            slotLine(QStringLiteral("1 item slot devoted to a bridge layer"));
        if (isSet(v.HasBulldozer))
            slotLine(QStringLiteral("1 item slot devoted to a bulldozer blade"));
        if (isSet(v.HasMinesweeper))
            slotLine(QStringLiteral("1 item slot devoted to a minesweeper"));
        if (isSet(v.HasCoolantSystem))
            slotLine(QStringLiteral("2 items slots devoted to a coolant system"));
        // The MASH unit's slot count is the value held in MASHTheatres.
        if (isSet(v.HasMASHUnit))
            slotLine(num(v.MASHTheatres) + QStringLiteral(" item slots devoted to a M*A*S*H* Unit"));
        if (isSet(v.HasMobileHQ))
            slotLine(QStringLiteral("1 item slot devoted to a Mobile HQ"));
        if (isSet(v.HasJumpJet))
            slotLine(QStringLiteral("1 item slot devoted to jump jets"));
    }
    line(QString());
    return s;
}

} // namespace korvath
