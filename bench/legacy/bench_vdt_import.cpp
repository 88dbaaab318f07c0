// The import of an older text database of 4,000 lines of 65,000 bytes each
// (a file of 260 MB), and the memory it takes at its peak: the process's
// peak resident size (getrusage ru_maxrss) before and after the import,
// reported as the counters peak_MB and growth_MB. The peak must stay under
// 150 MB. The counters messages (every message box, "Please select ..."
// included) and log_kB (what the import added to the log) show that the
// import tells the user a handful of things whatever the file holds.
//
// The files: every line overfull (items beyond what the vehicle can hold:
// the first one ends the conversion); every line converting (a name of
// 64,900 characters and a few items); every line a 300-ton vehicle of 65
// item names the conversion table lacks, each of about 1,000 characters
// (260,000 names); every line a fighter of a name of some 64,800
// characters with six items at a location it lacks and six new names the
// table lacks (each item a log line); and every dimension at once, lines of
// 300-ton ships and 100-ton fighters in turn, each with a name of 20,000
// characters, as many items at a location it lacks as it may carry (each a
// log line), its fill of ammunition and names the table lacks of 200
// characters up to the line's end. The source is written a line at a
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

enum class Source { Overfull, LongNames, NewNames, LoggedItems, Everything };

// One line of the source of kind k, line i.
QByteArray sourceLine(Source k, int i)
{
    QByteArray line;
    switch (k) {
    case Source::Overfull:
        line = "Vhl,0,0,0,Crowded " + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,";
        while (line.size() + 14 <= kLineBytes)
            line += "Small Laser;0;";
        break;
    case Source::LongNames: {
        const QByteArray tail = ",20,4,1,1,4,4,4,4,0,0,Small Laser;0;Small Laser;2;Small Laser;4;";
        line = "Vhl,0,0,0,Long " + QByteArray::number(i) + ' ';
        line += QByteArray(kLineBytes - line.size() - tail.size(), 'N');
        line += tail;
        break;
    }
    case Source::NewNames: {
        constexpr int kNames = 65; // the item slots of a 300-ton vehicle
        line = "Vhl,0,0,5,Ship " + QByteArray::number(i) + ",300,1,1,1,4,4,4,0,0,0,";
        const qsizetype each = (kLineBytes - line.size()) / kNames;
        for (int k = 0; k < kNames; ++k) {
            QByteArray name = "Unheard-of weapon " + QByteArray::number(i) + '-' + QByteArray::number(k) + ' ';
            line += name + QByteArray(each - name.size() - 3, 'W') + ";0;";
        }
        break;
    }
    case Source::LoggedItems: {
        QByteArray tail = ",30,6,1,5,20,15,25,10,5,0,5,10,0,0,";
        for (int k = 0; k < 6; ++k)
            tail += "Medium Laser;9-0;Ray Gun " + QByteArray::number(i) + '-' + QByteArray::number(k) + ";1-0;";
        line = "Fighter,0,0,0,Long " + QByteArray::number(i) + ' ';
        line += QByteArray(kLineBytes - line.size() - tail.size(), 'N');
        line += tail;
        break;
    }
    case Source::Everything: {
        const QByteArray name = "All " + QByteArray::number(i) + ' ' + QByteArray(20000, 'A');
        if (i % 2 == 0) {
            line = "Fighter,0,0,0," + name + ",100,6,1,5,20,15,25,10,5,0,5,10,0,0,";
            line += QByteArray("Small Laser;9-0;").repeated(400) + "AC/20 ammo (500);1-1;";
        } else {
            line = "Vhl,0,0,5," + name + ",300,1,1,1,4,4,4,0,0,0,";
            line += "AC/2;7;" + QByteArray("AC/2 ammo (45);99;").repeated(60);
        }
        for (int k = 0; line.size() + 205 <= kLineBytes; ++k) {
            const QByteArray unknown = "Unheard-of " + QByteArray::number(i) + '-' + QByteArray::number(k) + ' ';
            line += unknown + QByteArray(200 - unknown.size(), 'W') + (i % 2 == 0 ? ";1-0;" : ";0;");
        }
        break;
    }
    }
    return line;
}

// Writes the source, one line at a time.
void writeSource(const QString& path, Source kind)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write("Korvath Database, Certified\r\n");
    for (int i = 0; i < kLines; ++i)
        f.write(sourceLine(kind, i) + "\r\n");
}

void runImport(benchmark::State& state, Source kind)
{
    QTemporaryDir dir(bench::scratchTemplate("bench_vdt_import"));
    const QString source = dir.filePath(QStringLiteral("old.vdt"));
    const QString target = dir.filePath(QStringLiteral("new.krd"));
    writeSource(source, kind);
    bench::timeImport(state, source, target);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFileInfo(source).size());
}

void BM_ImportOverfullLines(benchmark::State& state) { runImport(state, Source::Overfull); }
BENCHMARK(BM_ImportOverfullLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportLongNames(benchmark::State& state) { runImport(state, Source::LongNames); }
BENCHMARK(BM_ImportLongNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 260,000 item names the conversion table lacks: ten boxes, one message
// that counts the rest.
void BM_ImportNewItemNames(benchmark::State& state) { runImport(state, Source::NewNames); }
BENCHMARK(BM_ImportNewItemNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 48,000 items that each ask for a log line naming a unit of some 64,800
// characters: the log grows by no more than a few hundred kB.
void BM_ImportLoggedItems(benchmark::State& state) { runImport(state, Source::LoggedItems); }
BENCHMARK(BM_ImportLoggedItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Every dimension at once: long names, log lines, ammunition and names the
// table lacks in every line; the file converts and is written.
void BM_ImportEverythingAtOnce(benchmark::State& state) { runImport(state, Source::Everything); }
BENCHMARK(BM_ImportEverythingAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace korvath

int main(int argc, char** argv) { return korvath::bench::runVdtBenchmarks(argc, argv, "bench_vdt_import"); }
