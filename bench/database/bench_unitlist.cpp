// Vehicle -> Open at 32,767 vehicles: a showing of the vehicle list once a
// column was clicked, with nothing changed since the last showing, with one
// vehicle changed, and after another program saved the database with one
// vehicle renamed (the file read again, then the list); and a click on a
// column header. Prints the figures
// against their limits at the end. Runs offscreen unless QT_QPA_PLATFORM
// says otherwise.
#include "database/ui/databasecommands.h"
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
    QString path;
    QByteArray file;      // the database as written
    qsizetype renamed = -1; // where the name of the vehicle another program renames starts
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
        path = dir.filePath(QStringLiteral("list.krd"));
        file = bench::databaseBytes(shape);
        bench::writeBenchFile(path, file);
        zOpenDatabase(path);
        renamed = file.indexOf(QStringLiteral("Vehicle %1 200 ").arg(QChar(u'A' + 200 % 26)).toLatin1());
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

// Another program renames vehicle 200 and saves the database.
void otherProgramRenames(Fixture& fx)
{
    const QByteArray name = QStringLiteral("Other %1").arg(++fx.changes).toLatin1().leftJustified(50, ' ');
    fx.file.replace(fx.renamed, name.size(), name);
    bench::writeBenchFile(fx.path, fx.file);
}

// Another program adds a vehicle at the end of the list, or deletes the one
// it added last time, and saves the database.
void otherProgramAddsOrDeletes(Fixture& fx)
{
    QByteArray file = fx.file;
    if (++fx.changes % 2 == 1) {
        QByteArray record = gVehicles.storedRecord(0);
        record.detach();
        const QByteArray name = QStringLiteral("Added %1").arg(fx.changes).toLatin1().leftJustified(50, ' ');
        record.replace(0, name.size(), name);
        file.insert(file.size() - 2, record); // before the fighters' count, the file's last field
        const int16_t bound = kVehicles;
        file.replace(kDatabaseHeaderBytes + 2, 2, reinterpret_cast<const char*>(&bound), 2);
    }
    bench::writeBenchFile(fx.path, file);
}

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

// Another program saved the database: the list, sorted by name, is shown
// after the file was read again (under the busy pointer, before the list
// shows), as Vehicle -> Open, Delete and Multi-Print show it.
void showAfterOtherProgramsSave(benchmark::State& state, void (*save)(Fixture&))
{
    Fixture& fx = fixture();
    if (fx.renamed < 0) {
        state.SkipWithError("vehicle 200 not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        save(fx);
        state.ResumeTiming();
        DatabaseCommands::followDatabase(fx.dialog);
        fx.showing();
    }
    // The database as it was, for the benchmarks that follow.
    bench::writeBenchFile(fx.path, fx.file);
    DatabaseCommands::followDatabase(fx.dialog);
}

void BM_ShowAfterOtherProgramRenamed(benchmark::State& state)
{
    showAfterOtherProgramsSave(state, otherProgramRenames);
}
BENCHMARK(BM_ShowAfterOtherProgramRenamed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowAfterOtherProgramAddedOrDeleted(benchmark::State& state)
{
    showAfterOtherProgramsSave(state, otherProgramAddsOrDeletes);
}
BENCHMARK(BM_ShowAfterOtherProgramAddedOrDeleted)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    if (t.count("BM_ShowAfterOtherProgramRenamed"))
        std::printf("Open Vehicle, sorted, after another program renamed a vehicle: %.0f ms (limit 300)\n",
                    t["BM_ShowAfterOtherProgramRenamed"]);
    if (t.count("BM_ShowAfterOtherProgramAddedOrDeleted"))
        std::printf("Open Vehicle, sorted, after another program added or deleted one: %.0f ms (limit 300)\n",
                    t["BM_ShowAfterOtherProgramAddedOrDeleted"]);
    if (t.count("BM_ClickColumn"))
        std::printf("a click on a column header: %.0f ms\n", t["BM_ClickColumn"]);
    std::printf("%d vehicles of %d items\n", korvath::kVehicles, korvath::kItems);
    korvath::bench::heldFixture<korvath::Fixture>().reset();
    korvath::gVehicles.clear();
    korvath::gFighters.clear();
    benchmark::Shutdown();
    return 0;
}
