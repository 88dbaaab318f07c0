// The import of whole older text databases at the limits: as many units of
// one kind as a database lists (32,767), each line as much as its unit may
// carry.
//   BM_ImportFightersAtTheLimits: 100-ton fighters, each with the most items
//     besides ammunition a line may give (400) and 100 tons of ammunition.
//   BM_ImportNavalVehiclesAtTheLimits: 300-ton naval vehicles, each an AC/2
//     and 300 tons of its ammunition.
//   BM_ImportDenseLines: files of about 262 MB of the densest legal lines
//     (denselines.h): fighters of 500 items and naval vehicles of 350, every
//     item at a location its unit lacks (arguments 0 and 1) or every item
//     placed (2 and 3). Each within 5 s of processor time.
// Each import runs in a child process of its own, so that its figures are
// its own: peak_MB is the child's peak resident size (getrusage ru_maxrss)
// at the end of the import, quiet_ms the longest time in which the import
// gave the window no chance to run its events (a progress update, or a
// question whether Cancel was pressed that let them run; the start and the
// end of the import count), processor_s the child's processor time,
// written 1 when the new database was written and opened, database_MB its
// size. The peak must stay under 150 MB. open_ms is the opening of the new
// database that follows the import in the program (the window answers
// nothing meanwhile), in the same process, right after it, and
// open_processor_ms its processor time; run with --benchmark_repetitions
// for their medians.
#include "denselines.h"
#include "vdtbench.h"

#include "core/indicators.h"
#include "database/database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace korvath {
namespace {

constexpr int kUnits = bench::kDenseUnits;

// Passes every call on to the window's indicators and counts the time
// between the moments at which they let the window's events run.
class QuietTimer final : public Indicators {
public:
    explicit QuietTimer(WidgetIndicators& window) : window_(window), runs_(window.eventRuns()) { since_.start(); }
    void openProgress(const QString& title, const QString& info, int16_t maximum) override
    {
        window_.openProgress(title, info, maximum);
        tick();
    }
    bool updateProgress(const QString& info, int16_t value) override
    {
        const bool goOn = window_.updateProgress(info, value);
        tick();
        return goOn;
    }
    bool progressCancelled() override
    {
        const bool cancelled = window_.progressCancelled();
        if (window_.eventRuns() != runs_) {
            runs_ = window_.eventRuns();
            tick();
        }
        return cancelled;
    }
    void closeProgress() override
    {
        window_.closeProgress();
        tick();
    }
    // The longest quiet time, the end of the import counted.
    double longestMs()
    {
        tick();
        return static_cast<double>(longestNs_) / 1e6;
    }

private:
    void tick() { longestNs_ = std::max(longestNs_, since_.nsecsElapsed()), since_.start(); }
    WidgetIndicators& window_;
    quint64 runs_;
    QElapsedTimer since_;
    qint64 longestNs_ = 0;
};

// What the child reports.
struct Figures {
    double seconds = 0, processorS = 0, peakMb = 0, quietMs = 0, databaseMb = 0, openMs = 0, openProcessorMs = 0;
    int written = 0;
};

void runImport(benchmark::State& state, const std::function<QByteArray(int)>& line)
{
    QTemporaryDir dir(bench::scratchTemplate("bench_vdt_wholefile"));
    const QString source = dir.filePath(QStringLiteral("old.vdt"));
    const QString target = dir.filePath(QStringLiteral("new.krd"));
    if (!bench::writeVdtSource(source, kUnits, line)) {
        state.SkipWithError("cannot write the source");
        return;
    }
    Figures figures;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            bench::CountingPrompt prompt;
            ScopedPrompt scope(&prompt);
            QuietTimer quiet(widgetIndicators());
            setIndicators(&quiet);
            QElapsedTimer t;
            t.start();
            const double started = bench::processorSeconds();
            Figures f;
            f.written = legacy::writeImportedDatabase(source, target) ? 1 : 0;
            f.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
            f.processorS = bench::processorSeconds() - started;
            f.quietMs = quiet.longestMs();
            f.peakMb = bench::residentPeakMb();
            f.databaseMb = static_cast<double>(QFileInfo(target).size()) / (1024.0 * 1024.0);
            if (f.written) {
                // The new database opened, as the program opens it after
                // the import.
                UnitList<Vehicle> vehicles;
                UnitList<Fighter> fighters;
                QString openPath;
                KorvathDatabase db(vehicles, fighters, openPath);
                const double openStarted = bench::processorSeconds();
                t.start();
                f.written = db.open(target) ? 1 : 0;
                f.openMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
                f.openProcessorMs = (bench::processorSeconds() - openStarted) * 1e3;
            }
            const bool sent = ::write(pipeFds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
            ::_exit(sent ? 0 : 1);
        }
        ::close(pipeFds[1]);
        const bool got = child > 0 && ::read(pipeFds[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        ::close(pipeFds[0]);
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
        if (!got) {
            state.SkipWithError("the import's process reported nothing");
            return;
        }
        state.SetIterationTime(figures.seconds);
        QFile::remove(target);
    }
    state.counters["peak_MB"] = figures.peakMb;
    state.counters["quiet_ms"] = figures.quietMs;
    state.counters["processor_s"] = figures.processorS;
    state.counters["written"] = figures.written;
    state.counters["database_MB"] = figures.databaseMb;
    state.counters["open_ms"] = figures.openMs;
    state.counters["open_processor_ms"] = figures.openProcessorMs;
    state.counters["source_MB"] = static_cast<double>(QFileInfo(source).size()) / (1024.0 * 1024.0);
}

void BM_ImportFightersAtTheLimits(benchmark::State& state)
{
    const QByteArray items = QByteArray("Small Laser;1-0;").repeated(400) + "AC/20 ammo (500);1-1;";
    runImport(state, [&](int i) {
        return "Fighter,0,0,0,Swarm " + QByteArray::number(i) + ",100,6,1,5,20,15,25,10,5,0,5,10,0,0," + items;
    });
}
BENCHMARK(BM_ImportFightersAtTheLimits)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ImportNavalVehiclesAtTheLimits(benchmark::State& state)
{
    const QByteArray items = "AC/2;0;" + QByteArray("AC/2 ammo (45);5;").repeated(300);
    runImport(state, [&](int i) {
        return "Vhl,0,0,5,Barge " + QByteArray::number(i) + ",300,2,1,10,40,40,40,40,0,0," + items;
    });
}
BENCHMARK(BM_ImportNavalVehiclesAtTheLimits)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ImportDenseLines(benchmark::State& state)
{
    const auto shape = static_cast<bench::DenseShape>(state.range(0));
    runImport(state, [shape](int i) { return bench::denseLine(shape, i); });
}
BENCHMARK(BM_ImportDenseLines)
    ->Arg(static_cast<int>(bench::DenseShape::FightersUnplaced))
    ->Arg(static_cast<int>(bench::DenseShape::NavalUnplaced))
    ->Arg(static_cast<int>(bench::DenseShape::FightersPlaced))
    ->Arg(static_cast<int>(bench::DenseShape::NavalPlaced))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
} // namespace korvath

int main(int argc, char** argv) { return korvath::bench::runVdtBenchmarks(argc, argv, "bench_vdt_wholefile"); }
