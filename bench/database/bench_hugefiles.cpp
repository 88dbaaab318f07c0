// Damaged files far larger than memory (sparse: no disk space): opening a
// 2 GiB database with a sound header and junk after it, and reading the
// developer options from a 2 GiB parm.txt without line ends. Each must cost
// next to nothing; the peak memory of the whole run is printed at the end.
#include "core/globals.h"
#include "core/prompt.h"
#include "core/utilities.h"
#include "database/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

namespace korvath {
namespace {

constexpr qint64 kHuge = qint64(2) << 30;

class Quiet final : public UserPrompt {
public:
    Answer message(Icon, const QString&, const QString&, Buttons) override { return Answer::Ok; }
};

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

bool sparse(const QString& path, const QByteArray& head)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() && f.resize(kHuge);
}

void BM_RefuseHugeDamagedDatabase(benchmark::State& state)
{
    const QString path = dir().filePath(QStringLiteral("huge.krd"));
    QByteArray head = QByteArray(kDatabaseHeader).leftJustified(kDatabaseHeaderBytes, ' ');
    head += QByteArray::fromHex("0200") + QByteArray(4096, '\xFE');
    if (!sparse(path, head)) {
        state.SkipWithError("no sparse files here");
        return;
    }
    Quiet quiet;
    ScopedPrompt scope(&quiet);
    for (auto _ : state) {
        UnitList<Vehicle> vehicles;
        UnitList<Fighter> fighters;
        QString openPath;
        KorvathDatabase db(vehicles, fighters, openPath);
        if (db.open(path))
            state.SkipWithError("the damaged database opened");
    }
    QFile::remove(path);
}
BENCHMARK(BM_RefuseHugeDamagedDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckParmInHugeFile(benchmark::State& state)
{
    setProgramDir(dir().path());
    const QString path = dir().filePath(QStringLiteral("parm.txt"));
    if (!sparse(path, "Special Menu")) {
        state.SkipWithError("no sparse files here");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(zCheckParm(QStringLiteral("Ignore Version")));
    QFile::remove(path);
}
BENCHMARK(BM_CheckParmInHugeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace korvath

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak memory of the whole run: %ld MB\n", u.ru_maxrss / 1024);
    return 0;
}
