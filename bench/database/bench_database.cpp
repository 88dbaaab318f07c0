// Opening and saving a database of 10,000 vehicles (10 items each) and 2,000
// fighters, against reading the same file into memory and writing the same
// bytes through QSaveFile, and saving a small one of 1,000 vehicles (under
// 1 MiB), whose cost is mostly the writer's own. Prints the ratios at the
// end.
#include "database/database.h"

#include "benchdatabase.h"
#include "benchrun.h"

#include "fighter/ftrweaponentry.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

namespace korvath {
namespace {

constexpr int kVehicles = 10000;
constexpr int kItems = 10;
constexpr int kFighters = 2000;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString openPath;
    KorvathDatabase db{vehicles, fighters, openPath};

    // The file is built record by record and then opened, as a user's
    // database that grew over the years would be.
    Fixture(int vehicleCount, int fighterCount)
    {
        path = dir.filePath(QStringLiteral("bench.krd"));
        bench::DatabaseShape shape;
        shape.vehicles = vehicleCount;
        shape.itemsPerVehicle = kItems;
        shape.fighters = fighterCount;
        shape.vehicle = [](int i) {
            auto v = zCreateVehicle(int16_t(i % 2), 3, int16_t(i % 7));
            v->OverrideInteractiveMode();
            v->Name = QStringLiteral("Vehicle %1").arg(i);
            return v;
        };
        shape.fighter = [](int i) {
            const int16_t type = int16_t(i % 3);
            auto f = zCreateFighter(type, type == 2 ? 1 : 0, 3);
            f->Name = QStringLiteral("Fighter %1").arg(i);
            const int lists = type == 2 ? kOmniConfigs : 1;
            for (int c = 0; c < lists; ++c) {
                const OmniConfig config = type == 2 ? OmniConfig(int16_t(c)) : std::nullopt;
                f->SetWeaponsArraySize(5, config);
                for (int k = 0; k < 6; ++k) {
                    gCurFtrWeapon = FtrWeaponEntry{int16_t(k), 1, 0, -1, int16_t(k), int16_t(k % 3)};
                    f->UpdateWeapon(int16_t(k), config);
                }
            }
            return f;
        };
        bytes = bench::databaseBytes(shape);
        bench::writeBenchFile(path, bytes);
        db.open(path);
    }
};

Fixture& fixture()
{
    static Fixture f(kVehicles, kFighters);
    return f;
}

constexpr int kSmallVehicles = 1000;

Fixture& smallFixture()
{
    static Fixture f(kSmallVehicles, 0);
    return f;
}

void BM_ReadFileIntoMemory(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        QFile f(fx.path);
        f.open(QIODevice::ReadOnly);
        QByteArray data = f.readAll();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDatabase(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        if (!fx.db.open(fx.path))
            state.SkipWithError("open failed");
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening, then reading every unit into its object, as the first showing of
// both unit lists does.
void BM_OpenAndReadEveryUnit(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        fx.db.open(fx.path);
        qsizetype n = 0;
        for (int i = 0; i < fx.vehicles.count(); ++i)
            n += fx.vehicles[i].Name.size();
        for (int i = 0; i < fx.fighters.count(); ++i)
            n += fx.fighters[i].Name.size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_OpenAndReadEveryUnit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteBytesThroughQSaveFile(benchmark::State& state)
{
    Fixture& fx = fixture();
    const QString target = fx.dir.filePath(QStringLiteral("plain.krd"));
    for (auto _ : state) {
        QSaveFile f(target);
        f.open(QIODevice::WriteOnly);
        f.write(fx.bytes);
        if (!f.commit())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}
BENCHMARK(BM_WriteBytesThroughQSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saves the fixture's database as often as the benchmark asks.
void saveEachTime(benchmark::State& state, Fixture& fx)
{
    for (auto _ : state) {
        if (!fx.db.save())
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

void BM_SaveDatabase(benchmark::State& state) { saveEachTime(state, fixture()); }
BENCHMARK(BM_SaveDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// A database under 1 MiB: the save is the lock, the bytes and the writer's
// own steps (its temporary file, the sync, the rename).
void BM_SaveSmallDatabase(benchmark::State& state) { saveEachTime(state, smallFixture()); }
BENCHMARK(BM_SaveSmallDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time per iteration so that the ratios can be printed.

} // namespace
} // namespace korvath

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    korvath::bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("BM_OpenDatabase") && t.count("BM_ReadFileIntoMemory"))
        std::printf("open / read into memory: %.2f (limit 3)\n", t["BM_OpenDatabase"] / t["BM_ReadFileIntoMemory"]);
    if (t.count("BM_SaveDatabase") && t.count("BM_WriteBytesThroughQSaveFile"))
        std::printf("save / write through QSaveFile: %.2f (limit 3)\n",
                    t["BM_SaveDatabase"] / t["BM_WriteBytesThroughQSaveFile"]);
    if (t.count("BM_OpenAndReadEveryUnit") && t.count("BM_ReadFileIntoMemory"))
        std::printf("open and read every unit / read into memory: %.2f\n",
                    t["BM_OpenAndReadEveryUnit"] / t["BM_ReadFileIntoMemory"]);
    if (t.count("BM_SaveSmallDatabase"))
        std::printf("small database: %d vehicles, %lld bytes, saved in %.3f ms\n", korvath::kSmallVehicles,
                    static_cast<long long>(korvath::smallFixture().bytes.size()), t["BM_SaveSmallDatabase"]);
    std::printf("file: %d vehicles of %d items, %d fighters, %lld bytes\n", korvath::kVehicles, korvath::kItems,
                korvath::kFighters, static_cast<long long>(korvath::fixture().bytes.size()));
    benchmark::Shutdown();
    return 0;
}
