#pragma once
// What the benchmarks of the older text database import share: the peak
// memory figure, a prompt that answers and counts, a scratch folder for the
// source files, and a main that loads the catalogue and conversion table of
// the build's program directory (KORVATH_PROGRAM_DIR) before the runs.
//
// The import runs as the program runs it: with the window's own progress
// indicators (the progress dialog, offscreen unless a display is chosen,
// and its Cancel question, which the import asks millions of times in a
// large file), so that what is timed is what the user waits for.
#include "vdtsource.h"

#include "legacy/importv2.h"

#include "core/indicators.h"
#include "core/ui/widgetindicators.h"

#include "core/convdata.h"
#include "core/errorreport.h"
#include "core/globals.h"
#include "core/loaders.h"
#include "core/prompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace korvath::bench {

// The process's peak resident size so far (getrusage ru_maxrss), in MB.
inline double residentPeakMb()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The processor time the process has used so far (user and system), in
// seconds.
inline double processorSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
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

// A QTemporaryDir template for a benchmark's files: in KORVATH_BENCH_DIR
// when it is set, else in the temporary folder.
inline QString scratchTemplate(const char* benchmark)
{
    const QString base = qEnvironmentVariable("KORVATH_BENCH_DIR");
    return QDir(base.isEmpty() ? QDir::tempPath() : base).filePath(QLatin1String(benchmark) + QStringLiteral("-XXXXXX"));
}

// Times the import of source into target, answering its messages, with the
// log in a file beside target: the counters peak_MB (the process's peak
// resident size after it), growth_MB (its rise during the import),
// processor_s (the processor time of an import, the window's events
// included), messages, log_kB (what the import added to the log) and
// written (1 when target was written).
inline void timeImport(benchmark::State& state, const QString& source, const QString& target)
{
    const QString log = QFileInfo(target).dir().filePath(QStringLiteral("import.log"));
    gLogFile() = log;
    CountingPrompt prompt;
    ScopedPrompt scope(&prompt);
    const double before = residentPeakMb();
    const double started = processorSeconds();
    bool written = false;
    for (auto _ : state) {
        written = legacy::writeImportedDatabase(source, target);
        benchmark::DoNotOptimize(written);
    }
    const double after = residentPeakMb();
    gLogFile().clear();
    state.counters["processor_s"] = (processorSeconds() - started) / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = after;
    state.counters["growth_MB"] = after - before;
    state.counters["messages"] = prompt.shown;
    state.counters["log_kB"] = static_cast<double>(QFileInfo(log).size()) / 1024.0;
    state.counters["written"] = written ? 1 : 0;
}

// The whole main of such a benchmark program.
inline int runVdtBenchmarks(int argc, char** argv, const char* program)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
    if (zLoadWeapons() != kTrue || !TLoadConversionData()) {
        std::fprintf(stderr, "%s: build the program directory first (target korvath_data)\n", program);
        return 1;
    }
    setIndicators(&widgetIndicators());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setIndicators(nullptr);
    return 0;
}

} // namespace korvath::bench
