// The sample database's check in the editors: a design the editor would
// correct is caught, and every design the build stored comes through its
// editor untouched.
#include "database/database.h"
#include "database/sampledb.h"
#include "sampledbeditorcheck.h"

#include "core/globals.h"
#include "core/loaders.h"

#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace korvath;

namespace {

// Each test first loads the weapons from the program directory, which must happen before any
// vehicle is built or checked. It then clears the program directory again in TearDown. The prompts
// member gathers in its fake's shown list every prompt raised during the test.
class SampleInEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureGuiApp();
        setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
        ASSERT_EQ(zLoadWeapons(), kTrue);
    }
    void TearDown() override { setProgramDir(QString()); }

    // Returns the first vehicle whose VhlType equals type. When none matches it throws, and gtest
    // reports that as a failure of the calling test instead of reading an invalid reference.
    const Vehicle& sampleVehicle(const std::vector<std::unique_ptr<Vehicle>>& all, int16_t type)
    {
        for (const auto& v : all)
            if (v->VhlType == type)
                return *v;
        throw std::runtime_error("no sample of that type");
    }

    test::PromptScope prompts;
};

TEST_F(SampleInEditorTest, CatchesAValueTheEditorWouldCorrect)
{
    QStringList problems;
    const auto vehicles = zSampleVehicles(&problems);
    // The samples must build without problems first; otherwise a complaint from the check below
    // could come from a broken sample rather than from the editor.
    ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    const Vehicle& vtol = sampleVehicle(vehicles, 3);
    EXPECT_EQ(zCheckInEditor(vtol), QStringList());
    // The stored rotor armor must start within the editor's cap of two, so the move below is the
    // only thing that pushes it over.
    EXPECT_LE(vtol.SecTurretArmor, 2);

    // Twenty points on the rotor, the rest as before: the editor cuts the
    // rotor to two as soon as its box is clicked.
    auto bad = zCopyVehicle(vtol);
    bad->OverrideInteractiveMode();
    // At most 18 points move, and never more than the front holds. With FrontArmor 30, 18 move and
    // 12 stay; with FrontArmor 10, all 10 move. With the rotor's at most 2, that gives up to
    // twenty.
    const int16_t moved = static_cast<int16_t>(std::min<int>(bad->FrontArmor, 18));
    // Location 0 loses exactly what location 5 gains, so the total armor is unchanged and only the
    // rotor value is out of the editor's range.
    bad->SetArmorLoc(0, static_cast<int16_t>(bad->FrontArmor - moved));
    bad->SetArmorLoc(5, static_cast<int16_t>(bad->SecTurretArmor + moved));
    // If the front held no armor, nothing would move and the case would prove nothing, so the test
    // stops here instead.
    ASSERT_GT(bad->SecTurretArmor, 2);
    const QStringList found = zCheckInEditor(*bad);
    EXPECT_TRUE(found.contains(vtol.Name + QStringLiteral(": touching the editor's controls changes a stored value")))
        << found.join(QLatin1Char('\n')).toStdString();
    // The check has to find the change without raising any prompt.
    EXPECT_TRUE(prompts.fake.shown.empty());
}

TEST_F(SampleInEditorTest, EveryStoredDesignComesThroughItsEditorUntouched)
{
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString openPath;
    KorvathDatabase db{vehicles, fighters, openPath};
    // The database must open; otherwise both loops would see no units and only the count check
    // would fail.
    ASSERT_TRUE(db.open(test::builtSampleDatabase()));
    int checked = 0;
    for (int i = 0; i < vehicles.count(); ++i) {
        // Blank slots hold no design and are not checked.
        if (vehicles.isBlank(i))
            continue;
        EXPECT_EQ(zCheckInEditor(vehicles[i]), QStringList());
        ++checked;
    }
    for (int i = 0; i < fighters.count(); ++i) {
        if (fighters.isBlank(i))
            continue;
        EXPECT_EQ(zCheckInEditor(fighters[i]), QStringList());
        ++checked;
    }
    // At least twelve designs must have been checked, so a database that opened empty or nearly
    // blank cannot pass.
    EXPECT_GE(checked, 12);
}

} // namespace
