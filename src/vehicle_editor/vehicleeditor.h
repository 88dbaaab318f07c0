#pragma once
// Creating the vehicle editor windows for the main window's New Vehicle and
// Open Vehicle commands.
#include <memory>

namespace korvath {

class Vehicle;
class frmVhl;

// A window for a vehicle the New Vehicle command has just made: set up for
// its type, tech base and level, on its first page, unsaved. Not shown yet.
frmVhl* zNewVehicleWindow(std::unique_ptr<Vehicle> vehicle);

// A window for the copy of a stored vehicle: set up, filled from the copy
// without changing it, saved. Not shown yet.
frmVhl* zOpenVehicleWindow(std::unique_ptr<Vehicle> copy);

} // namespace korvath
