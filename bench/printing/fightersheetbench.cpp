/*
 * Builds one aerospace fighter and times two jobs on it: its whole record sheet printed to a PDF
 * surface, and the sheet's five pictures painted alone on a surface of the same kind. The printing
 * benchmark's main calls fighterSheetToPdf and fighterPicturesToPdf in turns to take their ratio,
 * so the two must keep painting the same pictures at the same rectangles.
 */
#include "fightersheetbench.h"

#include "printing/fightercanvas.h"
#include "printing/fightersheet.h"
#include "printing/pdfsurface.h"

#include "core/globals.h"
#include "fighter/fighter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace korvath::printing::bench {

namespace {

// Full armor, SI 31, 30 double heat sinks, every slot of the chart filled
// with a weapon of the catalogue.
void makeBenchFighter(Fighter& f)
{
    f.Name = QStringLiteral("Stormhawk Heavy Interceptor");
    f.FighterType = ftrtype::Aerospace;
    f.TechBase = 1;
    f.Tonnage = 100;
    f.CruiseSpeed = 5;
    f.FlankSpeed = 8;
    f.SIRating = 31;
    f.HeatSinks = 30;
    f.HeatSinkType = 1;
    f.FuelTonnage = 10;
    f.FrontArmor = 102;
    f.LeftArmor = 70;
    f.RightArmor = 70;
    f.FuselageArmor = 93;
    f.CPArmor = 37;
    f.EngineArmor = 46;
    int16_t w = 0;
    // Locations 0 to 2 take six slots each and location 3 takes two, 20 at most; items of WpnType
    // 4 are skipped, and a slot stays empty when the catalogue runs out or AddWeapon refuses.
    for (int16_t loc = 0; loc < 4; ++loc)
        for (int16_t slot = 0; slot < (loc == 3 ? 2 : 6); ++slot) {
            while (w < int16_t(gWeapons.size()) && gWeapons[size_t(w)].WpnType == 4)
                ++w;
            if (w >= int16_t(gWeapons.size()) || !f.AddWeapon(w++))
                continue;
            // The item just added is the last one, WeaponCount() - 1; its returned position is
            // what UpdateWeaponLocation places.
            const int16_t position = f.SetFighterWeaponGlobal(int16_t(f.WeaponCount() - 1));
            f.UpdateWeaponLocation(position, loc, slot);
        }
}

const Fighter& benchFighter()
{
    static Fighter f;
    // The comma expression runs makeBenchFighter only at the first call, so timed runs never
    // rebuild the fighter.
    static const bool made = (makeBenchFighter(f), true);
    (void)made;
    return f;
}

void BM_FighterSheetToPdf(benchmark::State& state)
{
    for (auto _ : state)
        fighterSheetToPdf();
}
BENCHMARK(BM_FighterSheetToPdf)->Unit(benchmark::kMillisecond);

void BM_FighterPicturesAloneToPdf(benchmark::State& state)
{
    for (auto _ : state)
        fighterPicturesToPdf();
}
BENCHMARK(BM_FighterPicturesAloneToPdf)->Unit(benchmark::kMillisecond);

} // namespace

void fighterSheetToPdf()
{
    FunctionTarget target([] { return std::make_unique<PainterSurface>(); });
    // Aborting on any other outcome keeps a sheet that failed from showing up as a fast timing.
    if (PrintFighter(benchFighter(), target) != SheetOutcome::Printed)
        std::abort();
}

// The same five pictures at the same rectangles, the heat chart laid over the
// page as the sheet lays it.
void fighterPicturesToPdf()
{
    SheetCanvas shared;
    FighterCanvas c;
    shared.PicLogo.load(QStringLiteral("alg001.krp"));
    c.picAeroData.load(QStringLiteral("dt003.krp"));
    c.picAeroVelo.load(QStringLiteral("avl001.krp"));
    c.picAeroHeat.load(QStringLiteral("ahw001.krp"));
    c.picAeroArmor.load(QStringLiteral("ad004.krp"));
    PainterSurface s;
    const SheetArea a = s.area();
    const double m = 1080;
    s.paint(shared.PicLogo.Picture, QRectF(a.W / 2 - 5415, 0, 10830, 750), Blend::Copy);
    s.paint(c.picAeroData.Picture, QRectF(0, m, 5115, 5535), Blend::Copy);
    s.paint(c.picAeroVelo.Picture, QRectF(0, a.H - 7800, 5115, 7800), Blend::Copy);
    s.paint(c.picAeroArmor.Picture, QRectF(a.W - 4870, m, 4845, 5325), Blend::Copy);
    // Only the heat chart is painted with And over what lies beneath it; the other pictures
    // replace it with Copy.
    s.paint(c.picAeroHeat.Picture, QRectF(a.W - 5800, a.H - 7800, 5775, 7800), Blend::And);
    s.end();
}

} // namespace korvath::printing::bench
