// What one line of an older text database can expand to, and what adding
// items to a long item list costs.
//
// Imports, timed, with the process's peak resident size (getrusage
// ru_maxrss) after the import as peak_MB and its rise during the import as
// growth_MB; run each case alone (--benchmark_filter) to read its own peak.
// The peak must stay under 150 MB and each import under 2 s.
//   BM_ImportAmmunitionFighterLine: one fighter line of 132 bytes, two items
//     of 32,000 shots of AC/20 ammunition, which would be 12,800 entries.
//   BM_ImportCarriedAmmunitionVehicles: 4,000 vehicle lines of about 65,000
//     bytes, each an AC/2 and 3,820 tons of its ammunition (3,821 entries).
//   BM_ImportVehiclesAtTheirLimit, BM_ImportFightersAtTheirLimit: 4,000
//     lines carrying as much ammunition as a line may (300-ton vehicles with
//     300 tons, 100-ton fighters with 100 tons); these convert and are written.
//   BM_ImportFightersOfManyWeapons: 4,000 lines of 100-ton fighters with the
//     most items besides ammunition a line may give (400) and 100 tons of
//     ammunition; these convert and are written.
//   BM_ImportOutOfRangeTonnage: 4,000 vehicle lines of about 41,000 bytes
//     giving a tracked vehicle of 32,767 tons 6,540 TAGs and 100 tons of
//     ammunition (6,641 entries if it were converted).
//   BM_ImportShortUnknownNames: 4,000 lines of 65,000 bytes of one-letter
//     names the conversion table lacks, of each kind: vehicle items
//     ("X;0;", argument 0), fighter items ("X;1-0;", 1) and fighter items
//     that read as ammunition ("X(ammo;1-0;", 2). Each should take no more
//     than a few seconds.
//   BM_ImportEmptyLines, BM_ImportIgnoredLines: files of 262 MB of lines
//     that hold no unit: empty lines ended by CR LF (argument 0) or by a
//     lone CR (1); lines of one-letter fields ("F,F,...") of 65,000 bytes
//     (0) or of 9 bytes (1). A line costs what its bytes cost: each file
//     within 5 s of processor time (the counter processor_s).
// Item lists, timed: BM_AddToFighter and BM_AddToVehicle add n copies of
// one ammunition to one unit, each placed right after it is added as the
// import places it; the second argument 1 goes through the list as before
// (no index beside it), for comparison.
#include "vdtbench.h"

#include "core/itemindex.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <limits>

namespace korvath {
namespace {

constexpr int kLines = 4000;

QByteArray times(const QByteArray& item, int n)
{
    QByteArray out;
    out.reserve(item.size() * n);
    for (int i = 0; i < n; ++i)
        out += item;
    return out;
}

// The 132-byte fighter line: the name fills it up to its length.
QByteArray ammunitionFighterLine()
{
    const QByteArray head = "Fighter,0,0,0,", rest = ",50,6,1,5,20,15,25,10,5,0,5,10,0,0,",
                     items = "AC/20 ammo (32000);1-0;AC/20 ammo (32000);1-0;";
    return head + QByteArray(132 - head.size() - rest.size() - items.size(), 'H') + rest + items;
}

// Imports a source of the certification line and lines(i) for i from 0 to
// count - 1 (bench::writeVdtSource).
void runImport(benchmark::State& state, int count, const std::function<QByteArray(int)>& lines)
{
    QTemporaryDir dir(bench::scratchTemplate("bench_vdt_expansion"));
    const QString source = dir.filePath(QStringLiteral("old.vdt"));
    const QString target = dir.filePath(QStringLiteral("new.krd"));
    if (!bench::writeVdtSource(source, count, lines)) {
        state.SkipWithError("cannot write the source");
        return;
    }
    bench::timeImport(state, source, target);
    state.counters["source_MB"] = static_cast<double>(QFileInfo(source).size()) / (1024.0 * 1024.0);
}

void BM_ImportAmmunitionFighterLine(benchmark::State& state)
{
    runImport(state, 1, [](int) { return ammunitionFighterLine(); });
}
BENCHMARK(BM_ImportAmmunitionFighterLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportCarriedAmmunitionVehicles(benchmark::State& state)
{
    const QByteArray items = "AC/2;0;" + times("AC/2 ammo (45);5;", 3820);
    runImport(state, kLines, [&](int i) {
        return "Vhl,0,0,0,Carrier " + QByteArray::number(i) + ",50,4,1,1,4,4,4,4,0,0," + items;
    });
}
BENCHMARK(BM_ImportCarriedAmmunitionVehicles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportVehiclesAtTheirLimit(benchmark::State& state)
{
    const QByteArray items = "AC/2;0;" + times("AC/2 ammo (45);5;", 300);
    runImport(state, kLines, [&](int i) {
        return "Vhl,0,0,5,Barge " + QByteArray::number(i) + ",300,2,1,10,40,40,40,40,0,0," + items;
    });
}
BENCHMARK(BM_ImportVehiclesAtTheirLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportFightersAtTheirLimit(benchmark::State& state)
{
    runImport(state, kLines, [](int i) {
        return "Fighter,0,0,0,Lancer " + QByteArray::number(i)
            + ",100,6,1,5,20,15,25,10,5,0,5,10,0,0,AC/20;1-0;AC/20 ammo (500);1-1;";
    });
}
BENCHMARK(BM_ImportFightersAtTheirLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 4,000 lines of 100-ton fighters with as many items besides ammunition as
// a line may give (400, four a ton), and 100 tons of ammunition: 2 million
// entries, converted and written.
void BM_ImportFightersOfManyWeapons(benchmark::State& state)
{
    const QByteArray items = times("Small Laser;1-0;", 400) + "AC/20 ammo (500);1-1;";
    runImport(state, kLines, [&](int i) {
        return "Fighter,0,0,0,Swarm " + QByteArray::number(i) + ",100,6,1,5,20,15,25,10,5,0,5,10,0,0," + items;
    });
}
BENCHMARK(BM_ImportFightersOfManyWeapons)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportOutOfRangeTonnage(benchmark::State& state)
{
    const QByteArray items = times("TAG;0;", 6540) + times("AC/2 ammo (45);5;", 100);
    runImport(state, kLines, [&](int i) {
        return "Vhl,0,0,0,Big " + QByteArray::number(i) + ",32767,0,1,1,4,4,4,4,0,0," + items;
    });
}
BENCHMARK(BM_ImportOutOfRangeTonnage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportShortUnknownNames(benchmark::State& state)
{
    static const char* const heads[] = {"Vhl,0,0,0,Unknown %1,50,4,1,1,4,4,4,4,0,0,",
                                        "Fighter,0,0,0,Unknown %1,50,6,1,5,20,15,25,10,5,0,5,10,0,0,",
                                        "Fighter,0,0,0,Unknown %1,50,6,1,5,20,15,25,10,5,0,5,10,0,0,"};
    static const char* const names[] = {"X;0;", "X;1-0;", "X(ammo;1-0;"};
    const auto kind = static_cast<size_t>(state.range(0));
    const QByteArray name = names[kind];
    runImport(state, kLines, [&](int i) {
        QByteArray line = QString::fromLatin1(heads[kind]).arg(i).toLatin1();
        return line + times(name, static_cast<int>((65000 - line.size()) / name.size()));
    });
}
BENCHMARK(BM_ImportShortUnknownNames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The sources of 262 MB whose lines hold no unit, written a block of lines
// at a time (each block ends in the line end writeVdtSource adds).
void BM_ImportEmptyLines(benchmark::State& state)
{
    const QByteArray block = state.range(0) ? QByteArray(1999998, '\r') : QByteArray("\r\n").repeated(999999);
    runImport(state, 131, [&](int) { return block; });
}
BENCHMARK(BM_ImportEmptyLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportIgnoredLines(benchmark::State& state)
{
    const bool shortLines = state.range(0) != 0;
    const QByteArray block = shortLines ? QByteArray("F,F,F,F\r\n").repeated(99999) + "F,F,F,F"
                                        : QByteArray("F,").repeated(32499) + "F";
    runImport(state, shortLines ? 291 : 4031, [&](int) { return block; });
}
BENCHMARK(BM_ImportIgnoredLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int16_t weaponNamed(const char* name)
{
    for (size_t i = 0; i < gWeapons.size(); ++i)
        if (gWeapons[i].Name == QLatin1String(name))
            return static_cast<int16_t>(i);
    return -1;
}

// The index kept from the usual length on, or never (argument 1).
size_t indexFrom(const benchmark::State& state)
{
    return state.range(1) ? std::numeric_limits<size_t>::max() : gItemIndexFromLength;
}

void BM_AddToFighter(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int16_t ammo = weaponNamed("AC/20 Ammo");
    const size_t saved = gItemIndexFromLength;
    gItemIndexFromLength = indexFrom(state);
    for (auto _ : state) {
        Fighter f;
        f.SetType(ftrtype::Aerospace);
        f.SetTonnage(50);
        for (int i = 0; i < n; ++i) {
            f.AddWeapon(ammo);
            f.UpdateWeaponLocation(static_cast<int16_t>(i), ftrloc::Nose, 0);
        }
        benchmark::DoNotOptimize(f.WeaponTonnage);
    }
    gItemIndexFromLength = saved;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddToFighter)->Args({12800, 0})->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

void BM_AddToVehicle(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int16_t gun = weaponNamed("AC/2"), ammo = weaponNamed("AC/2 Ammo");
    const size_t saved = gItemIndexFromLength;
    gItemIndexFromLength = indexFrom(state);
    for (auto _ : state) {
        Vehicle v;
        v.OverrideInteractiveMode();
        v.SetType(0);
        v.SetTonnage(50);
        v.AddWeapon(gun);
        for (int i = 1; i < n; ++i) {
            v.AddWeapon(ammo);
            v.UpdateWeaponLocation(static_cast<int16_t>(i), vloc::Body);
        }
        benchmark::DoNotOptimize(v.WeaponTonnage);
    }
    gItemIndexFromLength = saved;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddToVehicle)->Args({3821, 0})->Args({3821, 1})->Args({32000, 0})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvath

int main(int argc, char** argv) { return korvath::bench::runVdtBenchmarks(argc, argv, "bench_vdt_expansion"); }
