// The sample database prints whole: every design the build stores in
// Korvath.KRD gets a circle for every armor point, so Multi-Print of the
// sample database shows no "Unprinted armor" message and no sheet carries a
// " (+n)" note.
#include "sheet_fixture.h"

#include "database/database.h"
#include "printing/fightersheet.h"
#include "printing/vehiclesheets.h"

#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <gtest/gtest.h>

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

} // namespace

TEST(SamplePrint, EveryDesignOfTheSampleDatabasePrintsWithoutUnprintedArmor)
{
    test::ensureGuiApp();
    test::loadReferenceData();
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString openPath;
    KorvathDatabase db{vehicles, fighters, openPath};
    ASSERT_TRUE(db.open(test::builtSampleDatabase()));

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
