#pragma once
// The vehicle's reports computed as data: the structural and equipment cost
// rows with the multiplier and total, the damage chart by range, the combat
// value, and the text of the tonnage statistics. The report windows only
// copy these into their controls.
//
// Failures (a 16- or 32-bit overflow, an unknown weapon number) throw as the
// vehicle's operations do; the command that runs a report catches them.
#include "vehicle.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvath {

// A number as the reports write it: integers as digits, fractions in their
// shortest decimal form ("0.25", "2.5", "10"), no grouping. Reading such a
// text back gives the same value.
QString reportNumber(double v);
QString reportNumber(int32_t v);

// The vehicle's own report types live in korvath::vehicle: the fighter's
// reports have types of the same names with other fields.
namespace vehicle {

// One row of a cost list: its name and its cost in currency units.
struct CostRow {
    QString text;
    int32_t cost = 0;
};

} // namespace vehicle
using vehicle::CostRow;

// The structural part of the cost report.
struct VehiclePartsCost {
    std::vector<CostRow> rows;
    int32_t subtotal = 0;
    double multiplier = 0.0; // a whole number of tenths
    // "x " and the multiplier, as the dialog shows it.
    QString multiplierText() const;
};

// engineText and armorText are the names the editor shows for the engine and
// armor types; they go into the engine and armor rows as they stand.
VehiclePartsCost vehiclePartsCost(const Vehicle& vhl, const QString& engineText, const QString& armorText);

// The equipment part: one row per weapon number, in the order of first
// appearance, ammunition apart.
struct VehicleWeaponCost {
    std::vector<CostRow> weaponRows;
    std::vector<CostRow> ammoRows;
    int32_t weaponSubtotal = 0;
    int32_t ammoSubtotal = 0;
};

VehicleWeaponCost vehicleWeaponCost(const Vehicle& vhl);

// The whole of multiplier x (parts + weapons + ammunition), halves to even.
int32_t vehicleTotalCost(double multiplier, int32_t parts, int32_t weapons, int32_t ammo);

namespace vehicle {

// One bar of the damage chart: the shape element that draws run k, in twips
// on the chart panel. A bar that is not shown keeps its element's state.
struct DamageBar {
    bool shown = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t color = 0; // blue << 16 | green << 8 | red, fill and outline
};

} // namespace vehicle
using vehicle::DamageBar;

// A run of chart cells with equal (capped) values.
struct DamageRun {
    std::optional<int16_t> value; // as the run's first cell holds it
    int32_t lastCell = 0;
};

struct DamageChart {
    // Cell j holds the damage at range j + 1; an empty cell counts as 0.
    std::vector<std::optional<int16_t>> cells;
    int16_t rangeOneDamage = 0; // cell 0 before capping
    double weaponTonnage = 0.0; // of items neither equipment nor ammunition
    std::vector<DamageRun> runs;
    std::vector<DamageBar> bars; // one per run
    QString perTonVehicle;       // "... points / ton"
    QString perTonWeapons;
};

DamageChart vehicleDamageChart(const Vehicle& vhl);

// The combat value: items, motive, engine, armor, structure, heat sinks,
// turret and lift terms.
int32_t vehicleCombatValue(const Vehicle& vhl);

// Everything the vehicle's cost command shows, computed in its order: the
// damage chart, the structural cost, the equipment cost with the total, the
// combat value.
struct VehicleCostReport {
    DamageChart damage;
    VehiclePartsCost parts;
    VehicleWeaponCost weapons;
    int32_t totalCost = 0;
    int32_t combatValue = 0;
};

VehicleCostReport vehicleCostReport(const Vehicle& vhl, const QString& engineText, const QString& armorText);

// The statistics text, lines ended by CR LF. Runs CalcIndividualItems when
// the vehicle uses item slots, as the report does.
QString vehicleStatisticsText(Vehicle& vhl);

} // namespace korvath
