// A search with 5 criteria over 100 database files of 1,000 vehicles (10
// items each) and 100 fighters each, against reading the same files into
// memory. Prints the ratio and the units searched per second at the end.
#include "search/searchdb.h"

#include "benchdatabase.h"
#include "benchrun.h"

#include "fighter/ftrweaponentry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

namespace korvath::search {
namespace {

// Each search covers 100 × (1,000 + 100) = 110,000 units, the figure behind the units/s counter
// and main's rate.
constexpr int kFiles = 100;
constexpr int kVehicles = 1000;
constexpr int kItems = 10;
constexpr int kFighters = 100;

// Messages of the search (there should be none) go nowhere.
class QuietPrompt final : public UserPrompt {
public:
    Answer message(Icon, const QString&, const QString&, Buttons) override { return Answer::Ok; }
};

// Files and criteria are made once; bytes totals the file sizes for the read benchmark's
// throughput and the summary line.
struct Fixture {
    QTemporaryDir dir;
    QStringList paths;
    CriteriaList criteria;
    qsizetype bytes = 0;

    Fixture()
    {
        for (int file = 0; file < kFiles; ++file) {
            bench::DatabaseShape shape;
            shape.vehicles = kVehicles;
            shape.itemsPerVehicle = kItems;
            shape.fighters = kFighters;
            // Type (i + file) % 7 shifts per file, so files differ: file 3, vehicle 4 gets type 0.
            // Tonnage 5 + (i * 5) % 50 runs 5 to 50, and HasJumpJet is -1 on every fourth vehicle
            // (i = 0, 4, 8 ...).
            shape.vehicle = [file](int i) {
                const int16_t type = int16_t((i + file) % 7);
                auto v = zCreateVehicle(int16_t(i % 2), int16_t(2 + i % 2), type);
                v->OverrideInteractiveMode();
                v->Name = QStringLiteral("Vehicle %1-%2").arg(file).arg(i);
                v->SetTonnage(int16_t(5 + (i * 5) % 50));
                v->SetCruiseSpeed(int16_t(1 + i % 9));
                v->SetEngineType(int16_t(i % 3));
                if (i % 4 == 0)
                    v->HasJumpJet = -1;
                return v;
            };
            shape.fighter = [file](int i) {
                const int16_t type = int16_t(i % 3);
                // The second argument is 1 only for type 2; tonnage 20 + (i * 5) % 80 runs 20 to
                // 95.
                auto f = zCreateFighter(type, type == 2 ? 1 : 0, 3);
                f->Name = QStringLiteral("Fighter %1-%2").arg(file).arg(i);
                f->SetTonnage(int16_t(20 + (i * 5) % 80));
                return f;
            };
            const QByteArray data = bench::databaseBytes(shape);
            const QString path = dir.filePath(QStringLiteral("db%1.krd").arg(file));
            bench::writeBenchFile(path, data);
            bytes += data.size();
            paths << path;
        }
        // TechBase gets -1 for each base asked for and 0 otherwise, TechLevel -1 for all three
        // levels; an empty item list becomes one empty string, so ExtraItems always has an
        // element.
        const auto crit = [](int16_t kind, int16_t type, bool is, bool clan, int16_t tons, int16_t tonsCmp,
                             int16_t speed, int16_t speedCmp, QStringList items) {
            SearchCritRec c;
            c.Kind = kind;
            c.UnitType = type;
            c.TechBase = {int16_t(is ? -1 : 0), int16_t(clan ? -1 : 0)};
            c.TechLevel = {-1, -1, -1};
            c.Tonnage = tons;
            c.TonnageCmp = tonsCmp;
            c.Speed = speed;
            c.SpeedCmp = speedCmp;
            c.ExtraItems = items.isEmpty() ? QStringList{QString()} : items;
            return c;
        };
        // Clan hover tanks over 40 tons with jump jets; tracked vehicles of
        // speed 4; anything over 45 tons with reactive armor or an XL engine; aerospace
        // fighters over 50 tons; 30-ton V.T.O.L.s with a standard rotor.
        criteria.add(crit(kKindVehicle, 2, false, true, 40, kGreaterThan, 0, kEqualTo, {QStringLiteral("Jump Jets")}));
        criteria.add(crit(kKindVehicle, 0, true, true, 0, kEqualTo, 4, kEqualTo, {}));
        criteria.add(crit(kKindVehicle, -1, true, true, 45, kGreaterThan, 0, kEqualTo,
                          {QStringLiteral("Reactive Armor"), QStringLiteral("Engine - Fusion XL")}));
        criteria.add(crit(kKindFighter, 1, true, true, 50, kGreaterThan, 0, kEqualTo, {}));
        criteria.add(crit(kKindVehicle, 3, true, true, 30, kEqualTo, 0, kEqualTo, {QStringLiteral("Standard Rotor Config")}));
    }
};

// A function-local static: made on the first call and destroyed after main returns, which is when
// the QTemporaryDir removes its files.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The baseline: each file read whole into memory with no parsing; bytes processed is iterations
// times the total file size, giving a bytes-per-second figure.
void BM_ReadFilesIntoMemory(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        for (const QString& path : fx.paths) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QByteArray data = f.readAll();
            benchmark::DoNotOptimize(data.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * fx.bytes);
}
BENCHMARK(BM_ReadFilesIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Search(benchmark::State& state)
{
    Fixture& fx = fixture();
    // The prompt is installed once, outside the timed loop, for the whole benchmark.
    QuietPrompt quiet;
    ScopedPrompt scope(&quiet);
    // One SearchDatabases is reused by every iteration.
    SearchDatabases search;
    size_t found = 0;
    for (auto _ : state) {
        const ResultList rows = search.search(fx.paths, fx.criteria);
        found = static_cast<size_t>(rows.size());
        // Keeps the result list from being treated as unused and optimised away.
        benchmark::DoNotOptimize(&rows);
    }
    state.counters["found"] = double(found);
    // kIsRate divides by elapsed time, so this reports iterations × 110,000 units per second.
    state.counters["units/s"] = benchmark::Counter(double(state.iterations()) * kFiles * (kVehicles + kFighters),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->UseRealTime();


} // namespace
} // namespace korvath::search

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    korvath::bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    using namespace korvath::search;
    // Both runs are needed for the ratio, and both report in milliseconds, so the units cancel; a
    // 220 ms search gives 110,000 / 0.22 = 500,000 units per second.
    if (t.count("BM_Search") && t.count("BM_ReadFilesIntoMemory")) {
        const double ms = t["BM_Search"];
        std::printf("search / read into memory: %.2f (limit 3)\n", ms / t["BM_ReadFilesIntoMemory"]);
        std::printf("units searched per second: %.0f\n", kFiles * (kVehicles + kFighters) / (ms / 1000.0));
    }
    // fixture() builds the files here if no benchmark ran.
    std::printf("%d files of %d vehicles (%d items each) and %d fighters, %lld bytes, 5 criteria\n", kFiles, kVehicles,
                kItems, kFighters, static_cast<long long>(fixture().bytes));
    benchmark::Shutdown();
    return 0;
}
