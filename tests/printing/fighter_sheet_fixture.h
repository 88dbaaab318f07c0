#pragma once
// Fighters for the fighter sheet tests: the fighter tests' catalogue with
// shots per ton for its two ammunitions, and designs built the way the editor
// builds them, with items placed in their critical slots.
#include "../fighter/fighter_fixture.h"

#include "fighter/fighter.h"
#include "fighter/fightercopy.h"

#include <array>
#include <initializer_list>

namespace korvath::test {

inline constexpr int16_t kACAmmoShots = 20;
inline constexpr int16_t kLRMAmmoShots = 12;

inline std::vector<WeaponRec> sheetCatalogue()
{
    std::vector<WeaponRec> c = fixtureCatalogue();
    c[kACAmmo].Shots = kACAmmoShots;
    c[kLRMAmmo].Shots = kLRMAmmoShots;
    return c;
}

struct Placed {
    int16_t weapon;
    int16_t location;
    int16_t slot;
};

// Adds each item and puts it at (location, slot).
inline void mount(Fighter& f, std::initializer_list<Placed> items)
{
    for (const Placed& p : items) {
        f.AddWeapon(p.weapon);
        const int16_t position = f.SetFighterWeaponGlobal(static_cast<int16_t>(f.WeaponCount() - 1));
        f.UpdateWeaponLocation(position, p.location, p.slot);
    }
}

// The design values a sheet prints.
struct SheetValues {
    const char* name;
    int16_t type;
    int16_t techBase;
    int16_t tonnage;
    int16_t cruise;
    int16_t flank;
    int16_t si;
    int16_t heatSinks;
    int16_t heatSinkType;
    int16_t fuel;
};

inline void setValues(Fighter& f, const SheetValues& v)
{
    f.Name = QString::fromLatin1(v.name);
    f.FighterType = v.type;
    f.TechBase = v.techBase;
    f.Tonnage = v.tonnage;
    f.CruiseSpeed = v.cruise;
    f.FlankSpeed = v.flank;
    f.SIRating = v.si;
    f.HeatSinks = v.heatSinks;
    f.HeatSinkType = v.heatSinkType;
    f.FuelTonnage = v.fuel;
}

// Sets the armor points of locations 0 to 5.
inline void armorAll(Fighter& f, std::array<int16_t, 6> points)
{
    f.FrontArmor = points[0];
    f.LeftArmor = points[1];
    f.RightArmor = points[2];
    f.FuselageArmor = points[3];
    f.CPArmor = points[4];
    f.EngineArmor = points[5];
}

} // namespace korvath::test
