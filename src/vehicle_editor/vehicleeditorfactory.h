#pragma once
// The vehicle editor as the main window's New Vehicle and Open Vehicle
// commands get it: a window over the vehicle they hand over, set up for a new
// design or filled from an opened one, not yet shown.
#include "database/ui/editorfactory.h"

namespace korvath {

class VehicleEditorWindows : public VehicleEditorFactory {
public:
    QWidget* createVehicleEditor(std::unique_ptr<Vehicle> vhl, bool isNew) override;
};

// Makes the vehicle editor the one the main window's commands use, and the
// open database the place its Save stores a design.
void registerVehicleEditor();

} // namespace korvath
