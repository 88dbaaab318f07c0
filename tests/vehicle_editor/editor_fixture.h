#pragma once
// A small catalogue and vehicle helpers shared by the editor's rule tests and
// window tests.
#include "core/catalogue.h"
#include "vehicle/vehicle.h"

#include <memory>
#include <vector>

namespace korvath::test {

// Weapon numbers of the editor fixture catalogue.
enum EdWpn : int16_t {
    MediumLaser = 0,   // Inner Sphere, level 1, energy, 1 t
    LargeLaser,        // Inner Sphere, level 2, energy, 5 t
    PulseLaser,        // Inner Sphere, level 3, energy, 2 t
    ClanLaser,         // Clan, level 2, energy, 1 t
    Autocannon,        // Inner Sphere, level 1, ballistic, 8 t
    AutocannonAmmo,    // Inner Sphere, level 1, ammunition, 1 t
    MissileRack,       // Inner Sphere, level 1, missile, 5 t
    NavalGun,          // Inner Sphere, level 1, ballistic, 10 t, naval only (restriction 2)
    CargoSpace,        // Inner Sphere, level 1, equipment "Cargo Space", 1 t
    BeagleProbe,       // "Beagle Active Probe", equipment, 1.5 t
    BloodhoundProbe,   // "Bloodhound Active Probe", equipment, 2 t
    C3Slave,           // "C(3) Slave", equipment, 1 t
    HalfTonItem,       // equipment, 0.5 t
    ArrowIV,           // artillery, 15 t, range unit "Map"
    OddCategory,       // category 7: never offered
    ClanProbe,         // Clan "Active Probe", equipment, 1 t
    EdCatalogueSize
};

WeaponRec editorEntry(const QString& name, int16_t type, double tons, int16_t level = 1, int16_t base = 0);
std::vector<WeaponRec> editorCatalogue();

// Puts the fixture catalogue in gWeapons for the scope's lifetime.
class EditorCatalogue {
public:
    EditorCatalogue();
    ~EditorCatalogue();
    EditorCatalogue(const EditorCatalogue&) = delete;
    EditorCatalogue& operator=(const EditorCatalogue&) = delete;
private:
    std::vector<WeaponRec> saved_;
};

// A vehicle as the New Vehicle command makes it, without an editor window.
std::unique_ptr<Vehicle> makeVehicle(int16_t type, int16_t tons, int16_t techBase = 0, int16_t techLevel = 3);

} // namespace korvath::test
