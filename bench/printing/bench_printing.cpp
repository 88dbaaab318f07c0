// Record sheet benchmarks:
// - a two-turret tracked vehicle with 30 item rows and full armor composed
//   into a PDF (the whole sheet job);
// - its five pictures alone painted on the same PDF writer.
// After the benchmarks it prints the ratio of the two medians; the sheet
// should take less than twice the time of its pictures. The fighter sheet
// and its pictures (fightersheetbench.h) are compared the same way.
#include "fightersheetbench.h"

#include "printing/pdfsurface.h"
#include "printing/sheetcanvas.h"
#include "printing/vehiclesheets.h"

#include "core/globals.h"
#include "core/loaders.h"
#include "core/prompt.h"

#include <QGuiApplication>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace korvath;
using namespace korvath::printing;

namespace {

class Quiet : public UserPrompt {
public:
    Answer message(Icon, const QString&, const QString&, Buttons) override { return Answer::Ok; }
};

int positions(const std::vector<LocDotRec>& cat, int16_t layout, int16_t loc)
{
    for (const LocDotRec& r : cat)
        if (r.Layout == layout && r.Location == loc)
            return int(r.X.size());
    return 0;
}

// 80 tons, main and secondary turret, 25 kinds of item in five locations
// (30 rows with their headings), every armor position filled.
Vehicle benchVehicle()
{
    Vehicle v;
    v.OverrideInteractiveMode();
    v.SetTechBase(0);
    v.SetTechLevel(2);
    v.SetType(0);
    v.SetTonnage(80);
    v.SetCruiseSpeed(4);
    v.CalcEngineRating();
    v.SetTurret(-1);
    v.SetSecTurret(-1);
    v.SetName(QStringLiteral("Bastion Siege Tank"));
    std::vector<VhlWeaponEntry> items;
    for (size_t w = 0; w < gWeapons.size() && items.size() < 25; ++w)
        if (gWeapons[w].WpnType != 4)
            items.push_back({int16_t(w), int16_t(items.size() + 1), int16_t(items.size() % 5), -1});
    v.SetWeaponsArraySize(int16_t(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i)
        v.UpdateWeapon(int16_t(i), items[i]);
    v.SetArmorTonnage(20);
    for (int16_t loc = 0; loc <= 5; ++loc)
        v.SetArmorLoc(loc, int16_t(positions(gArmorLoc, 9, loc)));
    return v;
}

void sheetToPdf(const Vehicle& v)
{
    FunctionTarget target([] { return std::make_unique<PainterSurface>(); });
    if (PrintGroundVehicle(v, {}, target) != SheetOutcome::Printed)
        std::abort();
}

// The five pictures of the same sheet at the same rectangles.
void picturesToPdf()
{
    SheetCanvas c;
    c.PicLogo.load(QStringLiteral("lgmn001.krp"));
    c.picVHLData.load(QStringLiteral("dt002.krp"));
    c.picVTOLCritTable.load(QStringLiteral("crt001.krp"));
    c.picVTOLCritRes.load(QStringLiteral("crt002.krp"));
    c.picArmor.load(QStringLiteral("ad211.krp"));
    PainterSurface s;
    const double D = 1400;
    s.paint(c.PicLogo.Picture, QRectF(0, 0, 7620, 810), Blend::Copy);
    s.paint(c.picVHLData.Picture, QRectF(0, D, 7185, 7800), Blend::Copy);
    s.paint(c.picArmor.Picture, QRectF(s.area().W - 3625, D, 3600, 5745), Blend::Copy);
    s.paint(c.picVTOLCritTable.Picture, QRectF(0, D + 7900, 3570, 2505), Blend::Copy);
    s.paint(c.picVTOLCritRes.Picture, QRectF(4050, D + 7900, 3135, 2505), Blend::Copy);
    s.end();
}

void BM_SheetToPdf(benchmark::State& state)
{
    const Vehicle v = benchVehicle();
    for (auto _ : state)
        sheetToPdf(v);
}
BENCHMARK(BM_SheetToPdf)->Unit(benchmark::kMillisecond);

void BM_PicturesAloneToPdf(benchmark::State& state)
{
    for (auto _ : state)
        picturesToPdf();
}
BENCHMARK(BM_PicturesAloneToPdf)->Unit(benchmark::kMillisecond);

template <class F>
double medianMs(F f, int runs)
{
    // Processor time of this process: the work itself, not the time the
    // machine gave to other programs meanwhile.
    auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    std::vector<double> t;
    for (int k = 0; k < runs; ++k) {
        const double start = cpuMs();
        f();
        t.push_back(cpuMs() - start);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Quiet quiet;
    ScopedPrompt prompts(&quiet);
    setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
    if (!zLoadWeapons() || !zLoadArmor() || !zLoadInternal() || zCheckFiles() != -1) {
        std::fprintf(stderr, "bench_printing: build the program directory first (target korvath_data)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The two are timed in turns, so that a change in the machine's load
    // falls on both alike.
    const Vehicle v = benchVehicle();
    sheetToPdf(v);
    picturesToPdf();
    std::vector<double> sheets, alone;
    for (int k = 0; k < 21; ++k) {
        sheets.push_back(medianMs([&] { sheetToPdf(v); }, 1));
        alone.push_back(medianMs([] { picturesToPdf(); }, 1));
    }
    std::sort(sheets.begin(), sheets.end());
    std::sort(alone.begin(), alone.end());
    const double sheet = sheets[sheets.size() / 2];
    const double pictures = alone[alone.size() / 2];
    std::printf("processor time: sheet %.2f ms, pictures alone %.2f ms, ratio %.2f (limit 2.00)\n", sheet, pictures,
                sheet / pictures);

    // The fighter sheet, timed the same way.
    bench::fighterSheetToPdf();
    bench::fighterPicturesToPdf();
    std::vector<double> fighterSheets, fighterAlone;
    for (int k = 0; k < 21; ++k) {
        fighterSheets.push_back(medianMs([] { bench::fighterSheetToPdf(); }, 1));
        fighterAlone.push_back(medianMs([] { bench::fighterPicturesToPdf(); }, 1));
    }
    std::sort(fighterSheets.begin(), fighterSheets.end());
    std::sort(fighterAlone.begin(), fighterAlone.end());
    const double fighter = fighterSheets[fighterSheets.size() / 2];
    const double fighterPictures = fighterAlone[fighterAlone.size() / 2];
    std::printf("processor time: fighter sheet %.2f ms, pictures alone %.2f ms, ratio %.2f (limit 2.00)\n", fighter,
                fighterPictures, fighter / fighterPictures);
    return 0;
}
