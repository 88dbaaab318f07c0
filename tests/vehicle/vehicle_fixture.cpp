/*
 * Supplies the test fixtures that the vehicle report tests build on: a small weapon catalogue, a
 * scope that swaps it into the global catalogue, and helpers that make and equip vehicles. `entry`
 * fills every number with -1 and `weapon` overwrites the combat fields. `fixtureCatalogue` uses
 * both to build a catalogue of `CatalogueSize` records. `CatalogueScope` moves `gWeapons` aside
 * for its lifetime and puts it back on destruction. Scopes declared one after another in a test
 * therefore unwind in reverse order, so each restores the catalogue that was active before it.
 */
#include "vehicle_fixture.h"

#include "core/globals.h"

#include <stdexcept>

namespace korvath::test {

// Every number defaults to -1, the value the tests treat as "no value", for example a cost of -1
// counting as 0. Range units default to "Hexes".
WeaponRec entry(const QString& name, int16_t type, double tons)
{
    WeaponRec w;
    w.Name = name;
    w.WpnType = type;
    w.TechLevel = 1;
    w.Tonnage = tons;
    w.Heat = 0;
    w.Damage = -1;
    w.MinRange = -1;
    w.ShortRange = -1;
    w.MedRange = -1;
    w.LongRange = -1;
    w.RangeUnit = QStringLiteral("Hexes");
    w.Cost = -1;
    w.CombatValue = -1;
    w.TotalDamage = -1;
    return w;
}

namespace {
// Builds on `entry` and sets the fields that damage, range, cost and combat value reports read.
// The minimum range stays at -1.
WeaponRec weapon(const QString& name, int16_t type, double tons, int16_t heat, int16_t damage, int16_t s,
                 int16_t m, int16_t l, int32_t cost, int16_t cv)
{
    WeaponRec w = entry(name, type, tons);
    w.Heat = heat;
    w.Damage = damage;
    w.ShortRange = s;
    w.MedRange = m;
    w.LongRange = l;
    w.Cost = cost;
    w.CombatValue = cv;
    return w;
}
} // namespace

std::vector<WeaponRec> fixtureCatalogue()
{
    // Records not listed here stay default-constructed. The indices are the named item constants,
    // so tests can override single fields by name.
    std::vector<WeaponRec> c(CatalogueSize);
    c[MediumLaser] = weapon("Medium Laser", 0, 1.0, 3, 5, 3, 6, 9, 40000, 12);
    c[MediumLaser].TCWeapon = 1;
    c[HeavyLaser] = weapon("Heavy Laser", 0, 12.0, 3, 10, 3, 6, 9, 100000, 20);
    c[Autocannon] = weapon("Autocannon/5", 1, 8.0, 1, 5, 6, 12, 18, 125000, 10);
    c[Autocannon].TCWeapon = 1;
    c[AutocannonAmmo] = entry("Ammo AC/5", 4, 1.0);
    c[AutocannonAmmo].Cost = 4500;
    c[CargoSpace] = entry("Cargo Space", 3, 1.0);
    c[Passengers] = entry("Passengers", 3, 1.0);
    c[Passengers].Cost = 1000;
    c[ArrowIV] = weapon("Arrow IV", 5, 15.0, 10, 20, 0, 0, 0, 450000, 30);
    c[ArrowIV].RangeUnit = QStringLiteral("Map");
    c[MissileRack] = weapon("Missile Rack 10", 2, 5.0, 4, 1, 7, 14, 21, 100000, 11);
    c[MissileRack].TotalDamage = 10;
    c[Searchlight] = entry("Searchlight", 3, 0.5);
    c[Searchlight].Cost = 2000;
    c[Searchlight].CombatValue = 0;
    c[MissileAmmo] = entry("Ammo Missile Rack 10", 4, 1.0);
    c[MissileAmmo].Cost = 30000;
    return c;
}

// The current global catalogue is moved into `saved_` before the new one is installed.
CatalogueScope::CatalogueScope(std::vector<WeaponRec> c) : saved_(std::move(gWeapons))
{
    gWeapons = std::move(c);
}

// Restores the saved catalogue when the scope ends, including when an expectation throws.
CatalogueScope::~CatalogueScope() { gWeapons = std::move(saved_); }

Vehicle newVehicle(int16_t type, int16_t tons, int16_t techBase, int16_t techLevel)
{
    Vehicle v;
    v.OverrideInteractiveMode();
    v.SetTechBase(techBase);
    v.SetTechLevel(techLevel);
    v.SetType(type);
    // The tonnage is first set to 5, with a cruise speed of 1, and only then to the requested
    // value, so every vehicle passes through the same 5-ton state.
    v.SetTonnage(5);
    v.SetCruiseSpeed(1);
    if (tons != 5)
        v.SetTonnage(tons);
    return v;
}

void mount(Vehicle& v, int16_t weapon, int16_t location)
{
    // A refused item throws, so a test cannot carry on with a vehicle that is missing the item.
    if (!v.AddWeapon(weapon))
        throw std::runtime_error("item refused");
    // The newly added item is taken to be the last entry in the item list; its location is set,
    // and the weapon tonnages are then recalculated.
    const int16_t last = static_cast<int16_t>(v.itemList().size() - 1);
    v.UpdateWeaponLocation(last, location);
    v.CalcWeaponTonnages();
}

} // namespace korvath::test
