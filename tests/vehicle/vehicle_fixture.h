#pragma once
// A small weapon catalogue and vehicle helpers for the vehicle tests.
#include "core/catalogue.h"
#include "vehicle/vehicle.h"

#include <QStringList>
#include <vector>

namespace korvath::test {

// Weapon numbers of the fixture catalogue.
enum Wpn : int16_t {
    MediumLaser = 0,  // energy, 1 t, heat 3, damage 5 at 3/6/9, served by a targeting computer
    HeavyLaser,       // energy, 12 t, heat 3, damage 10 at 3/6/9
    Autocannon,       // ballistic, 8 t, heat 1, damage 5 at 6/12/18, combat value 10
    AutocannonAmmo,   // ammunition, 1 t, combat value -1
    CargoSpace,       // equipment "Cargo Space", no cost
    Passengers,       // equipment "Passengers"
    ArrowIV,          // artillery, range unit "Map", damage 20
    MissileRack,      // missile, 5 t, damage 1, total damage 10 at 7/14/21
    Searchlight,      // equipment, 0.5 t
    MissileAmmo,      // ammunition for the missile rack
    CatalogueSize
};

// An entry with the fields the rules read; every range and damage -1.
WeaponRec entry(const QString& name, int16_t type, double tons);
std::vector<WeaponRec> fixtureCatalogue();

// Puts a catalogue in gWeapons for the scope's lifetime.
class CatalogueScope {
public:
    explicit CatalogueScope(std::vector<WeaponRec> c = fixtureCatalogue());
    ~CatalogueScope();
    CatalogueScope(const CatalogueScope&) = delete;
    CatalogueScope& operator=(const CatalogueScope&) = delete;
private:
    std::vector<WeaponRec> saved_;
};

// A vehicle as the new-vehicle command sets it up, without an editor window.
Vehicle newVehicle(int16_t type, int16_t tons, int16_t techBase = 0, int16_t techLevel = 2);

// Adds items and places them; throws when the vehicle refuses one.
void mount(Vehicle& v, int16_t weapon, int16_t location);

// An editor window that records what the vehicle asks of it.
class FakeEditor : public VehicleEditorLink {
public:
    int updates = 0;
    int treeRebuilds = 0;
    QStringList crewTexts;
    void zUpdateWeapons() override { ++updates; }
    void SetAdditionalCrewText(const QString& text) override { crewTexts << text; }
    void UpdateSelectedWeapons() override { ++treeRebuilds; }
};

} // namespace korvath::test
