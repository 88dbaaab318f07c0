/*
 * Builds the shared cost window from a computed vehicle cost report and runs the editor's cost
 * command. The command computes the whole report first under a busy pointer, so a failure is
 * reported without any window. Only a successful report builds the window, fills it in order
 * (damage chart, structural rows, equipment rows, total, combat value) and shows it modally over
 * the editor.
 */
#include "vehiclecostreport.h"

#include "core/errorreport.h"
#include "core/indicators.h"
#include "core/ui/costdialog.h"
#include "core/ui/widgetutil.h"
#include "vehicle/vehicleerror.h"

#include <QLabel>

namespace korvath {
namespace {

// A colour of the catalogue tables (blue << 16 | green << 8 | red).
QColor tableColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Rows go in as given, each cost written through reportNumber.
void addRows(QTreeWidget* list, const std::vector<CostRow>& rows)
{
    for (const CostRow& r : rows)
        frmCost::addRow(list, r.text, reportNumber(r.cost));
}

} // namespace

void zFillVehicleCost(frmCost& dlg, const VehicleCostReport& report)
{
    // Damage chart: one shape element per run; a run without height leaves
    // its element as it is.
    const DamageChart& chart = report.damage;
    for (size_t k = 0; k < chart.bars.size(); ++k) {
        // Element 0 is not loaded here; each later bar loads one more element, even when the bar
        // is not shown, so bar k is always placed at index k.
        if (k > 0)
            dlg.SSPanel1->loadShape();
        const DamageBar& bar = chart.bars[k];
        if (bar.shown)
            dlg.SSPanel1->placeShape(static_cast<int>(k), QRect(bar.left, bar.top, bar.width, bar.height),
                                     tableColor(bar.color));
    }
    dlg.lDamVhl->setText(chart.perTonVehicle);
    dlg.lDamWeap->setText(chart.perTonWeapons);

    // Structural cost.
    dlg.Label15->setText(QStringLiteral("Damage per ton of vehicle:"));
    dlg.Label26->setText(QStringLiteral("Vehicle Cost:"));
    dlg.Label16->setVisible(true);
    dlg.lCV->setVisible(true);
    addRows(dlg.lvParts, report.parts.rows);
    dlg.lVhlMultiplier->setText(report.parts.multiplierText());
    dlg.lPartsSubtotal->setText(reportNumber(report.parts.subtotal));

    // Equipment cost: the subtotals are written only when there is a row.
    const VehicleWeaponCost& w = report.weapons;
    addRows(dlg.lvWeapons, w.weaponRows);
    addRows(dlg.lvAmmo, w.ammoRows);
    if (!w.weaponRows.empty() || !w.ammoRows.empty()) {
        dlg.lWeapSubtotal->setText(reportNumber(w.weaponSubtotal));
        dlg.lAmmoSubtotal->setText(reportNumber(w.ammoSubtotal));
    }
    dlg.lTotalCost->setText(reportNumber(report.totalCost));

    dlg.lCV->setText(reportNumber(report.combatValue));
}

void PButCost_Click(const Vehicle& vhl, const QString& engineText, const QString& armorText, QWidget* owner)
{
    zMouseBusy();
    VehicleCostReport report;
    try {
        report = vehicleCostReport(vhl, engineText, armorText);
    } catch (const std::exception& e) {
        // The pointer is restored before the error report so the message does not appear under the
        // busy pointer.
        zMouseNormal();
        zHandleError(QStringLiteral("PButCost_Click"), errorInfoFor(e));
        return;
    }
    frmCost dlg(owner);
    zFillVehicleCost(dlg, report);
    // The pointer returns to normal before the modal run, which blocks until the user closes the
    // window.
    zMouseNormal();
    zExecOver(dlg, owner);
}

} // namespace korvath
