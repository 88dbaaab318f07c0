#pragma once
// The record sheets of a version-1 vehicle: the current vehicle sheets drawn
// with the version-1 variant (printing/vehiclesheets.h) from the vehicle's
// values, its items in use and no targeting computer, which the version-1
// sheets do not show. A printer that cannot print is reported by the
// standard error report under the sheet's name, like any other failure.
// No command prints a version-1 vehicle; these are here so that the
// version-1 vehicle is whole.
#include "legacy/vehiclev1.h"

#include "printing/sheetsurface.h"
#include "printing/vehiclesheets.h"

#include <vector>

namespace korvath::legacy {

// The sheet for the vehicle's type: 0, 1, 2, 4 and 5 the full ground sheet,
// 3 and 6 the elevation sheet; any other type (the super heavy tank
// included) prints nothing and answers Cancelled.
printing::SheetOutcome PrintVehicle(const VehicleV1& v, printing::SheetTarget& target);
printing::SheetOutcome PrintGroundVehicle(const VehicleV1& v, printing::SheetTarget& target);
printing::SheetOutcome PrintElevationVehicle(const VehicleV1& v, printing::SheetTarget& target);
// The double sheet; refused with a message when the page cannot hold both
// copies apart.
printing::SheetOutcome PrintVehicleMini(const VehicleV1& v, printing::SheetTarget& target);

// The sheets' item list: the items in use only, grouped by weapon and
// location and sorted by location.
bool TGetWeaponsPrintData(const VehicleV1& v, std::vector<printing::WeaponPrintEntry>& list);
// The twelve special-equipment flags; the targeting computer does not count.
bool HasSpecialEquipment(const VehicleV1& v);

// The current vehicle the sheets draw: the values, the items in use in their
// order, and no targeting computer.
Vehicle sheetVehicle(const VehicleV1& v);

} // namespace korvath::legacy
