// Every vehicle sheet as a PDF in build/sheets/ for a person to look at, and
// the checks that hold for each of them when read back.
#include "pdf_helpers.h"
#include "sheet_fixture.h"

#include "printing/pdfsurface.h"
#include "printing/vehiclesheets.h"

#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::printing;

namespace {

SheetOutcome printPdf(const Vehicle& v, const QString& path, bool mini, const CrewTexts& crew = {})
{
    FunctionTarget target([path] { return std::make_unique<PainterSurface>(QPageSize::Letter, PainterSurface::saveAs(path)); });
    return mini ? PrintVehicleMini(v, crew, target) : PrintVehicle(v, crew, target);
}

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::ensureGuiApp();
        test::loadReferenceData();
    }
};

} // namespace

TEST_F(GalleryTest, EveryVehicleSheetIsWrittenAndReadsBack)
{
    test::PromptScope prompts;
    const auto vehicles = test::sampleVehicles();
    const CrewTexts crew{QStringLiteral("Mara Voss"), QStringLiteral("4"), QStringLiteral("3")};
    struct Sheet {
        QString file;
        QString vehicle;
        bool mini;
        QString title;
    } sheets[] = {
        {"tracked-no-turret", "tracked-no-turret", false, "GROUND VEHICLE RECORD SHEET"},
        {"tracked-one-turret", "tracked-one-turret", false, "GROUND VEHICLE RECORD SHEET"},
        {"tracked-two-turrets", "tracked-two-turrets", false, "GROUND VEHICLE RECORD SHEET"},
        {"tracked-sponson-turrets", "tracked-sponson-turrets", false, "GROUND VEHICLE RECORD SHEET"},
        {"wheeled", "wheeled", false, "GROUND VEHICLE RECORD SHEET"},
        {"hover", "hover", false, "GROUND VEHICLE RECORD SHEET"},
        {"hydrofoil", "hydrofoil", false, "NAVAL HYDROFOIL RECORD SHEET"},
        {"naval-ship", "naval-ship", false, "NAVAL SURFACE VESSEL RECORD SHEET"},
        {"submarine", "submarine", false, "SUBMARINE RECORD SHEET"},
        {"vtol-no-chin", "vtol-no-chin", false, "V.T.O.L. RECORD SHEET"},
        {"vtol-chin-turret", "vtol-chin-turret", false, "V.T.O.L. RECORD SHEET"},
        {"double-tracked-two-turrets", "tracked-two-turrets", true, "GROUND VEHICLE RECORD SHEET"},
        {"double-vtol-chin-turret", "vtol-chin-turret", true, "V.T.O.L. RECORD SHEET"},
    };
    for (const Sheet& s : sheets) {
        const QString path = QDir(test::sheetsDir()).filePath(s.file + ".pdf");
        QFile::remove(path);
        ASSERT_EQ(printPdf(vehicles.at(s.vehicle), path, s.mini, crew), SheetOutcome::Printed) << s.file.toStdString();
        const auto pages = test::pdfPages(path);
        ASSERT_EQ(pages.size(), 1u) << s.file.toStdString();
        QString words;
        for (const test::PdfWord& w : pages[0].words)
            words += w.text + ' ';
        EXPECT_TRUE(words.contains(s.title.split(' ').first())) << s.file.toStdString();
        EXPECT_TRUE(words.contains("Voss")) << s.file.toStdString();
    }
    // The super heavy tank has no sheet: its page is discarded, no file.
    Vehicle shv = test::sheetVehicle("Colossus", 7, 150, false, false, 0);
    const QString path = QDir(test::sheetsDir()).filePath("super-heavy-tank.pdf");
    QFile::remove(path);
    EXPECT_EQ(printPdf(shv, path, false), SheetOutcome::Cancelled);
    EXPECT_FALSE(QFile::exists(path));
    // What the print commands answer for it, beside the sheets.
    QFile refusal(QDir(test::sheetsDir()).filePath("super-heavy-tank.txt"));
    ASSERT_TRUE(refusal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    refusal.write((superHeavyTitle() + ": " + superHeavyText() + "\n").toUtf8());
}

// A ship like the sample Warden Patrol Ship as it was before its armor was
// fitted to its diagram: a third of its 200 tons in armor, 266 points on
// each side, more than the naval diagram has circles for. Its sheet, and a
// picture of it, stay in build/sheets/ for a person to look at: the notes
// " (+n)" stand inside the data block's left column.
TEST_F(GalleryTest, WardenLikeShipNotesItsUnprintedArmorInsideTheColumn)
{
    test::PromptScope prompts;
    Vehicle v = test::sheetVehicle(QStringLiteral("Warden Patrol Ship"), 5, 200, false, false, 1);
    test::mountNamed(v, QStringLiteral("ER Large Laser"), 0);
    test::mountNamed(v, QStringLiteral("ER Medium Laser"), 1);
    test::mountNamed(v, QStringLiteral("ER Medium Laser"), 2);
    test::mountNamed(v, QStringLiteral("LRM 20"), 0);
    test::mountNamed(v, QStringLiteral("LRM 20 Ammo"), 99);
    v.SetArmorTonnage(66.5);
    ASSERT_EQ(v.ArmorPoints, 1064);
    for (int16_t loc = 0; loc < 4; ++loc)
        v.SetArmorLoc(loc, 266);
    const QString path = QDir(test::sheetsDir()).filePath("warden-unprinted-armor.pdf");
    QFile::remove(path);
    ASSERT_EQ(printPdf(v, path, false), SheetOutcome::Printed);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Unprinted armor");

    const auto pages = test::pdfPages(path);
    ASSERT_EQ(pages.size(), 1u) << test::lastToolError().toStdString();
    const QImage picture = test::pdfPageImage(path, 150);
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QDir(test::sheetsDir()).filePath("warden-unprinted-armor.png")));

    // The data block stands at the printable area's left edge; its column
    // line is 3620 twips in. Every note ends before it.
    // Bow 118 circles, sides 192 and 177, stern 109.
    QStringList notes;
    for (const test::PdfWord& w : pages[0].words)
        if (w.text.startsWith("(+")) {
            notes << w.text;
            EXPECT_LT(test::pointsToTwips(w.box.bottomRight()).x(), 3620) << w.text.toStdString();
        }
    EXPECT_EQ(notes, QStringList({"(+148)", "(+74)", "(+89)", "(+157)"}));
}
