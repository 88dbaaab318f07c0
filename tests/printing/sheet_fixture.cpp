/*
 * Builds the vehicles the sheet tests print and loads the reference data they print from. Weapon
 * lookups read gWeapons, which loadReferenceData fills, so it must run first; sampleVehicles calls
 * it itself. sheetVehicle sets up the frame and engine, then mountNamed and armor add weapons and
 * armor points. sampleVehicles combines these into one vehicle per sheet layout, keyed by the
 * names the gallery test looks up.
 */
#include "sheet_fixture.h"

#include "core/globals.h"
#include "core/loaders.h"
#include "test_support.h"

#include <QDir>

#include <stdexcept>

namespace korvath::test {

void loadReferenceData()
{
    // The flag is set only after every loader succeeds, so a failed load throws and the next call
    // tries again.
    static bool loaded = false;
    if (loaded)
        return;
    setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
    // Keeps any message the loaders raise from showing a prompt during the tests.
    PromptScope quiet;
    // zCheckFiles reports success by returning -1; any other value counts as a failure here.
    if (!zLoadWeapons() || !zLoadArmor() || !zLoadInternal() || zCheckFiles() != -1)
        throw std::runtime_error("the reference data of the program directory cannot be loaded");
    loaded = true;
}

int16_t weaponNamed(const QString& name, int16_t techBase)
{
    // The first pass accepts only an entry of the requested tech base. The second pass takes the
    // first entry of that name in any tech base, so a weapon that exists only in the other base is
    // still found.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < gWeapons.size(); ++i)
            if (gWeapons[i].Name == name && (pass == 1 || gWeapons[i].TechBase == techBase))
                return int16_t(i);
    throw std::runtime_error(("no catalogue entry " + name).toStdString());
}

Vehicle sheetVehicle(const QString& name, int16_t type, int16_t tons, bool turret, bool secTurret, int16_t techBase)
{
    Vehicle v;
    v.OverrideInteractiveMode();
    v.SetTechBase(techBase);
    v.SetTechLevel(2);
    v.SetType(type);
    // Tonnage and cruise speed are first set to small values and only then to the real ones.
    // Engine type, speed and the engine calculations follow the final tonnage.
    v.SetTonnage(5);
    v.SetCruiseSpeed(1);
    v.SetTonnage(tons);
    v.SetEngineType(1);
    // Type 3 cruises at 9, type 2 at 8, every other type at 4. For example, sheetVehicle("Skerra",
    // 3, 30) gets cruise speed 9.
    v.SetCruiseSpeed(type == 3 ? 9 : type == 2 ? 8 : 4);
    // Rating before tonnage, since the engine's weight is computed from its rating.
    v.CalcEngineRating();
    v.CalcEngineTonnage();
    if (turret)
        v.SetTurret(-1);
    if (secTurret)
        v.SetSecTurret(-1);
    v.SetName(name);
    return v;
}

void mountNamed(Vehicle& v, const QString& weapon, int16_t location, int count)
{
    const int16_t w = weaponNamed(weapon, v.TechBase);
    for (int k = 0; k < count; ++k) {
        if (!v.AddWeapon(w))
            throw std::runtime_error(("item refused: " + weapon).toStdString());
        // The item just added is taken to be the last entry of itemList, so its index is the list
        // size minus one.
        const int16_t last = int16_t(v.itemList().size() - 1);
        v.UpdateWeaponLocation(last, location);
    }
    // Weapon tonnages are recomputed once, after every copy is placed.
    v.CalcWeaponTonnages();
}

void armor(Vehicle& v, std::initializer_list<int16_t> points)
{
    int total = 0;
    for (int16_t p : points)
        total += p;
    // Sixteen points per ton, rounded up to a half ton. For example, {40, 32, 32, 24, 36, 16}
    // totals 180 points; 180 / 16 = 11.25, doubled is 22.5, rounded up is 23, halved gives 11.5
    // tons.
    v.SetArmorTonnage(std::ceil(total / 16.0 * 2) / 2);
    // Points go to locations in the order given, starting at location 0.
    int16_t loc = 0;
    for (int16_t p : points)
        v.SetArmorLoc(loc++, p);
}

std::map<QString, Vehicle> sampleVehicles()
{
    // Loads the catalogue first, because mountNamed looks weapons up by name and throws if no
    // entry matches.
    loadReferenceData();
    std::map<QString, Vehicle> out;

    Vehicle t0 = sheetVehicle(QStringLiteral("Harrow Scout"), 0, 35);
    mountNamed(t0, QStringLiteral("Medium Laser"), 0, 2);
    mountNamed(t0, QStringLiteral("SRM 4"), 0);
    mountNamed(t0, QStringLiteral("SRM 4 Ammo"), 99, 2);
    armor(t0, {24, 18, 18, 12});
    out.emplace(QStringLiteral("tracked-no-turret"), t0);

    Vehicle t1 = sheetVehicle(QStringLiteral("Gorvane Tank"), 0, 50, true);
    mountNamed(t1, QStringLiteral("AC/10"), 4);
    mountNamed(t1, QStringLiteral("AC/10 Ammo"), 99, 2);
    mountNamed(t1, QStringLiteral("Medium Laser"), 0, 2);
    mountNamed(t1, QStringLiteral("Machine Gun"), 3);
    armor(t1, {30, 24, 24, 16, 28});
    t1.SetSpecialEQ(4, -1);
    out.emplace(QStringLiteral("tracked-one-turret"), t1);

    Vehicle t2 = sheetVehicle(QStringLiteral("Bastion Siege Tank"), 0, 80, true, true);
    mountNamed(t2, QStringLiteral("LRM 10"), 4);
    mountNamed(t2, QStringLiteral("LRM 10 Ammo"), 99, 2);
    mountNamed(t2, QStringLiteral("Medium Laser"), 5, 2);
    mountNamed(t2, QStringLiteral("SRM 6"), 0);
    mountNamed(t2, QStringLiteral("SRM 6 Ammo"), 99);
    mountNamed(t2, QStringLiteral("Machine Gun"), 1);
    mountNamed(t2, QStringLiteral("Machine Gun"), 2);
    mountNamed(t2, QStringLiteral("Machine Gun Ammo"), 99);
    armor(t2, {40, 32, 32, 24, 36, 16});
    out.emplace(QStringLiteral("tracked-two-turrets"), t2);

    Vehicle sp = sheetVehicle(QStringLiteral("Outrider Sponson"), 0, 60);
    sp.SetSponsonTurrets(-1);
    mountNamed(sp, QStringLiteral("Medium Laser"), 6);
    mountNamed(sp, QStringLiteral("Medium Laser"), 7);
    mountNamed(sp, QStringLiteral("AC/5"), 0);
    mountNamed(sp, QStringLiteral("AC/5 Ammo"), 99);
    armor(sp, {30, 25, 25, 20});
    out.emplace(QStringLiteral("tracked-sponson-turrets"), sp);

    Vehicle wh = sheetVehicle(QStringLiteral("Courser Wheeled Carrier"), 1, 40, true);
    mountNamed(wh, QStringLiteral("SRM 2"), 4, 2);
    mountNamed(wh, QStringLiteral("SRM 2 Ammo"), 99);
    mountNamed(wh, QStringLiteral("Cargo Space"), 99);
    armor(wh, {20, 16, 16, 10, 14});
    out.emplace(QStringLiteral("wheeled"), wh);

    Vehicle hv = sheetVehicle(QStringLiteral("Skimmer Hover"), 2, 25);
    mountNamed(hv, QStringLiteral("Medium Laser"), 0);
    mountNamed(hv, QStringLiteral("Machine Gun"), 0, 2);
    mountNamed(hv, QStringLiteral("Machine Gun Ammo"), 99);
    armor(hv, {16, 12, 12, 8});
    out.emplace(QStringLiteral("hover"), hv);

    Vehicle hy = sheetVehicle(QStringLiteral("Tern Hydrofoil"), 4, 100, true, false, 1);
    mountNamed(hy, QStringLiteral("LRM 15"), 4, 2);
    mountNamed(hy, QStringLiteral("LRM 15 Ammo"), 99, 4);
    armor(hy, {40, 30, 30, 20, 30});
    out.emplace(QStringLiteral("hydrofoil"), hy);

    Vehicle nv = sheetVehicle(QStringLiteral("Corvette Warden"), 5, 300, true);
    mountNamed(nv, QStringLiteral("AC/20"), 4, 2);
    mountNamed(nv, QStringLiteral("AC/20 Ammo"), 99, 5);
    mountNamed(nv, QStringLiteral("Large Laser"), 0, 2);
    armor(nv, {60, 50, 50, 40, 50});
    out.emplace(QStringLiteral("naval-ship"), nv);

    Vehicle sb = sheetVehicle(QStringLiteral("Deepwatch Submarine"), 6, 150, true);
    mountNamed(sb, QStringLiteral("SRM 6"), 0, 4);
    mountNamed(sb, QStringLiteral("SRM 6 Ammo"), 99, 4);
    armor(sb, {40, 30, 30, 30, 20});
    out.emplace(QStringLiteral("submarine"), sb);

    Vehicle vt = sheetVehicle(QStringLiteral("Kestrel VTOL"), 3, 25);
    mountNamed(vt, QStringLiteral("Medium Laser"), 0);
    mountNamed(vt, QStringLiteral("Machine Gun"), 0, 2);
    mountNamed(vt, QStringLiteral("Machine Gun Ammo"), 99);
    armor(vt, {12, 8, 8, 6, 0, 2});
    out.emplace(QStringLiteral("vtol-no-chin"), vt);

    Vehicle vc = sheetVehicle(QStringLiteral("Skerra Gunship"), 3, 30, true);
    mountNamed(vc, QStringLiteral("SRM 4"), 4);
    mountNamed(vc, QStringLiteral("SRM 4 Ammo"), 99);
    mountNamed(vc, QStringLiteral("Medium Laser"), 0);
    armor(vc, {14, 10, 10, 8, 8, 2});
    out.emplace(QStringLiteral("vtol-chin-turret"), vc);

    return out;
}

QString sheetsDir()
{
    return outputDir(QStringLiteral("sheets"));
}

} // namespace korvath::test
