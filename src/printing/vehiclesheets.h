#pragma once
// The vehicle record sheets: the full ground and naval sheet, the full
// elevation sheet of V.T.O.L.s and submarines, and the double sheet (two
// copies of a small vehicle's compact sheet on one page). Each call prints
// one page as one job on target and answers how the job ended; failures are
// reported to the user inside and never thrown.
#include "sheetjob.h"
#include "sheetsurface.h"

#include "vehicle/vehicle.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace korvath::printing {

// The full sheet for the vehicle's type: ground and naval types on the
// ground sheet, 3 and 6 on the elevation sheet, 7 the super heavy tank's
// placeholder; any other type prints nothing (answers Cancelled).
SheetOutcome PrintVehicle(const Vehicle& v, const CrewTexts& crew, SheetTarget& target);
SheetOutcome PrintGroundVehicle(const Vehicle& v, const CrewTexts& crew, SheetTarget& target);
SheetOutcome PrintElevationVehicle(const Vehicle& v, const CrewTexts& crew, SheetTarget& target);
// Shows its two steps and discards its empty page.
SheetOutcome PrintSuperHeavyTank(const Vehicle& v, const CrewTexts& crew, SheetTarget& target);
// The double sheet (types 0 to 3 with at most 25 rows; see doubleSheetTest).
SheetOutcome PrintVehicleMini(const Vehicle& v, const CrewTexts& crew, SheetTarget& target);

// Whether a vehicle fits the double sheet; a refusal shows its message.
bool doubleSheetTest(const Vehicle& v);

// The refusal of the super heavy tank by the print commands.
QString superHeavyTitle();
QString superHeavyText();

// One row of the item block before headings: a kind of item in a location.
struct WeaponPrintEntry {
    int16_t WeaponIdx = -1; // -1: the single entry of an empty list
    int16_t Location = 0;
    int16_t Count = 0;      // -1 for ammunition
    int16_t Shots = 0;      // total shots of ammunition, else -1
    bool operator==(const WeaponPrintEntry&) const = default;
};

// The item list grouped by weapon and location and sorted by location
// (stable). False, after an error report, when it cannot be built.
bool TGetWeaponsPrintData(const Vehicle& v, std::vector<WeaponPrintEntry>& list);
bool TSortWeaponsPrint(std::vector<WeaponPrintEntry>& list);
// True when one of the 13 special equipment flags is exactly True.
bool HasSpecialEquipment(const Vehicle& v);

// Circle positions: "x,y" in sheet units, or "" when the point has none.
QString GetArmorDotCoord(int16_t location, int16_t point, int16_t layout);
QString GetInternalDotCoord(int16_t location, int16_t point, int16_t layout);

// The turret flags of a vehicle as the sheets read them: one reading for
// every test of the sheets (see the .cpp).
struct TurretFlags {
    bool main = false;
    bool secondary = false;
};
TurretFlags sheetTurrets(const Vehicle& v);

} // namespace korvath::printing
