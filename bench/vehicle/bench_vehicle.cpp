// Vehicle model benchmarks:
// - SetTonnage and CalcTotalTonnage on a fully equipped vehicle (the work of
//   one tonnage change in the editor);
// - SaveData plus LoadData of a record with 20 items.
#include "core/globals.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehiclerecord.h"

#include <benchmark/benchmark.h>

using namespace korvath;

namespace {

// Replaces gWeapons with eight entries whose push order makes them weapon numbers 0 to 7, the
// numbers equippedVehicle's weapons[] refers to.
void setUpCatalogue()
{
    auto add = [](const char* name, int16_t type, double tons, int16_t heat, int16_t tc) {
        WeaponRec w;
        w.Name = QString::fromLatin1(name);
        w.WpnType = type;
        w.Tonnage = tons;
        w.Heat = heat;
        w.TCWeapon = tc;
        gWeapons.push_back(w);
    };
    gWeapons.clear();
    add("Medium Laser", 0, 1.0, 3, 1);
    add("Large Laser", 0, 5.0, 8, 1);
    add("Autocannon/10", 1, 12.0, 3, 1);
    add("Ammo AC/10", 4, 1.0, 0, 0);
    add("Missile Rack 10", 2, 5.0, 4, 0);
    add("Ammo Missile Rack 10", 4, 1.0, 0, 0);
    add("Cargo Space", 3, 1.0, 0, 0);
    add("Searchlight", 3, 0.5, 0, 0);
}

// A 300-ton naval vessel carrying 20 items in every kind of place, with all
// special equipment, three kinds of turret, a targeting computer, a
// supercharger and additional crew.
Vehicle equippedVehicle()
{
    // The catalogue is reset on each call, so both benchmarks start from the same eight items.
    setUpCatalogue();
    Vehicle v;
    v.OverrideInteractiveMode();
    v.SetName(QStringLiteral("Benchmark Vessel"));
    v.SetTechBase(0);
    v.SetTechLevel(3);
    v.SetType(5);
    v.SetTonnage(300);
    v.SetEngineType(1);
    v.SetCruiseSpeed(1);
    v.CalcEngineRating();
    v.SetArmorType(1);
    v.SetArmorTonnage(20);
    for (int16_t loc = 0; loc < 6; ++loc)
        v.SetArmorLoc(loc, 40);
    for (int16_t code = 3; code <= 12; ++code)
        v.SetSpecialEQ(code, 1);
    v.SetMASHTheatres(2);
    v.SetMobileHQ(3);
    v.SetJumpJets(2);
    v.SetSupercharger(1);
    v.SetCrew(static_cast<int16_t>(v.BaseCrew + 3));
    v.SetTurret(1);
    v.SetSecTurret(1);
    v.SetSponsonTurrets(1);
    v.SetTargComp(1);
    // weapons[i] and places[i] pair up; each item is placed at the index of the item just added,
    // itemList().size() - 1.
    const int16_t weapons[] = {0, 0, 1, 2, 3, 3, 4, 5, 6, 7, 0, 1, 2, 4, 0, 1, 7, 3, 5, 6};
    const int16_t places[] = {0, 1, 2, 3, 99, 99, 4, 99, 99, 5, 6, 7, 4, 0, 1, 2, 3, 99, 99, 99};
    for (int i = 0; i < 20; ++i) {
        v.AddWeapon(weapons[i]);
        v.UpdateWeaponLocation(static_cast<int16_t>(v.itemList().size() - 1), places[i]);
    }
    v.CalcWeaponTonnages();
    v.CalcTotalTonnage();
    return v;
}

void BM_TonnageChange(benchmark::State& state)
{
    Vehicle v = equippedVehicle();
    // If AddWeapon refused any item, the count falls short and the benchmark is skipped with this
    // error instead of timing a lighter vehicle.
    if (v.WeaponCount() != 20)
        state.SkipWithError("the vehicle did not take 20 items");
    int16_t tons = 295;
    for (auto _ : state) {
        // Alternating 295 and 300 makes every iteration a real change; the first sets 300.
        tons = tons == 295 ? 300 : 295;
        v.SetTonnage(tons);
        v.CalcTotalTonnage();
        benchmark::DoNotOptimize(v.FreeTonnage);
    }
}
BENCHMARK(BM_TonnageChange);

void BM_RecordWriteRead(benchmark::State& state)
{
    Vehicle v = equippedVehicle();
    if (v.WeaponCount() != 20)
        state.SkipWithError("the vehicle did not take 20 items");
    for (auto _ : state) {
        BinWriter w;
        // Reserving the size of a 20-item record keeps the writer from growing during SaveData; a
        // fresh writer, reader and vehicle are made each iteration.
        w.reserve(VehicleRecord::size(20));
        v.SaveData(w);
        BinReader r(w.data());
        Vehicle back;
        back.LoadData(r);
        benchmark::DoNotOptimize(back.WeaponTonnage);
    }
    // One record per iteration, so the items rate is round trips per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordWriteRead);

} // namespace

BENCHMARK_MAIN();
