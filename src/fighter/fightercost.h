#pragma once
// The fighter's cost report and damage chart as data. The fighter editor's
// Cost/Stats button puts these texts into the shared report window
// ("Battle Stats and Cost") and shows it; nothing here changes the fighter.
#include "fighter/fighter.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace korvath {

// The fighter's own report types live in korvath::fighter: the vehicle's
// reports have types of the same names with other fields.
namespace fighter {

// One row of a cost list: its text and its price ("Cost" column).
struct CostRow {
    QString text;
    int32_t price = 0;
    QString priceText() const { return QString::number(price); }
    bool operator==(const CostRow&) const = default;
};

// One bar of the damage chart: a run of consecutive ranges with the same
// damage (capped at 100), in twips inside the chart panel.
struct DamageBar {
    int16_t value = 0;
    int firstSlot = 0; // slot s is range s + 1
    int lastSlot = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int32_t color = 0; // zDamageColor(value), fill and border
    bool operator==(const DamageBar&) const = default;
};

} // namespace fighter
using fighter::CostRow;
using fighter::DamageBar;

// What the report writes into each control of the report window; the
// defaults are the window's design texts.
struct FighterCostReport {
    std::vector<CostRow> parts;   // lvParts
    std::vector<CostRow> weapons; // lvWeapons
    std::vector<CostRow> ammo;    // lvAmmo
    QString partsSubtotal = QStringLiteral("0"); // lPartsSubtotal
    QString weapSubtotal = QStringLiteral("0");  // lWeapSubtotal
    QString ammoSubtotal = QStringLiteral("0");  // lAmmoSubtotal
    QString multiplier = QStringLiteral("x0");   // lVhlMultiplier
    QString totalCost;                            // lTotalCost
    QString costCaption = QStringLiteral("Vehicle Cost:");                    // Label26
    QString damagePerTonCaption = QStringLiteral("Damage per ton of vehicle:"); // Label15
    bool combatValueVisible = true;                                           // Label16 and lCV
    QString damagePerTonUnit = QStringLiteral("0 / ton");    // lDamVhl
    QString damagePerTonWeapons = QStringLiteral("0 / ton"); // lDamWeap
    std::vector<DamageBar> bars;                              // shpDamage, element j = bar j
};

// The three window texts a conventional fighter's parts rows show: the engine
// type box, the armor type box and the armor tonnage label.
struct ConvPartsTexts {
    QString engineType;
    QString armorType;
    QString armorTonnage;
};
// The texts the editor shows for this fighter.
ConvPartsTexts zConvPartsTexts(const Fighter& ftr);

// The steps of the report, each filling its part of the report. The parts
// steps read back the subtotals zGenWeapCost wrote, so they run after it.
void zGenDamageReport(const Fighter& ftr, FighterCostReport& report);
void zGenWeapCost(const Fighter& ftr, FighterCostReport& report);
void zGenAeroPartsCost(const Fighter& ftr, FighterCostReport& report);
void zGenConvPartsCost(const Fighter& ftr, const ConvPartsTexts& texts, FighterCostReport& report);

// The whole report in the order of the Cost/Stats button. A 32-bit price out
// of range throws korvath::RangeError.
FighterCostReport zFighterCostReport(const Fighter& ftr, const ConvPartsTexts& texts);
FighterCostReport zFighterCostReport(const Fighter& ftr);

} // namespace korvath
