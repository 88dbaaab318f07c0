// The fighter sheet printed into PDF files and read back: texts where the
// canvas places them, every armor circle on the raster, the heat scale
// showing through the heat chart, and the header picture the setting
// chooses. The sheets are kept in the build's sheets directory for a person
// to look at.
#include "fighter_sheet_fixture.h"
#include "pdf_helpers.h"
#include "printing/fighterarmortable.h"
#include "printing/fightersheet.h"
#include "printing/pdfsurface.h"

#include "core/loaders.h"
#include "core/settings.h"
#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace korvath;
using namespace korvath::printing;
using namespace korvath::test;

namespace {

class FighterPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        savedKrp_ = gKrpPath;
        savedHeader_ = gAeroPrintHeader;
        gKrpPath = QStringLiteral(KORVATH_PROGRAM_DIR "/krp/");
    }
    void TearDown() override
    {
        gKrpPath = savedKrp_;
        gAeroPrintHeader = savedHeader_;
    }

    // Prints f into the sheets directory as name.pdf and answers the path.
    QString printPdf(const Fighter& f, const QString& name)
    {
        const QString path = QDir(outputDir(QStringLiteral("sheets"))).filePath(name + QStringLiteral(".pdf"));
        QFile::remove(path);
        FunctionTarget target([&] { return std::make_unique<PainterSurface>(QPageSize::Letter, PainterSurface::saveAs(path), f.Name); });
        EXPECT_EQ(PrintFighter(f, target), SheetOutcome::Printed) << name.toStdString();
        return path;
    }

    // The Letter page's origins: armor diagram x, heat chart x, chart y.
    static SheetArea letter()
    {
        PainterSurface probe;
        const SheetArea a = probe.area();
        probe.discard();
        return a;
    }
    static double armorX() { return SheetJob::whole(letter().W - 4845 - 25); }
    static double heatX() { return SheetJob::whole(letter().W - 5775 - 25); }
    static double chartY() { return SheetJob::whole(letter().H - 7800); }

    // The middle row on a Letter page.
    static double middleRow()
    {
        PainterSurface probe;
        probe.setFont(chooseSheetFamily(probe.families()), 8, false);
        const double m = SheetJob::whole(800 + probe.textHeight(productLine()) + 100);
        probe.discard();
        return m;
    }

    CatalogueScope catalogue{sheetCatalogue()};
    PromptScope prompts;

private:
    QString savedKrp_;
    int16_t savedHeader_ = 0;
};

// A word within 1 point of a sheet position (twips).
bool wordAt(const PdfPage& page, const QString& text, QPointF twips)
{
    const QPointF want = twipsToPoints(twips);
    for (const PdfWord& w : findWords(page, text))
        if (std::abs(w.box.left() - want.x()) <= 1.0 && std::abs(w.box.top() - want.y()) <= 1.0)
            return true;
    return false;
}

// The darkest pixel of a rectangle of a grey image.
int darkest(const QImage& grey, const QRectF& r)
{
    int best = 255;
    for (int y = int(r.top()); y <= int(r.bottom()); ++y)
        for (int x = int(r.left()); x <= int(r.right()); ++x)
            if (x >= 0 && y >= 0 && x < grey.width() && y < grey.height())
                best = std::min<int>(best, grey.constScanLine(y)[x]);
    return best;
}

// A data block dot: white inside, a dark ring within 2 pixels of radius r
// on at least 12 of 16 rays (its hairline ring is drawn less round than the
// small armor circles).
bool dotAt(const QImage& grey, QPointF c, double r)
{
    auto px = [&](double x, double y) { return int(grey.constScanLine(int(std::lround(y)))[int(std::lround(x))]); };
    if (px(c.x(), c.y()) < 200)
        return false;
    int dark = 0;
    for (int k = 0; k < 16; ++k) {
        int best = 255;
        for (double d = r - 2; d <= r + 1; d += 0.5)
            best = std::min(best, px(c.x() + d * std::cos(k * M_PI / 8), c.y() + d * std::sin(k * M_PI / 8)));
        dark += best < 160;
    }
    return dark >= 12;
}

double meanGrey(const QImage& grey, const QRectF& r)
{
    double sum = 0;
    int n = 0;
    for (int y = int(r.top()); y <= int(r.bottom()); ++y)
        for (int x = int(r.left()); x <= int(r.right()); ++x, ++n)
            sum += grey.constScanLine(y)[x];
    return n ? sum / n : 255;
}

void conventional(Fighter& f)
{
    setValues(f, {"Kestrel", ftrtype::Conventional, 0, 25, 7, 11, 7, 10, 0, 3});
    armorAll(f, {12, 8, 8, 10, 5, 6});
    mount(f, {{kMediumLaser, ftrloc::Nose, 0}, {kMediumLaser, ftrloc::Nose, 1}, {kAutocannon, ftrloc::Rear, 0},
              {kACAmmo, ftrloc::Rear, 1}});
}

// A Clan aerospace fighter with the whole table of armor.
void aerospace(Fighter& f)
{
    setValues(f, {"Stormhawk", ftrtype::Aerospace, 1, 75, 5, 8, 10, 18, 1, 5});
    armorAll(f, {102, 70, 70, 93, 37, 46});
    mount(f, {{kLargeLaser, ftrloc::Nose, 0}, {kLargeLaser, ftrloc::LeftWing, 0}, {kLargeLaser, ftrloc::RightWing, 0},
              {kLRMAmmo, ftrloc::Rear, 0}, {kLRMAmmo, ftrloc::Rear, 0}});
}

} // namespace

TEST_F(FighterPdfTest, TextsAndCirclesReadBackFromThePdf)
{
    Fighter f;
    aerospace(f);
    gAeroPrintHeader = 0;
    const QString pdf = printPdf(f, QStringLiteral("fighter-aerospace"));
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u) << lastToolError().toStdString();
    const PdfPage& p = pages[0];
    const double m = middleRow();
    const double ax = armorX(), hx = heatX(), cy = chartY();
    struct Want { const char* word; double x; double y; };
    for (const Want& w : {Want{"Type:", 480, m + 240}, Want{"Tonnage:", 480, m + 600}, Want{"PILOT", 480, m + 3480},
                          Want{"Fuel", 4080, cy + 420}, Want{"75", 4080, cy + 840}, Want{"Turn", 480, cy + 840},
                          Want{"30", hx + 420, cy + 585}, Want{"00", hx + 420, cy + 7350},
                          Want{"Nose", hx + 3480, cy + 720}, Want{"Rear", hx + 3480, cy + 6720},
                          Want{"Large", hx + 3120, cy + 960}, Want{"LRM", hx + 3120, cy + 6960},
                          Want{"Armor", ax + 240, m + 120}, Want{"Engine", ax + 2460, m + 5300},
                          Want{"Cockpit", ax + 960, m + 600}})
        EXPECT_TRUE(wordAt(p, QString::fromLatin1(w.word), {w.x, w.y})) << w.word;

    // Every circle of the table on the raster (radius 45 twips: 9 pixels at
    // 288 dpi), and the dots of the data block (12 pixels).
    const QImage img = pdfPageImage(pdf, 288);
    ASSERT_FALSE(img.isNull()) << lastToolError().toStdString();
    int rings = 0;
    for (const auto& location : kFighterArmorDots)
        for (const ArmorDot& d : location)
            rings += ringAt(img, twipsToPixels({ax + d.x * 15.0, m + d.y * 15.0}), 9);
    EXPECT_EQ(rings, 418);
    int dots = 0;
    for (int k = 0; k < 10; ++k)
        dots += dotAt(img, twipsToPixels({525 + 135.0 * k, m + 1860}), 12);
    EXPECT_EQ(dots, 10);

    // The heat scale shows through the heat chart laid over it.
    for (const char* word : {"Automatic", "Shutdown", "To-Hit", "29"}) {
        const PdfWord* w = findWord(p, QString::fromLatin1(word));
        ASSERT_TRUE(w) << word;
        const QRectF box(w->box.left() * 4, w->box.top() * 4, w->box.width() * 4, w->box.height() * 4);
        EXPECT_LT(darkest(img, box), 80) << word << " hidden under the heat chart";
    }
}

TEST_F(FighterPdfTest, HeaderPictureFollowsTheSetting)
{
    Fighter f;
    conventional(f);
    // The plain header is a black band, the printer-friendly one white with
    // a ruled frame.
    struct Case { int16_t setting; bool dark; const char* name; };
    for (const Case& c : {Case{0, true, "fighter-conventional"}, Case{1, false, "fighter-conventional-printer-friendly"}}) {
        gAeroPrintHeader = c.setting;
        const QImage img = pdfPageImage(printPdf(f, QString::fromLatin1(c.name)), 72);
        ASSERT_FALSE(img.isNull()) << lastToolError().toStdString();
        // The header band: x 345 to 11175, y 0 to 750 twips on Letter.
        const QRectF band(twipsToPixels({1000, 200}, 72), twipsToPixels({10500, 600}, 72));
        if (c.dark)
            EXPECT_LT(meanGrey(img, band), 100) << c.setting;
        else
            EXPECT_GT(meanGrey(img, band), 180) << c.setting;
    }
}

TEST_F(FighterPdfTest, OmniFighterInConfigurationB)
{
    // Configuration B of a ferro-aluminum omni fighter with a targeting
    // computer in its right wing, stacked ammunition, and a nose with more
    // armor than its table.
    Fighter f;
    newDesign(f, ftrtype::Omni, 50, 5);
    f.Name = QStringLiteral("Veyra");
    f.AddWeapon(kMediumLaser);
    f.UpdateWeaponLocation(0, ftrloc::Nose, 0);
    f.SetArmorType(1);
    f.SetFuelTonnage(4);
    f.SetTCLocation(ftrloc::RightWing);
    f.SetTCStatus(1);
    f.CalcTotalTonnage();
    prompts.fake.answers.push_back(UserPrompt::Answer::Yes);
    ASSERT_TRUE(f.LockOmniBase(0, f.Name));
    f.ChangeOmniConfig(3);
    mount(f, {{kACAmmo, ftrloc::Nose, 3}, {kACAmmo, ftrloc::Nose, 3}, {kACAmmo, ftrloc::Nose, 3},
              {kLargeLaser, ftrloc::LeftWing, 2}});
    armorAll(f, {110, 20, 20, 30, 10, 12});
    prompts.fake.shown.clear();
    const QString pdf = printPdf(f, QStringLiteral("fighter-omni"));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Unprinted armor"));
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    QStringList words;
    for (const PdfWord& w : pages[0].words)
        words << w.text;
    const QString all = words.join(QLatin1Char(' '));
    for (const char* text : {"Type: Veyra - B", "Technology: Clan OmniFighter", "Ferro-Aluminum Armor / Targeting Computer",
                             "Autocannon/5 Ammo (60)", "Nose (+8)", "Beg. V Thrust End V 120"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(text))) << text << " in " << all.toStdString();
    // The shared line is too long for the chart at 8 points: it prints
    // smaller and ends inside the chart.
    const PdfWord* computer = findWord(pages[0], QStringLiteral("Computer"));
    ASSERT_TRUE(computer);
    EXPECT_LT(computer->box.right(), twipsToPoints({heatX() + 5775 - 100, 0}).x());
}
