// Writing plus reading one locked omni fighter record with all six
// configurations in use. Target: at least 500,000 records a second on one
// core. Items/s in the output is records per second.
#include "fighter/fighter.h"

#include "core/globals.h"

#include <benchmark/benchmark.h>

using namespace korvath;

namespace {

void installCatalogue()
{
    gWeapons.clear();
    const char* names[] = {"Medium Laser", "Large Laser", "Autocannon/5", "Autocannon/5 Ammo", "Heat Sink"};
    const int16_t types[] = {0, 0, 1, 4, 3};
    for (int i = 0; i < 5; ++i) {
        WeaponRec w;
        w.Name = QString::fromLatin1(names[i]);
        w.WpnType = types[i];
        w.Tonnage = i + 1;
        w.Heat = static_cast<int16_t>(i);
        w.TCWeapon = i < 3 ? 1 : 0;
        gWeapons.push_back(w);
    }
}

// A locked omni fighter: four base items, and two to five more items in
// each of the five other configurations.
void buildOmni(Fighter& f)
{
    f.FighterType = 2;
    f.SetTonnage(75);
    f.SetCruiseSpeed(6);
    f.TechBase = 1;
    f.TechLevel = 2;
    f.SetEngineType(2);
    f.CalcEngineRating();
    f.SetHeatSinks(14);
    f.Name = "Corvenna Prime";
    for (int16_t w : {0, 0, 1, 3}) {
        f.AddWeapon(w);
        f.UpdateWeaponLocation(static_cast<int16_t>(f.WeaponCount() - 1), 0, static_cast<int16_t>(f.WeaponCount() - 1));
    }
    f.SetTCLocation(3);
    f.SetTCStatus(1);
    f.SetArmorTonnage(8);
    f.CalcTotalTonnage();
    f.OmniBaseLocked = -1;
    for (int16_t c = 1; c < kOmniConfigs; ++c) {
        f.ChangeOmniConfig(c);
        for (int i = 0; i < c + 1; ++i)
            f.AddWeapon(static_cast<int16_t>((c + i) % 5));
        f.SetFuelTonnage(static_cast<int16_t>(4 + c));
        f.CalcTotalTonnage();
    }
}

void BM_OmniFighterWriteRead(benchmark::State& state)
{
    installCatalogue();
    Fighter f;
    buildOmni(f);
    int64_t bytes = 0;
    for (auto _ : state) {
        BinWriter w;
        w.reserve(768);
        f.SaveData(w);
        BinReader r(w.data());
        Fighter back;
        if (!back.LoadData(r))
            state.SkipWithError("record did not read back");
        benchmark::DoNotOptimize(back.OmniBaseLocked);
        bytes += w.data().size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OmniFighterWriteRead);

} // namespace

BENCHMARK_MAIN();
