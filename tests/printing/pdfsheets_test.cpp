// Sheets read back from the PDF: texts stand where the sheet placed them,
// titles are centred on the header, every circle is a ring on the page, and
// the lower copy of the double sheet stands 6715 twips below the upper one.
#include "pdf_helpers.h"
#include "sheet_fixture.h"

#include "printing/pdfsurface.h"
#include "printing/vehiclesheets.h"

#include "gui_app.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::printing;

namespace {

class PdfSheets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::ensureGuiApp();
        test::loadReferenceData();
    }

    // Prints the vehicle twice: once recorded, once into a PDF.
    void print(const Vehicle& v, bool mini)
    {
        pdf = dir.filePath("sheet.pdf");
        FunctionTarget toPdf([this] { return std::make_unique<PainterSurface>(QPageSize::Letter, PainterSurface::saveAs(pdf)); });
        ASSERT_EQ(mini ? PrintVehicleMini(v, {}, toPdf) : PrintVehicle(v, {}, toPdf), SheetOutcome::Printed);
        // The same faces as the PDF, so that both lay out alike.
        recorded.families = QFontDatabase::families();
        ASSERT_EQ(mini ? PrintVehicleMini(v, {}, recorded) : PrintVehicle(v, {}, recorded), SheetOutcome::Printed);
        pages = test::pdfPages(pdf);
        ASSERT_EQ(pages.size(), 1u) << test::lastToolError().toStdString();
    }
    const RecordingSurface& rec() const { return *recorded.surfaces().back(); }

    test::PromptScope prompts;
    QTemporaryDir dir;
    QString pdf;
    RecordingTarget recorded;
    std::vector<test::PdfPage> pages;
};

} // namespace

TEST_F(PdfSheets, TextsStandWithinAPointOfTheirPlaces)
{
    Vehicle v = test::sheetVehicle("Bastion", 0, 80, true, true);
    test::mountNamed(v, "LRM 10", 4);
    test::armor(v, {40, 32, 32, 24, 36, 16});
    print(v, false);
    // Every text stands at its place: its first word's box starts within
    // a point of the line's top-left corner.
    int checked = 0;
    for (const SurfaceOp& t : rec().texts()) {
        const QString first = t.text.trimmed().section(' ', 0, 0);
        if (first.isEmpty() || t.text.startsWith(' '))
            continue;
        const QPointF at = test::twipsToPoints({t.x, t.y});
        double best = 1e9;
        for (const test::PdfWord& w : test::findWords(pages[0], first))
            best = std::min(best, std::max(std::abs(w.box.left() - at.x()), std::abs(w.box.top() - at.y())));
        EXPECT_LT(best, 1.0) << t.text.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 40);

    // The title centred on the header's 7620 twips.
    const test::PdfWord* first = test::findWord(pages[0], "I.S.");
    const test::PdfWord* last = test::findWord(pages[0], "SHEET");
    ASSERT_TRUE(first && last);
    EXPECT_NEAR((first->box.left() + last->box.right()) / 2, test::twipsToPoints({3810, 0}).x(), 1.0);
}

TEST_F(PdfSheets, EveryCircleIsARingOnThePage)
{
    Vehicle v = test::sheetVehicle("Bastion", 0, 80, true, true);
    test::armor(v, {40, 32, 32, 24, 36, 16});
    print(v, false);
    const QImage img = test::pdfPageImage(pdf, 288);
    ASSERT_FALSE(img.isNull());
    const auto circles = rec().circles();
    ASSERT_GT(circles.size(), 100u);
    int rings = 0;
    for (const SurfaceOp& c : circles)
        rings += test::ringAt(img, test::twipsToPixels({c.x, c.y}), 9) ? 1 : 0;
    EXPECT_EQ(rings, int(circles.size()));
}

TEST_F(PdfSheets, TheLowerDoubleCopyStands6715TwipsLower)
{
    Vehicle v = test::sheetVehicle("Skerra", 3, 30, true);
    test::mountNamed(v, "Medium Laser", 0);
    print(v, true);
    for (const QString& word : {QString("Skerra"), QString("Weapons"), QString("Nose"), QString("Pilot")}) {
        const auto found = test::findWords(pages[0], word);
        ASSERT_EQ(found.size(), 2u) << word.toStdString();
        EXPECT_NEAR(found[1].box.top() - found[0].box.top(), 6715 / 20.0, 0.05) << word.toStdString();
        EXPECT_NEAR(found[1].box.left(), found[0].box.left(), 0.05);
    }
}
