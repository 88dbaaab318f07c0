// Upgrading a version-1 database of 10,000 vehicles (10 items each) against
// opening the same vehicles as a current database, reading every record into
// its vehicle (opening alone keeps the records as bytes) and saving them
// through the checked writer. Both write and sync the file, so the ratio
// compares the work of the upgrade itself; it should stay within 2.
#include "legacy/upgradev1.h"

#include "database/database.h"

#include "core/prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

#include <malloc.h>

#include <unistd.h>

namespace korvath {
namespace {

constexpr int kVehicles = 10000;
constexpr int kItems = 10;

// The files lie in a scratch directory under KORVATH_BENCH_DIR when it is
// set (a memory file system there takes the disk's flush out of the
// comparison), else under the system's temporary directory.
QString scratchTemplate()
{
    const QString base = qEnvironmentVariable("KORVATH_BENCH_DIR");
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("bench_legacy-XXXXXX"));
}

struct Fixture {
    QTemporaryDir dir{scratchTemplate().isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_legacy-XXXXXX")
                                                  : scratchTemplate()};
    QString currentPath, v1Path;
    QByteArray current, v1;
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString openPath;
    KorvathDatabase db{vehicles, fighters, openPath};

    Fixture()
    {
        BinWriter cur, old;
        for (BinWriter* w : {&cur, &old}) {
            w->fixedText(QLatin1String(kDatabaseHeader), kDatabaseHeaderBytes);
            w->i16(w == &cur ? kDatabaseVersion : 1);
            w->i16(kVehicles - 1);
        }
        for (int i = 0; i < kVehicles; ++i) {
            // Inner Sphere only: a version-1 record keeps the engine code as
            // the current one does.
            auto v = zCreateVehicle(0, 3, int16_t(i % 7));
            v->OverrideInteractiveMode();
            v->Name = QStringLiteral("Vehicle %1").arg(i);
            v->SetWeaponsArraySize(kItems - 1);
            for (int k = 0; k < kItems; ++k)
                v->UpdateWeapon(int16_t(k), VhlWeaponEntry{int16_t(k + i % 50), 1, int16_t(k % 4), -1});
            BinWriter one;
            v->SaveData(one);
            cur.bytes(one.data());
            QByteArray record = one.data();
            record.remove(132, 8); // the corner armor values
            old.bytes(record);
        }
        for (BinWriter* w : {&cur, &old})
            w->i16(-1);
        current = cur.data();
        v1 = old.data();
        currentPath = dir.filePath(QStringLiteral("current.krd"));
        v1Path = dir.filePath(QStringLiteral("old.krd"));
        writeFile(currentPath, current);
    }

    // Written and flushed to the disk, so that the upgrade's own flush does
    // not pay for this write as well.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.flush();
        ::fsync(f.handle());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_UpgradeVersion1(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& name : QDir(fx.dir.path()).entryList({QStringLiteral("*.bak")}, QDir::Files))
            QFile::remove(fx.dir.filePath(name));
        Fixture::writeFile(fx.v1Path, fx.v1);
        state.ResumeTiming();
        if (!legacy::zUpgradeV1DB(fx.v1Path))
            state.SkipWithError("upgrade failed");
    }
}
// The disk is shared and its flushes vary from one run to the next: the
// medians of many runs are compared.
BENCHMARK(BM_UpgradeVersion1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(25)->ReportAggregatesOnly(true);

void BM_OpenAndSave(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        if (!fx.db.open(fx.currentPath))
            state.SkipWithError("open failed");
        qsizetype n = 0;
        for (int i = 0; i < fx.vehicles.count(); ++i)
            n += fx.vehicles[i].Name.size();
        benchmark::DoNotOptimize(n);
        if (!fx.db.save())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_OpenAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(25)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
                cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
            }
    }
    std::map<std::string, double> times, cpu;
};

// Messages would go to standard error; the benchmark expects none.
class SilentPrompt : public UserPrompt {
public:
    Answer message(Icon, const QString& title, const QString&, Buttons) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(title));
        return Answer::Ok;
    }
};

} // namespace
} // namespace korvath

int main(int argc, char** argv)
{
    // Both sides allocate buffers of several megabytes per run. By default
    // each such buffer is fresh memory mapped for it, and on a virtual
    // machine the first touch of every page of it can cost more than the
    // work measured; with KORVATH_BENCH_HEAP_BUFFERS=1 they come from the
    // heap, so that the comparison measures the code.
    if (qEnvironmentVariableIntValue("KORVATH_BENCH_HEAP_BUFFERS") == 1) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    QCoreApplication app(argc, argv);
    korvath::SilentPrompt silent;
    korvath::ScopedPrompt scope(&silent);
    benchmark::Initialize(&argc, argv);
    korvath::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("BM_UpgradeVersion1") && t.count("BM_OpenAndSave"))
        std::printf("upgrade / open and save: %.2f (limit 2); processor time alone: %.2f\n",
                    t["BM_UpgradeVersion1"] / t["BM_OpenAndSave"],
                    reporter.cpu["BM_UpgradeVersion1"] / reporter.cpu["BM_OpenAndSave"]);
    std::printf("file: %d vehicles of %d items, %lld bytes as version 1\n", korvath::kVehicles, korvath::kItems,
                static_cast<long long>(korvath::fixture().v1.size()));
    benchmark::Shutdown();
    return 0;
}
