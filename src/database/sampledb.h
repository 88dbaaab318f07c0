#pragma once
// The sample database that ships beside the program as its default start-up
// database: a handful of complete designs, built through the units' own
// setters, at least one vehicle of every type (Inner Sphere and Clan) and
// one fighter of every type, the omni fighter locked with several
// configurations. The build makes it; the same checks that an editor runs
// before a save prove every design in it.
#include "fighter/fighter.h"
#include "vehicle/vehicle.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace korvath {

// The weapon number of the catalogue entry with this name and tech base;
// -1 when gWeapons has none.
int16_t zFindWeapon(const QString& name, int16_t techBase);

// The sample designs, built against the loaded catalogue. problems receives
// what could not be built (an item missing from the catalogue, a design
// that ended up refused by its save checks).
std::vector<std::unique_ptr<Vehicle>> zSampleVehicles(QStringList* problems);
std::vector<std::unique_ptr<Fighter>> zSampleFighters(QStringList* problems);

// The titles of the messages the editor's save checks would refuse the
// design with, in the order the checks run; empty when it may be saved.
// An omni fighter is checked in the configuration it is shown in.
QStringList zSaveRefusals(const Vehicle& vhl);
QStringList zSaveRefusals(const Fighter& ftr);

} // namespace korvath
