#pragma once
// The vehicle editor's "C&ost/Stats" command: the vehicle's damage chart,
// structural and equipment cost, total and combat value in the shared cost
// window.
#include "vehicle/vehiclereports.h"

class QWidget;

namespace korvath {

class frmCost;

// Writes a computed report into a fresh cost window.
void zFillVehicleCost(frmCost& dlg, const VehicleCostReport& report);

// Runs the whole command for the editor's vehicle: busy pointer, the report,
// then the window, modally, until the user closes it. engineText and
// armorText are the texts of the editor's engine and armor type lists. A
// failure while computing (an unknown weapon number, a value beyond its
// range) is reported as "PButCost_Click" and no window is shown.
// The window opens over owner (the editor) and gives it the focus back.
void PButCost_Click(const Vehicle& vhl, const QString& engineText, const QString& armorText,
                    QWidget* owner = nullptr);

} // namespace korvath
