// The search window's result list with every vehicle of ten databases of
// 32,767 vehicles found (327,670 results): the search until the list is
// filled, laid out and painted, a sort by each column, and the memory the
// list holds. Prints the figures against their limits at the end. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise.
#include "search/ui/frmcriteria.h"
#include "search/ui/frmsrch.h"

#include "benchdatabase.h"
#include "benchrun.h"
#include "heapinuse.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace korvath::search {
namespace {

// Ten files of 32,767 vehicles each give 327,670 rows when every vehicle matches; kItems is the
// item count each vehicle gets through DatabaseShape.
constexpr int kFiles = 10;
constexpr int kVehicles = 32767;
constexpr int kItems = 5;

// Answers every message with Ok and shows nothing, so a message raised during a search cannot wait
// on a user in an offscreen run.
class QuietPrompt final : public UserPrompt {
public:
    Answer message(Icon, const QString&, const QString&, Buttons) override { return Answer::Ok; }
};

// quiet is declared before scope so the prompt outlives the ScopedPrompt pointing at it, and
// window comes last so it is destroyed first. The three heap fields are snapshots from the
// constructor; main reports heapListed and heapDone as rises over heapBefore.
struct Fixture {
    QTemporaryDir dir;
    QuietPrompt quiet;
    ScopedPrompt scope{&quiet};
    frmSrch window;
    size_t heapBefore = 0;
    size_t heapListed = 0;
    size_t heapDone = 0;

    Fixture()
    {
        bench::DatabaseShape shape;
        shape.vehicles = kVehicles;
        shape.itemsPerVehicle = kItems;
        // Tonnage is 5 + (i * 5) % 95, so it runs 5 to 95 in steps of 5, and the name letter
        // cycles A to Z: i = 27 gives "Vehicle B 27" of 5 + 135 % 95 = 45 tons.
        shape.vehicle = [](int i) {
            auto v = zCreateVehicle(int16_t(i % 2), int16_t(1 + i % 3), int16_t(i % 8));
            v->OverrideInteractiveMode();
            v->Name = QStringLiteral("Vehicle %1 %2").arg(QChar(u'A' + i % 26)).arg(i);
            v->SetTonnage(int16_t(5 + (i * 5) % 95));
            v->SetCruiseSpeed(int16_t(1 + i % 9));
            return v;
        };
        // The bytes are built once and written to all ten files, so every file holds the same
        // vehicles.
        const QByteArray bytes = bench::databaseBytes(shape);
        window.show();
        for (int f = 0; f < kFiles; ++f) {
            const QString path = dir.filePath(QStringLiteral("db%1.krd").arg(f));
            bench::writeBenchFile(path, bytes);
            window.addDatabase(path);
        }
        // Every vehicle, through the criteria dialog as a user makes it.
        QTimer::singleShot(0, [] {
            // The timer is queued before PButAddCrit_Click and fires once events run; it finds the
            // dialog as the active modal widget, and does nothing if no frmCriteria is modal then.
            auto* d = qobject_cast<frmCriteria*>(QApplication::activeModalWidget());
            if (!d)
                return;
            // Both base boxes and all three level boxes are checked, so neither narrows the
            // criterion.
            for (int i = 0; i < 2; ++i)
                d->CBoxBase(i)->setChecked(true);
            for (int i = 0; i < 3; ++i)
                d->CBoxLevel(i)->setChecked(true);
            d->PButDone()->click();
        });
        window.PButAddCrit_Click();
        // Taken after the criterion exists but before any search, so the rises main prints cover
        // only the search, the listed rows and what Done leaves.
        heapBefore = bench::heapInUse();
        search();
        heapListed = bench::heapInUse();
        window.PButDone_Click();
        heapDone = bench::heapInUse();
        // Shown again after PButDone_Click, so the timed searches and repaints act on a shown
        // window.
        window.show();
    }

    // A search, until its rows are painted.
    void search()
    {
        // repaint() paints at once rather than scheduling, so the time includes painting the
        // visible rows, not only filling the model.
        window.PButSearch_Click();
        window.lvResult()->viewport()->repaint();
    }
    int rows() const { return window.lvResult()->model()->rowCount(); }
};

// Built on the first call, which each benchmark makes before its timed loop, so building the files
// and the window is never timed; main's later call reuses it, or builds it if no benchmark ran.
Fixture& fixture() { return bench::lazyFixture<Fixture>(); }

void BM_SearchAndList(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state)
        fx.search();
    state.counters["rows"] = fx.rows();
}
BENCHMARK(BM_SearchAndList)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sort by the column, painted; the first column with a text of its own
// for every row, then numbers and the paths.
void BM_SortResults(benchmark::State& state)
{
    Fixture& fx = fixture();
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Emitting the header's sectionClicked runs whatever the window has connected to a header
        // click, with no mouse event; the repaint then paints the sorted rows.
        emit fx.window.lvResult()->header()->sectionClicked(column);
        fx.window.lvResult()->viewport()->repaint();
    }
    state.counters["rows"] = fx.rows();
}
BENCHMARK(BM_SortResults)->Arg(0)->Arg(1)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();


} // namespace
} // namespace korvath::search

int main(int argc, char** argv)
{
    // Set only when empty, so a platform the user chose wins; it must precede the QApplication,
    // which picks the platform when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    korvath::bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using namespace korvath;
    search::Fixture& fx = search::fixture();
    double slowestSort = 0;
    // withArgs keys look like "BM_SortResults/4"; rfind(prefix, 0) == 0 is a prefix test, so every
    // sorted column counts and the largest time is kept.
    for (const auto& [name, ms] : reporter.withArgs) {
        if (name.rfind("BM_SearchAndList", 0) == 0)
            std::printf("search and list %d results: %.0f ms (limit 500)\n", fx.rows(), ms);
        if (name.rfind("BM_SortResults", 0) == 0)
            slowestSort = std::max(slowestSort, ms);
    }
    // slowestSort stays 0 when no sort benchmark ran, and then its line is skipped.
    if (slowestSort > 0)
        std::printf("sort of the results, slowest column: %.0f ms (limit 500)\n", slowestSort);
    // At least 1, so the bytes-per-row division never divides by zero.
    const size_t rows = size_t(std::max(1, fx.rows()));
    // The heap can shrink below heapBefore; the comparison clamps at 0 instead of letting the
    // unsigned subtraction wrap to a huge figure.
    const size_t listed = fx.heapListed > fx.heapBefore ? fx.heapListed - fx.heapBefore : 0;
    const size_t done = fx.heapDone > fx.heapBefore ? fx.heapDone - fx.heapBefore : 0;
    std::printf("memory of the listed results: %.1f MB, %zu bytes a row (limit 150 MB)\n", bench::megabytes(listed),
                listed / rows);
    std::printf("memory after Done: %.1f MB\n", bench::megabytes(done));
    std::printf("%d files of %d vehicles (%d items each), every vehicle found\n", search::kFiles, search::kVehicles,
                search::kItems);
    // Destroys the fixture and its window while app still exists, since widgets must not outlive
    // the QApplication that returns after this.
    bench::heldFixture<search::Fixture>().reset();
    benchmark::Shutdown();
    return 0;
}
