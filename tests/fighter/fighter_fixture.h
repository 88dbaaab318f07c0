#pragma once
// A small weapon catalogue and a fake editor window for the fighter tests.
#include "fighter/fighter.h"

#include "core/globals.h"

#include <QString>
#include <vector>

namespace korvath::test {

// Weapon numbers of the fixture catalogue.
enum FixtureWeapon : int16_t {
    kMediumLaser = 0, // energy, 1 t, heat 3, damage 5, ranges 3/6/9, 40000, counts for the TC
    kLargeLaser,      // energy, 5 t, heat 8, damage 8, ranges 5/10/15, 100000, counts for the TC
    kAutocannon,      // ballistic, 7 t, heat 1, damage 5, ranges 6/12/18, 125000, counts for the TC
    kACAmmo,          // ammunition for the autocannon, 1 t, 4500
    kLRMAmmo,         // another ammunition, 1 t, 30000
    kCargoSpace,      // equipment named "Cargo...", 1 t, cost -1
    kCargoNet,        // equipment named "cargo..." in lower case, 0.5 t, 1000
    kArrowIV,         // artillery reaching the whole map, 15 t, total damage 20
    kHeatSink,        // equipment without heat or damage, 1 t, 2000
    kFixtureCount
};

inline WeaponRec fixtureWeapon(const char* name, int16_t type, double tons, int16_t heat, int16_t damage,
                               int16_t s, int16_t m, int16_t l, int32_t cost, int16_t tc,
                               const char* rangeUnit = "Hex", int16_t totalDamage = -1)
{
    WeaponRec w;
    w.Name = QString::fromLatin1(name);
    w.WpnType = type;
    w.TechLevel = 2;
    w.TechBase = 1;
    w.Tonnage = tons;
    w.Heat = heat;
    w.Damage = damage;
    w.MinRange = -1;
    w.ShortRange = s;
    w.MedRange = m;
    w.LongRange = l;
    w.RangeUnit = QString::fromLatin1(rangeUnit);
    w.Cost = cost;
    w.TotalDamage = totalDamage;
    w.TCWeapon = tc;
    return w;
}

inline std::vector<WeaponRec> fixtureCatalogue()
{
    return {
        fixtureWeapon("Medium Laser", 0, 1, 3, 5, 3, 6, 9, 40000, 1),
        fixtureWeapon("Large Laser", 0, 5, 8, 8, 5, 10, 15, 100000, 1),
        fixtureWeapon("Autocannon/5", 1, 7, 1, 5, 6, 12, 18, 125000, 1),
        fixtureWeapon("Autocannon/5 Ammo", 4, 1, -1, -1, -1, -1, -1, 4500, 0),
        fixtureWeapon("LRM 10 Ammo", 4, 1, -1, -1, -1, -1, -1, 30000, 0),
        fixtureWeapon("Cargo Space", 3, 1, -1, -1, -1, -1, -1, -1, 0),
        fixtureWeapon("cargo net", 3, 0.5, -1, -1, -1, -1, -1, 1000, 0),
        fixtureWeapon("Arrow IV", 5, 15, 10, 20, 1, 2, 3, 450000, 0, "Map", 20),
        fixtureWeapon("Heat Sink", 3, 1, 0, 0, -1, -1, -1, 2000, 0),
    };
}

// Installs a catalogue into gWeapons for the fixture's lifetime.
class CatalogueScope {
public:
    explicit CatalogueScope(std::vector<WeaponRec> catalogue = fixtureCatalogue())
        : saved_(std::move(gWeapons))
    {
        gWeapons = std::move(catalogue);
    }
    ~CatalogueScope() { gWeapons = std::move(saved_); }
    CatalogueScope(const CatalogueScope&) = delete;
    CatalogueScope& operator=(const CatalogueScope&) = delete;

private:
    std::vector<WeaponRec> saved_;
};

// Records what the fighter asks of its editor window.
class FakeEditorLink : public FighterEditorLink {
public:
    bool loading = false;
    int16_t fuelSpinner = -1;
    int16_t heatSinkSpinner = -1;
    bool spinnersSetWhileLoading = true;
    int16_t tcChecked = -1;
    int16_t tcLocation = -1;
    bool tcShownWhileLoading = false;
    int disableCalls = 0;
    bool disabledWithBaseTC = false;
    std::vector<SelectedLocationNode> tree;

    void setLoading(bool on) override { loading = on; }
    void setFuelSpinner(int16_t tons) override
    {
        fuelSpinner = tons;
        spinnersSetWhileLoading = spinnersSetWhileLoading && loading;
    }
    void setHeatSinkSpinner(int16_t count) override
    {
        heatSinkSpinner = count;
        spinnersSetWhileLoading = spinnersSetWhileLoading && loading;
    }
    void showTargetingComputer(int16_t checked, int16_t location) override
    {
        tcChecked = checked;
        tcLocation = location;
        tcShownWhileLoading = loading;
    }
    void disableOmniControls(bool baseHasTC) override
    {
        ++disableCalls;
        disabledWithBaseTC = baseHasTC;
    }
    void showSelectedWeapons(const std::vector<SelectedLocationNode>& t) override { tree = t; }
};

// The live entries of a list, in order, read through the transfer record.
inline std::vector<FtrWeaponEntry> entries(const Fighter& f, OmniConfig config = std::nullopt)
{
    std::vector<FtrWeaponEntry> out;
    const int16_t n = f.WeaponCount(config);
    for (int16_t i = 0; i < n; ++i) {
        f.SetFighterWeaponGlobal(i, config);
        out.push_back(gCurFtrWeapon);
    }
    return out;
}

// A new design as the new-fighter command and the editor set it up.
inline void newDesign(Fighter& f, int16_t type, int16_t tonnage, int16_t thrust, int16_t techBase = 1,
                      int16_t techLevel = 2)
{
    f.FighterType = type;
    f.SetTonnage(tonnage);
    f.SetCruiseSpeed(thrust);
    f.TechBase = techBase;
    f.TechLevel = techLevel;
    f.SetEngineType(type == 0 ? 0 : 1);
    f.CalcEngineRating();
    if (type != 0)
        f.SetHeatSinks(10);
}

} // namespace korvath::test
