// Vehicle -> Open at 32,767 vehicles: a showing of the vehicle list once a
// column was clicked, with nothing changed since the last showing and with
// one vehicle changed, and a click on a column header. Prints the figures
// against their limits at the end. Runs offscreen unless QT_QPA_PLATFORM
// says otherwise.
#include "database/ui/unitlistdialog.h"

#include "database/database.h"

#include "benchdatabase.h"
#include "benchrun.h"

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace korvath {
namespace {

constexpr int kVehicles = 32767;
constexpr int kItems = 5;

struct Fixture {
    QTemporaryDir dir;
    frmVOpen dialog;
    int changes = 0;

    Fixture()
    {
        bench::DatabaseShape shape;
        shape.vehicles = kVehicles;
        shape.itemsPerVehicle = kItems;
        shape.vehicle = [](int i) {
            auto v = zCreateVehicle(int16_t(i % 2), 3, int16_t(i % 8));
            v->OverrideInteractiveMode();
            v->Name = QStringLiteral("Vehicle %1 %2").arg(QChar(u'A' + i % 26)).arg(i);
            v->SetTonnage(int16_t(5 + (i * 5) % 95));
            return v;
        };
        const QString path = dir.filePath(QStringLiteral("list.krd"));
        bench::writeBenchFile(path, bench::databaseBytes(shape));
        zReadDatabaseFile(path, gVehicles, gFighters);
        // Sorted by name, as after a click on its header.
        dialog.show();
        emit dialog.lvVHLs()->header()->sectionClicked(0);
        dialog.hide();
    }

    void showing()
    {
        dialog.show();
        dialog.lvVHLs()->viewport()->repaint();
        dialog.hide();
    }
};

Fixture& fixture() { return bench::lazyFixture<Fixture>(); }

void BM_ShowUnchanged(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state)
        fx.showing();
}
BENCHMARK(BM_ShowUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// One vehicle renamed (as a save from an editor would) before each showing.
void BM_ShowChanged(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto v = zCopyVehicle(gVehicles[100]);
        v->Name = QStringLiteral("Renamed %1").arg(++fx.changes);
        gVehicles.place(100, std::move(v), nullptr);
        state.ResumeTiming();
        fx.showing();
    }
}
BENCHMARK(BM_ShowChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClickColumn(benchmark::State& state)
{
    Fixture& fx = fixture();
    fx.dialog.show();
    int column = 0;
    for (auto _ : state) {
        column = column == 0 ? 3 : 0;
        emit fx.dialog.lvVHLs()->header()->sectionClicked(column);
        fx.dialog.lvVHLs()->viewport()->repaint();
    }
    fx.dialog.hide();
}
BENCHMARK(BM_ClickColumn)->Unit(benchmark::kMillisecond)->UseRealTime();


} // namespace
} // namespace korvath

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    korvath::bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("BM_ShowUnchanged"))
        std::printf("Open Vehicle, sorted, nothing changed: %.0f ms (limit 300)\n", t["BM_ShowUnchanged"]);
    if (t.count("BM_ShowChanged"))
        std::printf("Open Vehicle, sorted, one vehicle changed: %.0f ms (limit 300)\n", t["BM_ShowChanged"]);
    if (t.count("BM_ClickColumn"))
        std::printf("a click on a column header: %.0f ms\n", t["BM_ClickColumn"]);
    std::printf("%d vehicles of %d items\n", korvath::kVehicles, korvath::kItems);
    korvath::bench::heldFixture<korvath::Fixture>().reset();
    korvath::gVehicles.clear();
    korvath::gFighters.clear();
    benchmark::Shutdown();
    return 0;
}
