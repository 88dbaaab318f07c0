/*
 * Builds the weapon catalogue and the starting vehicles that the editor rule tests share.
 * editorEntry makes a record whose numeric fields are all -1 and whose range unit is "Hex".
 * editorCatalogue fills one slot for each EdWpn value and overrides only the fields a rule reads.
 * EditorCatalogue swaps that catalogue into gWeapons for its lifetime, so tests create one before
 * they build vehicles or add items by EdWpn number.
 */
#include "editor_fixture.h"

#include "core/globals.h"

namespace korvath::test {

// Every number starts at -1, so a test sees only the values it sets. Level and base default to 1
// and 0 in the declaration.
WeaponRec editorEntry(const QString& name, int16_t type, double tons, int16_t level, int16_t base)
{
    WeaponRec w;
    w.Name = name;
    w.WpnType = type;
    w.TechLevel = level;
    w.TechBase = base;
    w.Tonnage = tons;
    w.Heat = -1;
    w.Damage = -1;
    w.MinRange = -1;
    w.ShortRange = -1;
    w.MedRange = -1;
    w.LongRange = -1;
    w.RangeUnit = QStringLiteral("Hex");
    w.Cost = -1;
    w.CombatValue = -1;
    w.Shots = -1;
    w.TotalDamage = -1;
    return w;
}

std::vector<WeaponRec> editorCatalogue()
{
    // Sized by EdCatalogueSize so each enum value indexes its own entry. A slot left unassigned
    // would stay default-constructed.
    std::vector<WeaponRec> c(EdCatalogueSize);
    // Only the medium laser gets heat, damage, ranges, cost and combat value. The other entries
    // keep -1 in those fields.
    c[MediumLaser] = editorEntry("Medium Laser", 0, 1.0);
    c[MediumLaser].Heat = 3;
    c[MediumLaser].Damage = 5;
    c[MediumLaser].ShortRange = 3;
    c[MediumLaser].MedRange = 6;
    c[MediumLaser].LongRange = 9;
    c[MediumLaser].Cost = 40000;
    c[MediumLaser].CombatValue = 12;
    c[LargeLaser] = editorEntry("Large Laser", 0, 5.0, 2);
    c[PulseLaser] = editorEntry("Pulse Laser", 0, 2.0, 3);
    c[ClanLaser] = editorEntry("ER Medium Laser", 0, 1.0, 2, 1);
    c[Autocannon] = editorEntry("Autocannon/10", 1, 8.0);
    c[AutocannonAmmo] = editorEntry("Ammo AC/10", 4, 1.0);
    c[MissileRack] = editorEntry("LRM 10", 2, 5.0);
    c[NavalGun] = editorEntry("Naval Gun", 1, 10.0);
    // The catalogue test expects this gun to be offered to vehicle type 5 but not to type 0.
    c[NavalGun].Restriction = 2;
    c[CargoSpace] = editorEntry("Cargo Space", 3, 1.0);
    c[BeagleProbe] = editorEntry("Beagle Active Probe", 3, 1.5);
    c[BloodhoundProbe] = editorEntry("Bloodhound Active Probe", 3, 2.0);
    c[C3Slave] = editorEntry("C(3) Slave", 3, 1.0);
    c[HalfTonItem] = editorEntry("Searchlight", 3, 0.5);
    // Level 2 keeps it out of the level-1 offer, where the artillery list is expected to be empty.
    c[ArrowIV] = editorEntry("Arrow IV", 5, 15.0, 2);
    c[ArrowIV].RangeUnit = QStringLiteral("Map");
    c[OddCategory] = editorEntry("Mystery Box", 7, 1.0);
    c[ClanProbe] = editorEntry("Active Probe", 3, 1.0, 2, 1);
    return c;
}

// The previous contents are copied before the swap, and copying is deleted, so each scope restores
// exactly once.
EditorCatalogue::EditorCatalogue() : saved_(gWeapons) { gWeapons = editorCatalogue(); }
EditorCatalogue::~EditorCatalogue() { gWeapons = saved_; }

std::unique_ptr<Vehicle> makeVehicle(int16_t type, int16_t tons, int16_t techBase, int16_t techLevel)
{
    auto v = std::make_unique<Vehicle>();
    v->OverrideInteractiveMode();
    v->SetTechBase(techBase);
    v->SetTechLevel(techLevel);
    v->SetType(type);
    v->SetTonnage(tons);
    // The engine rating follows from cruise speed and tonnage, so a speed is set before
    // CalcEngineRating. Total tonnage is computed last, after the engine type is chosen.
    v->SetCruiseSpeed(1);
    v->CalcEngineRating();
    v->SetEngineType(0);
    v->CalcTotalTonnage();
    return v;
}

} // namespace korvath::test
