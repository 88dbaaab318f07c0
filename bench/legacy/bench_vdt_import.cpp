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
#include "vdtbench.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace korvath {
namespace {

constexpr int kLines = 4000;
constexpr int kLineBytes = 65000;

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
    QTemporaryDir dir(bench::scratchTemplate("bench_vdt_import"));
    const QString source = dir.filePath(QStringLiteral("old.vdt"));
    const QString target = dir.filePath(QStringLiteral("new.krd"));
    writeSource(source, overfull);
    bench::timeImport(state, source, target);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFileInfo(source).size());
}

void BM_ImportOverfullLines(benchmark::State& state) { runImport(state, true); }
BENCHMARK(BM_ImportOverfullLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportLongNames(benchmark::State& state) { runImport(state, false); }
BENCHMARK(BM_ImportLongNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace korvath

int main(int argc, char** argv) { return korvath::bench::runVdtBenchmarks(argc, argv, "bench_vdt_import"); }
