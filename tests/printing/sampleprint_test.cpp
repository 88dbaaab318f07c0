// The sample database prints whole: every design the build stores in
// the sample database gets a circle for every armor point, so Multi-Print of the
// sample database shows no "Unprinted armor" message and no sheet carries a
// " (+n)" note. Every text of its sheets prints at the size of its kind.
#include "sheet_fixture.h"

#include "database/database.h"
#include "printing/fightersheet.h"
#include "printing/pdfsurface.h"
#include "printing/vehiclesheets.h"

#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <gtest/gtest.h>

#include <functional>

using namespace korvath;
using namespace korvath::printing;

namespace {

// The texts of a page that carry an unprinted-armor note.
QStringList notes(const RecordingSurface& page)
{
    QStringList out;
    for (const SurfaceOp& t : page.texts())
        if (t.text.contains(QStringLiteral(" (+")))
            out << t.text;
    return out;
}

// The size a sheet text prints at: the title line 14.25 points, the product
// line 6, the Special Equipment heading 10, the elevation track's heading
// 6, every other text the body's 8.
double sizeOfKind(const QString& text)
{
    if (text.endsWith(QStringLiteral("RECORD SHEET")))
        return 14.25;
    if (text.startsWith(QStringLiteral("The Korvath v")) || text == QStringLiteral("Turn - Elev."))
        return 6;
    if (text == QStringLiteral("Special Equipment"))
        return 10;
    return 8;
}

// A file name for a unit's sheet.
QString fileFor(const QString& kind, int index, const QString& name)
{
    QString safe = name;
    for (QChar& ch : safe)
        if (!ch.isLetterOrNumber())
            ch = QLatin1Char('-');
    return kind + QStringLiteral("-%1-").arg(index, 2, 10, QLatin1Char('0')) + safe + QStringLiteral(".pdf");
}

// The sample database the build stores beside the program, open.
class SamplePrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureGuiApp();
        test::loadReferenceData();
        ASSERT_TRUE(db.open(test::builtSampleDatabase()));
    }
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString openPath;
    KorvathDatabase db{vehicles, fighters, openPath};
};

} // namespace

// Every text of every sheet of the sample database, full and double vehicle
// sheets and fighter sheets, prints at the size of its kind: none is made
// smaller to fit. The sheets are also written, as PDF files in
// build/sheets/sample/, for a person (or a comparison) to look at.
TEST_F(SamplePrint, EveryTextOfTheSampleSheetsPrintsAtTheSizeOfItsKind)
{
    const QDir out(QDir(test::sheetsDir()).filePath(QStringLiteral("sample")));
    ASSERT_TRUE(out.mkpath(QStringLiteral(".")));

    const CrewTexts crew{QStringLiteral("Mara Voss"), QStringLiteral("4"), QStringLiteral("3")};
    int sheets = 0, texts = 0;
    auto check = [&](const QString& file, const std::function<SheetOutcome(SheetTarget&)>& print) {
        test::PromptScope prompts;
        RecordingTarget target;
        target.families = QFontDatabase::families(); // the faces the PDF has
        ASSERT_EQ(print(target), SheetOutcome::Printed) << file.toStdString();
        ASSERT_FALSE(target.surfaces().empty());
        for (const SurfaceOp& t : target.surfaces().back()->texts()) {
            if (t.text.trimmed().isEmpty())
                continue;
            EXPECT_EQ(t.points, sizeOfKind(t.text)) << file.toStdString() << ": \"" << t.text.toStdString() << "\"";
            ++texts;
        }
        const QString pdf = out.filePath(file);
        QFile::remove(pdf);
        FunctionTarget toPdf(
            [&pdf] { return std::make_unique<PainterSurface>(QPageSize::Letter, PainterSurface::saveAs(pdf)); });
        EXPECT_EQ(print(toPdf), SheetOutcome::Printed) << file.toStdString();
        ++sheets;
    };
    for (int i = 0; i < vehicles.count(); ++i) {
        if (vehicles.isBlank(i) || vehicles[i].VhlType == 7)
            continue;
        const Vehicle& v = vehicles[i];
        check(fileFor(QStringLiteral("vehicle"), i, v.Name),
              [&](SheetTarget& t) { return PrintVehicle(v, crew, t); });
        test::PromptScope quiet; // the double sheet's refusal, where it has one
        if (doubleSheetTest(v))
            check(fileFor(QStringLiteral("double"), i, v.Name),
                  [&](SheetTarget& t) { return PrintVehicleMini(v, crew, t); });
    }
    for (int i = 0; i < fighters.count(); ++i) {
        if (fighters.isBlank(i))
            continue;
        const std::unique_ptr<Fighter> f = zFighterPrintCopy(fighters[i]);
        check(fileFor(QStringLiteral("fighter"), i, f->Name), [&](SheetTarget& t) { return PrintFighter(*f, t); });
    }
    EXPECT_GE(sheets, 15);
    EXPECT_GE(texts, 1000);
}

TEST_F(SamplePrint, EveryDesignOfTheSampleDatabasePrintsWithoutUnprintedArmor)
{

    int printed = 0;
    auto expectWhole = [&](const QString& name, SheetOutcome outcome, const RecordingTarget& target,
                           const test::PromptScope& prompts) {
        EXPECT_EQ(outcome, SheetOutcome::Printed) << name.toStdString();
        for (const auto& shown : prompts.fake.shown)
            ADD_FAILURE() << name.toStdString() << ": " << shown.title.toStdString();
        ASSERT_FALSE(target.surfaces().empty());
        const QStringList found = notes(*target.surfaces().back());
        EXPECT_TRUE(found.isEmpty()) << name.toStdString() << ": " << found.join(", ").toStdString();
        ++printed;
    };
    for (int i = 0; i < vehicles.count(); ++i) {
        // A super heavy tank has no sheet; the print commands refuse it.
        if (vehicles.isBlank(i) || vehicles[i].VhlType == 7)
            continue;
        test::PromptScope prompts;
        RecordingTarget target;
        const SheetOutcome o = PrintVehicle(vehicles[i], {}, target);
        expectWhole(vehicles[i].Name, o, target, prompts);
    }
    for (int i = 0; i < fighters.count(); ++i) {
        if (fighters.isBlank(i))
            continue;
        test::PromptScope prompts;
        RecordingTarget target;
        const SheetOutcome o = PrintFighter(*zFighterPrintCopy(fighters[i]), target);
        expectWhole(fighters[i].Name, o, target, prompts);
    }
    EXPECT_GE(printed, 11);
}
