#include "database/sampledb.h"

#include "vehicle/editorrules.h"

#include "core/globals.h"
#include "core/rules.h"
#include "core/utilities.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korvath {
namespace {

struct Item {
    const char* name;
    int16_t location;
};

struct VehicleDesign {
    const char* name;
    int16_t techBase, techLevel, type, tonnage, cruise, engine;
    bool turret;
    std::vector<Item> items;
    std::vector<int16_t> armorLocations; // the first takes any remainder
    // Armor points by location, for a design whose even share would pass
    // the circles its record sheet has for a location: the armor tonnage is
    // then what these points need. Empty: the armor of armorLocations.
    std::vector<std::pair<int16_t, int16_t>> fittedArmor = {};
};

struct FighterDesign {
    const char* name;
    int16_t type, techBase, techLevel, tonnage, thrust, engine, fuel, heatSinks;
    std::vector<Item> items;              // the base configuration for an omni fighter
    std::vector<std::vector<Item>> configs; // omni: Primary, Alpha, ... added to the base
    double podSpace;                      // omni: tons the base leaves for the configurations
    // As for vehicles: armor points by location where an even share would
    // pass the circles of the record sheet (the free cockpit points apart).
    std::vector<std::pair<int16_t, int16_t>> fittedArmor = {};
};

// Vehicle locations: 0 front, 1 left, 2 right, 3 rear, 4 turret, 5 rotor,
// 8 to 11 the corners of a super heavy tank; ammunition goes to the body.
// A V.T.O.L.'s rotor takes the most it may carry before the locations
// listed share the rest.
const std::vector<VehicleDesign>& vehicleDesigns()
{
    static const std::vector<VehicleDesign> designs = {
        {"Brigand Tracked Tank", 0, 1, 0, 40, 4, kEngineFusion, true,
         {{"AC/10", 4}, {"Machine Gun", 0}, {"AC/10 Ammo", 99}, {"Machine Gun Ammo", 99}},
         {0, 1, 2, 3, 4}},
        {"Drover Scout Car", 0, 1, 1, 30, 5, kEngineICE, false,
         {{"SRM 6", 0}, {"SRM 6 Ammo", 99}, {"Machine Gun", 0}, {"Machine Gun Ammo", 99}},
         {0, 1, 2, 3}},
        {"Skimmer Hovercraft", 0, 2, 2, 25, 8, kEngineFusion, false,
         {{"Medium Laser", 0}, {"Medium Laser", 0}, {"SRM 2", 0}, {"SRM 2 Ammo", 99}},
         {0, 1, 2, 3}},
        {"Kestrel V.T.O.L.", 0, 1, 3, 20, 10, kEngineFusion, false,
         {{"Medium Laser", 0}, {"Machine Gun", 0}, {"Machine Gun Ammo", 99}},
         {0, 1, 2, 3},
         {{5, 2}, {0, 30}, {1, 24}, {2, 24}, {3, 16}}},
        {"Tern Hydrofoil", 0, 1, 4, 80, 5, kEngineICE, false,
         {{"LRM 10", 0}, {"LRM 10", 1}, {"LRM 10", 2}, {"LRM 10 Ammo", 99}, {"LRM 10 Ammo", 99}},
         {0, 1, 2, 3}},
        {"Warden Patrol Ship", 1, 2, 5, 200, 2, kEngineFusionXL, false,
         {{"ER Large Laser", 0}, {"ER Medium Laser", 1}, {"ER Medium Laser", 2}, {"LRM 20", 0},
          {"LRM 20 Ammo", 99}},
         {0, 1, 2, 3},
         {{0, 112}, {1, 176}, {2, 176}, {3, 104}}},
        {"Lamprey Submarine", 1, 2, 6, 150, 2, kEngineFusionXL, false,
         {{"LRM 15", 0}, {"LRM 15 Ammo", 99}, {"ER Medium Laser", 0}},
         {0, 1, 2, 3},
         {{0, 96}, {1, 160}, {2, 160}, {3, 96}}},
        {"Bastion Super Heavy Tank", 0, 3, 7, 150, 2, kEngineFusion, true,
         {{"Gauss Rifle", 4}, {"Gauss Ammo", 99}, {"LRM 15", 0}, {"LRM 15 Ammo", 99}, {"Medium Laser", 3}},
         {0, 3, 8, 9, 10, 11, 4}},
        {"Ravager Clan Tank", 1, 2, 0, 55, 5, kEngineFusionXL, true,
         {{"ER PPC", 4}, {"Streak SRM 6", 0}, {"Streak SRM 6 Ammo", 99}},
         {0, 1, 2, 3, 4}},
    };
    return designs;
}

// Fighter locations: 0 nose, 1 left wing, 2 right wing, 3 rear.
const std::vector<FighterDesign>& fighterDesigns()
{
    static const std::vector<FighterDesign> designs = {
        {"Swallow Light Fighter", 0, 0, 1, 30, 5, kEngineFusion, 3, 0,
         {{"Medium Laser", 0}, {"Machine Gun", 1}, {"Machine Gun", 2}, {"Machine Gun Ammo", 3}},
         {},
         0},
        {"Lancer Aerospace Fighter", 1, 0, 2, 50, 6, kEngineFusion, 5, 12,
         {{"Large Laser", 0}, {"Medium Laser", 1}, {"Medium Laser", 2}, {"SRM 4", 3}, {"SRM 4 Ammo", 3}},
         {},
         0,
         {{0, 72}, {1, 48}, {2, 48}, {3, 48}, {5, 40}}},
        {"Vireo Omni-Fighter", 2, 1, 2, 60, 6, kEngineFusionXL, 5, 14,
         {{"ER Small Laser", 0}},
         {{{"ER Large Laser", 0}, {"ER Medium Laser", 1}, {"ER Medium Laser", 2}},
          {{"LRM 20", 0}, {"LRM 20 Ammo", 3}},
          {{"Streak SRM 6", 1}, {"Streak SRM 6", 2}, {"Streak SRM 6 Ammo", 3}, {"ER Medium Laser", 0}}},
         14,
         {{0, 96}, {1, 64}, {2, 64}, {3, 56}, {5, 40}}},
    };
    return designs;
}

// Armor tonnage in half tons: what the free tonnage allows, less what must
// stay free, and at most a third of the unit.
double armorTons(double free, double keepFree, int16_t tonnage)
{
    const double room = std::floor((free - keepFree) * 2) / 2;
    return std::clamp(room, 0.0, std::floor(tonnage * 2.0 / 3.0) / 2);
}

// Spreads points over the locations evenly; the first takes the remainder.
template <class Unit>
void spreadArmor(Unit& u, const std::vector<int16_t>& locations, int16_t points)
{
    const int16_t n = static_cast<int16_t>(locations.size());
    for (size_t i = 0; i < locations.size(); ++i) {
        const int16_t share = static_cast<int16_t>(points / n + (i == 0 ? points % n : 0));
        u.SetArmorLoc(locations[i], share);
    }
}

// The editors keep an engine's rating from 5 up to its cap by moving the
// speed; a sample design stays inside that range too.
void checkRating(const char* design, int16_t rating, int16_t cap, QStringList* problems)
{
    if (rating < 5 || rating > cap)
        problems->append(QStringLiteral("%1: engine rating %2 outside 5 to %3").arg(QLatin1String(design)).arg(rating).arg(cap));
}

int16_t weaponOrProblem(const char* name, int16_t techBase, const char* design, QStringList* problems)
{
    const int16_t w = zFindWeapon(QLatin1String(name), techBase);
    if (w < 0)
        problems->append(QStringLiteral("%1: no catalogue entry \"%2\"").arg(QLatin1String(design), QLatin1String(name)));
    return w;
}

// Gives the design the armor tonnage its fitted points need, in half tons,
// and those points; points that do not fill the tonnage exactly are a
// problem (the editor would refuse or change them).
template <class Unit, class Design>
void fitArmor(Unit& u, const Design& d, QStringList* problems)
{
    int total = 0;
    for (const auto& [location, points] : d.fittedArmor)
        total += points;
    u.SetArmorTonnage(1.0);
    const int perTon = u.ArmorPoints;
    u.SetArmorTonnage(perTon > 0 ? std::ceil(total * 2.0 / perTon) / 2 : 0.0);
    for (const auto& [location, points] : d.fittedArmor)
        u.SetArmorLoc(location, points);
    if (u.ArmorPoints != total)
        problems->append(QStringLiteral("%1: %2 armor points do not fill %3 tons")
                             .arg(QLatin1String(d.name))
                             .arg(total)
                             .arg(u.ArmorTonnage));
}

std::unique_ptr<Vehicle> buildVehicle(const VehicleDesign& d, QStringList* problems)
{
    auto v = std::make_unique<Vehicle>();
    v->OverrideInteractiveMode();
    v->SetTechBase(d.techBase);
    v->SetTechLevel(d.techLevel);
    v->SetType(d.type);
    v->SetTonnage(d.tonnage);
    v->SetCruiseSpeed(d.cruise);
    v->CalcEngineRating();
    v->SetEngineType(d.engine);
    checkRating(d.name, v->EngineRating, zIsLargeEngine(d.engine) ? 500 : 400, problems);
    if (d.turret)
        v->SetTurret(1);
    for (const Item& item : d.items) {
        const int16_t w = weaponOrProblem(item.name, d.techBase, d.name, problems);
        if (w < 0 || !v->AddWeapon(w)) {
            problems->append(QStringLiteral("%1: cannot mount %2").arg(QLatin1String(d.name), QLatin1String(item.name)));
            continue;
        }
        // The item just added is the last in the list.
        const int16_t index = static_cast<int16_t>(v->WeaponCount() - 1);
        v->UpdateWeaponLocation(index, item.location);
    }
    v->CalcWeaponTonnages();
    v->SetName(QLatin1String(d.name));
    v->CalcTotalTonnage();
    if (!d.fittedArmor.empty()) {
        fitArmor(*v, d, problems);
        v->CalcTotalTonnage();
        return v;
    }
    v->SetArmorTonnage(armorTons(v->FreeTonnage, 0.0, d.tonnage));
    int16_t points = v->ArmorPoints;
    if (d.type == 3) {
        const int16_t rotor = std::min<int16_t>(points, kMaxRotorArmor);
        v->SetArmorLoc(5, rotor);
        points = static_cast<int16_t>(points - rotor);
    }
    spreadArmor(*v, d.armorLocations, points);
    v->CalcTotalTonnage();
    return v;
}

// Mounts items and gives each the next free critical slot of its location.
void mountFighterItems(Fighter& f, const std::vector<Item>& items, const char* design, QStringList* problems,
                       std::map<int16_t, int16_t>& nextSlot)
{
    for (const Item& item : items) {
        const int16_t w = weaponOrProblem(item.name, f.TechBase, design, problems);
        if (w < 0 || !f.AddWeapon(w)) {
            problems->append(QStringLiteral("%1: cannot mount %2").arg(QLatin1String(design), QLatin1String(item.name)));
            continue;
        }
        const int16_t index = static_cast<int16_t>(f.WeaponCount() - 1);
        f.UpdateWeaponLocation(index, item.location, nextSlot[item.location]++);
    }
    f.CalcWeaponTonnages();
}

std::unique_ptr<Fighter> buildFighter(const FighterDesign& d, QStringList* problems)
{
    auto f = std::make_unique<Fighter>();
    f->SetType(d.type);
    f->SetTechBase(d.techBase);
    f->SetTechLevel(d.techLevel);
    f->SetTonnage(d.tonnage);
    f->SetCruiseSpeed(d.thrust);
    f->CalcEngineRating();
    f->SetEngineType(d.engine);
    checkRating(d.name, f->EngineRating, 400, problems);
    if (d.heatSinks > 0)
        f->SetHeatSinks(d.heatSinks);
    f->SetFuelTonnage(d.fuel);
    f->SetName(QLatin1String(d.name));
    std::map<int16_t, int16_t> baseSlots;
    mountFighterItems(*f, d.items, d.name, problems, baseSlots);
    f->CalcTotalTonnage();
    if (f->isConventional()) {
        if (!d.fittedArmor.empty()) {
            fitArmor(*f, d, problems);
        } else {
            f->SetArmorTonnage(armorTons(f->FreeTonnage, d.podSpace, d.tonnage));
            spreadArmor(*f, {0, 1, 2, 3, 4, 5}, f->ArmorPoints);
        }
    } else {
        // The cockpit of an aerospace fighter carries ten points of its own.
        f->SetArmorLoc(4, 10);
        if (!d.fittedArmor.empty()) {
            fitArmor(*f, d, problems);
        } else {
            f->SetArmorTonnage(armorTons(f->FreeTonnage, d.podSpace, d.tonnage));
            spreadArmor(*f, {0, 1, 2, 3, 5}, f->ArmorPoints);
        }
    }
    f->CalcTotalTonnage();
    if (!f->isOmni())
        return f;

    // Lock the base, then fill each configuration from it.
    if (!f->LockOmniBase(static_cast<int16_t>(f->ArmorPoints - f->ArmorAllocated), f->Name))
        problems->append(QStringLiteral("%1: the base does not lock").arg(QLatin1String(d.name)));
    for (size_t c = 0; c < d.configs.size(); ++c) {
        f->ChangeOmniConfig(static_cast<int16_t>(c + 1));
        std::map<int16_t, int16_t> configSlots = baseSlots;
        mountFighterItems(*f, d.configs[c], d.name, problems, configSlots);
        f->UpdateCurrentConfigData();
        f->CalcTotalTonnage();
    }
    f->ChangeOmniConfig(1);
    return f;
}

template <class Unit>
void checkBuilt(const Unit& u, QStringList* problems)
{
    const QStringList refusals = zSaveRefusals(u);
    if (!refusals.isEmpty())
        problems->append(u.Name + QStringLiteral(": refused (") + refusals.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

} // namespace

int16_t zFindWeapon(const QString& name, int16_t techBase)
{
    for (size_t i = 0; i < gWeapons.size(); ++i)
        if (gWeapons[i].Name == name && gWeapons[i].TechBase == techBase)
            return static_cast<int16_t>(i);
    return -1;
}

std::vector<std::unique_ptr<Vehicle>> zSampleVehicles(QStringList* problems)
{
    std::vector<std::unique_ptr<Vehicle>> out;
    for (const VehicleDesign& d : vehicleDesigns()) {
        out.push_back(buildVehicle(d, problems));
        checkBuilt(*out.back(), problems);
    }
    return out;
}

std::vector<std::unique_ptr<Fighter>> zSampleFighters(QStringList* problems)
{
    std::vector<std::unique_ptr<Fighter>> out;
    for (const FighterDesign& d : fighterDesigns()) {
        out.push_back(buildFighter(d, problems));
        checkBuilt(*out.back(), problems);
    }
    return out;
}

QStringList zSaveRefusals(const Vehicle& vhl)
{
    QStringList out;
    if (zTrimBlanks(vhl.Name).isEmpty())
        out << QStringLiteral("No name");
    // Less than a ton over is the gift tonnage; a ton or more is refused.
    if (vhl.TotalTonnage - 1 >= vhl.Tonnage)
        out << QStringLiteral("Overweight");
    if (vhl.ArmorAllocated < vhl.ArmorPoints)
        out << QStringLiteral("Armor remaining");
    if (vhl.WcUnallocatedWeapons() >= 1)
        out << QStringLiteral("Unallocated equipment");
    return out;
}

QStringList zSaveRefusals(const Fighter& ftr)
{
    QStringList out;
    if (zTrimBlanks(ftr.Name).isEmpty())
        out << QStringLiteral("No name");
    if (ftr.TotalTonnage > ftr.Tonnage || (ftr.isOmni() && !ftr.OmniCheckTonnages()))
        out << QStringLiteral("Overweight");
    if (ftr.ArmorAllocated < ftr.ArmorPoints)
        out << QStringLiteral("Armor remaining");
    if (ftr.WcUnallocatedWeapons() >= 1 || !ftr.OmniCheckAllocatedWeapons())
        out << QStringLiteral("Unallocated equipment");
    return out;
}

} // namespace korvath
