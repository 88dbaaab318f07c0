#pragma once
// Reference data and sample vehicles for the sheet tests: the real weapon
// catalogue, circle catalogues and sheet pictures of the program directory
// the build assembles, and vehicles built through the vehicle's setters.
#include "printing/sheetsurface.h"
#include "vehicle/vehicle.h"

#include <QString>

#include <map>

namespace korvath::test {

// Loads the catalogues and finds the pictures (once per process).
void loadReferenceData();

// The weapon number of a catalogue entry by name (Inner Sphere first).
int16_t weaponNamed(const QString& name, int16_t techBase = 0);

// A vehicle of a type and tonnage with main and secondary turret flags.
Vehicle sheetVehicle(const QString& name, int16_t type, int16_t tons, bool turret = false, bool secTurret = false,
                     int16_t techBase = 0);

// Mounts count items of a named weapon in a location.
void mountNamed(Vehicle& v, const QString& weapon, int16_t location, int count = 1);

// Allocates armor points per location (0 to 5) with enough armor tonnage.
void armor(Vehicle& v, std::initializer_list<int16_t> points);

// The sample vehicles of every sheet, by file name.
std::map<QString, Vehicle> sampleVehicles();

// The directory for sheets a person looks at (made on first use).
QString sheetsDir();

} // namespace korvath::test
