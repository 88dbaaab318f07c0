// A change of the tonnage spinner in the vehicle editor: the vehicle
// recomputes, the rating correction runs and every label of the window is
// refreshed. The budget is one frame (16 ms). Runs offscreen unless
// QT_QPA_PLATFORM names another platform.
//
//   BM_TonnageChange          the handler alone: model and label texts
//   BM_TonnageChangeRepainted the handler and a full repaint of the window
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/updown.h"
#include "vehicle_editor/vehicleeditor.h"

#include "core/globals.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <benchmark/benchmark.h>

using namespace korvath;

namespace {

// A catalogue of ordinary items, one weapon number each.
void fillCatalogue()
{
    gWeapons.clear();
    for (int i = 0; i < 40; ++i) {
        WeaponRec w;
        w.Name = QStringLiteral("Item %1").arg(i);
        w.WpnType = static_cast<int16_t>(i % 4);
        w.TechLevel = 1;
        w.Tonnage = 0.5;
        w.Heat = 1;
        w.Damage = 2;
        w.ShortRange = 3;
        w.MedRange = 6;
        w.LongRange = 9;
        w.Cost = 1000;
        w.TotalDamage = -1;
        gWeapons.push_back(w);
    }
}

// A 60-ton tracked vehicle with every item slot used, turrets, a targeting
// computer, special equipment and all its armor placed.
std::unique_ptr<Vehicle> fullyEquipped()
{
    auto v = std::make_unique<Vehicle>();
    v->Name = QStringLiteral("Benchmark");
    v->SetTechBase(0);
    v->SetTechLevel(3);
    v->SetType(0);
    v->SetTonnage(60);
    v->SetCruiseSpeed(4);
    v->CalcEngineRating();
    v->SetEngineType(1);
    v->SetTurret(1);
    v->SetSecTurret(1);
    v->SetSponsonTurrets(1);
    v->SetTargComp(1);
    int16_t on = 1;
    v->SetSpecialEQ(7, on);
    v->SetMASHTheatres(2);
    on = 1;
    v->SetSpecialEQ(4, on);
    v->SetSupercharger(1);
    int16_t n = 0;
    while (v->MaxItems - v->NumItems > 0 && v->AddWeapon(n)) {
        v->UpdateWeaponLocation(static_cast<int16_t>(v->WeaponCount() - 1), static_cast<int16_t>(n % 6));
        n = static_cast<int16_t>((n + 1) % 40);
    }
    v->SetArmorTonnage(6);
    v->SetArmorLoc(0, 30);
    v->SetArmorLoc(1, 16);
    v->SetArmorLoc(2, 16);
    v->SetArmorLoc(3, 10);
    v->SetArmorLoc(4, 16);
    v->SetArmorLoc(5, 8);
    v->CalcTotalTonnage();
    return v;
}

struct Window {
    Window()
    {
        fillCatalogue();
        w = zOpenVehicleWindow(fullyEquipped());
        w->show();
        QApplication::processEvents();
    }
    ~Window()
    {
        w->wSaved = kTrue;
        delete w;
    }
    frmVhl* w;
};

void BM_TonnageChange(benchmark::State& state)
{
    Window win;
    int tons = 60;
    for (auto _ : state) {
        tons = tons == 60 ? 65 : 60;
        win.w->scrlTonnage->setValue(tons);
        benchmark::DoNotOptimize(win.w->LTonnageFree->text());
    }
}
BENCHMARK(BM_TonnageChange)->Unit(benchmark::kMicrosecond);

void BM_TonnageChangeRepainted(benchmark::State& state)
{
    Window win;
    win.w->SSTab1->setCurrentIndex(state.range(0));
    int tons = 60;
    for (auto _ : state) {
        tons = tons == 60 ? 65 : 60;
        win.w->scrlTonnage->setValue(tons);
        win.w->repaint();
    }
}
BENCHMARK(BM_TonnageChangeRepainted)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
