// The import of an older text database of 4,000 vehicle lines of 65,000
// bytes each (a file of 260 MB), and the memory it takes at its peak: the
// process's peak resident size (getrusage ru_maxrss) before and after the
// import, reported as the counters peak_MB and growth_MB. The peak must stay
// under 150 MB.
//
// Two files: every line overfull (items beyond what the vehicle can hold:
// the first one ends the conversion), and every line converting (a name of
// 64,900 characters and a few items). The source is written a line at a
// time, so that making it raises no peak of its own; run each case alone
// (--benchmark_filter) to read its own peak.
#include "legacy/importv2.h"

#include "core/convdata.h"
#include "core/globals.h"
#include "core/loaders.h"
#include "core/prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

#include <sys/resource.h>

namespace korvath {
namespace {

constexpr int kLines = 4000;
constexpr int kLineBytes = 65000;

double peakMb()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Counts the messages and answers each with its first button.
class CountingPrompt : public UserPrompt {
public:
    int shown = 0;
    Answer message(Icon, const QString&, const QString&, Buttons buttons) override
    {
        ++shown;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};

QString scratchTemplate()
{
    const QString base = qEnvironmentVariable("KORVATH_BENCH_DIR");
    return QDir(base.isEmpty() ? QDir::tempPath() : base).filePath(QStringLiteral("bench_vdt_import-XXXXXX"));
}

// Writes the source, one line at a time. overfull: small lasers to the end
// of the line; else a long name and three items.
void writeSource(const QString& path, bool overfull)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write("Korvath Database, Certified\r\n");
    for (int i = 0; i < kLines; ++i) {
        QByteArray line = "Vhl,0,0,0,";
        if (overfull) {
            line += "Crowded " + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,";
            while (line.size() + 14 <= kLineBytes)
                line += "Small Laser;0;";
        } else {
            const QByteArray tail = ",20,4,1,1,4,4,4,4,0,0,Small Laser;0;Small Laser;2;Small Laser;4;";
            line += "Long " + QByteArray::number(i) + ' ';
            line += QByteArray(kLineBytes - line.size() - tail.size(), 'N');
            line += tail;
        }
        f.write(line + "\r\n");
    }
}

void runImport(benchmark::State& state, bool overfull)
{
    QTemporaryDir dir(scratchTemplate());
    const QString source = dir.filePath(QStringLiteral("old.vdt"));
    const QString target = dir.filePath(QStringLiteral("new.krd"));
    writeSource(source, overfull);
    CountingPrompt prompt;
    ScopedPrompt scope(&prompt);
    const double before = peakMb();
    bool written = false;
    for (auto _ : state) {
        written = legacy::writeImportedDatabase(source, target);
        benchmark::DoNotOptimize(written);
    }
    const double after = peakMb();
    state.counters["peak_MB"] = after;
    state.counters["growth_MB"] = after - before;
    state.counters["messages"] = prompt.shown;
    state.counters["written"] = written ? 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFileInfo(source).size());
}

void BM_ImportOverfullLines(benchmark::State& state) { runImport(state, true); }
BENCHMARK(BM_ImportOverfullLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportLongNames(benchmark::State& state) { runImport(state, false); }
BENCHMARK(BM_ImportLongNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace korvath

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    korvath::setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
    if (korvath::zLoadWeapons() != korvath::kTrue || !korvath::TLoadConversionData()) {
        std::fprintf(stderr, "bench_vdt_import: build the program directory first (target korvath_data)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
