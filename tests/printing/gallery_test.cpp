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
