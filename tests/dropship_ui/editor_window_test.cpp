// The dropship editor's general page: what a new window shows, the typed
// and spun tonnage and thrust, the extra structural integrity, and the
// free tonnage's colour and the caption after each change.
#include "dropship_ui_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace korvath;
using namespace korvath::dropship;
using namespace korvath::test;

namespace {

using EditorWindow = DropshipWindowTest;

// The tech base argument 1 shows as "Clan". The computed labels still read "0" though the design
// has values, because they are filled only on the first change; the empty title carries no unsaved
// mark.
TEST_F(EditorWindow, ANewWindowShowsItsInitialTexts)
{
    newEditor(1, dstype::Aerodyne, dsuse::Civilian);
    EXPECT_EQ(w->SSTab1->count(), 4);
    EXPECT_EQ(w->SSTab1->tabText(2), QStringLiteral("Weapon Selection"));
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("100"));
    EXPECT_EQ(w->TThrust->text(), QStringLiteral("1"));
    EXPECT_EQ(w->lblMaxThrust->text(), QStringLiteral("2"));
    EXPECT_EQ(w->LTechBase->text(), QStringLiteral("Clan"));
    EXPECT_EQ(w->LDSType->text(), QStringLiteral("Aerodyne"));
    EXPECT_EQ(w->LDSUsage->text(), QStringLiteral("Civilian"));
    for (QLabel* l : {w->lblBaseSI, w->lblTotalSI, w->lblISTonnage, w->lblEngineTonnage, w->lblBridgeTonnage,
                      w->lblFreeTonnage, w->lblTotalTonnage})
        EXPECT_EQ(l->text(), QStringLiteral("0")) << l->objectName().toStdString();
    EXPECT_EQ(w->windowTitle(), QString());
    // Controls without behaviour are shown disabled.
    for (QWidget* c : std::initializer_list<QWidget*>{w->PButSave, w->PButClose, w->TName, w->scrlFuel, w->THS,
                                                      w->CBoxDHS, w->PButRemoveEQ, w->PButClearEQ,
                                                      w->PButAllocateWeapons, w->PButDelBay, w->Command1})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
}

// The cases run on one window, so each typed value replaces the one before it.
TEST_F(EditorWindow, TypedTonnageIsCorrectedWithOneBeep)
{
    newEditor();
    struct Case {
        const char* typed;
        const char* shown;
        int beeps;
    };
    // "abc" and "50" both come back as "100", the same as a value below the lowest tonnage.
    // "2000000" is cut to the highest, 1,000,000. Leading zeros are dropped without a beep.
    const Case cases[] = {{"00250", "250", 0}, {"abc", "100", 1}, {"2000000", "1000000", 1}, {"50", "100", 1},
                          {"5000", "5000", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The fake's beep counter only grows, so each case counts the beeps it added itself.
        const int before = prompts.fake.beeps;
        typeAndEnter(w->TTonnage, QLatin1String(c.typed));
        EXPECT_EQ(w->TTonnage->text(), QLatin1String(c.shown));
        EXPECT_EQ(prompts.fake.beeps - before, c.beeps);
        // The design's tonnage always equals the corrected text, never the typed one.
        EXPECT_EQ(w->DS->Tonnage, QString::fromLatin1(c.shown).toInt());
    }
    // After five typed tonnages the spinner still holds the window's starting 100.
    EXPECT_EQ(w->scrlTonnage->value(), 100) << "the text road leaves the spinner";
    // 5,000 tons at safe thrust 1: engine 325, structure 20, bridge 38.
    EXPECT_EQ(w->lblEngineTonnage->text(), QStringLiteral("325"));
    EXPECT_EQ(w->lblISTonnage->text(), QStringLiteral("20"));
    EXPECT_EQ(w->lblBridgeTonnage->text(), QStringLiteral("38"));
    // 325 + 20 + 38 = 383 tons used.
    EXPECT_EQ(w->lblTotalTonnage->text(), QStringLiteral("383"));
    // 5,000 - 383 = 4,617 tons left.
    EXPECT_EQ(w->lblFreeTonnage->text(), QStringLiteral("4617"));
    // The design is unnamed, so the title is only the space and star of an unsaved change.
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" *"));
}

// Thrust is held to 1 through 10, with one beep per correction. "2.5" stays as typed with no beep
// while SafeThrust becomes 2. Leading zeros are dropped silently.
TEST_F(EditorWindow, TypedThrustIsCorrectedAndAHalfPassesItsEvenNeighbour)
{
    newEditor();
    struct Case {
        const char* typed;
        const char* shown;
        int beeps;
        int16_t thrust;
    };
    const Case cases[] = {{"0", "1", 1, 1}, {"12", "10", 1, 10}, {"2.5", "2.5", 0, 2}, {"03", "3", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = prompts.fake.beeps;
        typeAndEnter(w->TThrust, QLatin1String(c.typed));
        EXPECT_EQ(w->TThrust->text(), QLatin1String(c.shown));
        EXPECT_EQ(prompts.fake.beeps - before, c.beeps);
        EXPECT_EQ(w->DS->SafeThrust, c.thrust);
        // The max thrust label follows the design after every case, beep or not.
        EXPECT_EQ(w->lblMaxThrust->text(), QString::number(w->DS->MaxThrust));
    }
}

// setText alone commits nothing; the click into the box does. Thrust 3 then gives max thrust 5,
// against 2 for thrust 1.
TEST_F(EditorWindow, AClickIntoABoxCommitsItsText)
{
    newEditor();
    w->TTonnage->setText(QStringLiteral("400"));
    QTest::mouseClick(w->TTonnage, Qt::LeftButton);
    EXPECT_EQ(w->DS->Tonnage, 400);
    w->TThrust->setText(QStringLiteral("3"));
    QTest::mouseClick(w->TThrust, Qt::LeftButton);
    EXPECT_EQ(w->DS->SafeThrust, 3);
    EXPECT_EQ(w->lblMaxThrust->text(), QStringLiteral("5"));
}

// From 32,767, two up clicks give 32,769. At 1,000,000 an up click stays there.
TEST_F(EditorWindow, TonnageSpinnerGoesBeyondSixteenBits)
{
    newEditor();
    w->scrlTonnage->setValue(32767);
    clickUp(w->scrlTonnage, 2);
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("32769"));
    EXPECT_EQ(w->DS->Tonnage, 32769);
    w->scrlTonnage->setValue(1000000);
    clickUp(w->scrlTonnage);
    EXPECT_EQ(w->DS->Tonnage, 1000000);
}

TEST_F(EditorWindow, ThrustChangesSetTheStructuralIntegrityToBasePlusExtra)
{
    // The thrust spinner to 10, then back to 9: the base falls to 14 and so
    // does the total, in the label and in the design alike.
    newEditor();
    w->scrlThrust->setValue(10);
    // At thrust 10 with no extra, the total is the base of 15.
    EXPECT_EQ(w->lblTotalSI->text(), QStringLiteral("15"));
    clickDown(w->scrlThrust);
    EXPECT_EQ(w->TThrust->text(), QStringLiteral("9"));
    EXPECT_EQ(w->lblBaseSI->text(), QStringLiteral("14"));
    EXPECT_EQ(w->lblTotalSI->text(), QStringLiteral("14"));
    EXPECT_EQ(w->DS->SIRating, 14);

    // Thrust 1 with 10 extra, then 10 typed: the typed road keeps the extra.
    DropshipWindowTest::newEditor();
    clickUp(w->scrlExtraSI, 10);
    // 2 base + 10 extra = 12.
    EXPECT_EQ(w->lblTotalSI->text(), QStringLiteral("12"));
    EXPECT_EQ(w->DS->SIRating, 12);
    typeAndEnter(w->TThrust, QStringLiteral("10"));
    EXPECT_EQ(w->scrlExtraSI->value(), 10);
    // Thrust 10 has a base of 15, so 15 + 10 = 25.
    EXPECT_EQ(w->lblTotalSI->text(), QStringLiteral("25"));
    EXPECT_EQ(w->DS->SIRating, 25);

    // The spinner road (from its own value, 1) resets the extra amount.
    clickUp(w->scrlThrust);
    EXPECT_EQ(w->TThrust->text(), QStringLiteral("2"));
    EXPECT_EQ(w->scrlExtraSI->value(), 0);
    // Thrust 2 has a base of 3, and the extra is now 0.
    EXPECT_EQ(w->lblTotalSI->text(), QStringLiteral("3"));
    EXPECT_EQ(w->DS->SIRating, 3);
    EXPECT_EQ(w->lblISTonnage->text(), QString::number(w->DS->ISTonnage));
}

// At 1,000 tons with nothing added the free tonnage is black and Timer1 stays off.
TEST_F(EditorWindow, FreeTonnageTurnsRedWhenOverweight)
{
    newEditor();
    typeAndEnter(w->TTonnage, QStringLiteral("1000"));
    EXPECT_EQ(w->freeTonnageColor(), QColor(0, 0, 0));
    EXPECT_FALSE(w->Timer1->isActive());
    // No control of the window reaches an overweight design; fuel tanks
    // set on the design itself do.
    w->DS->SetFuelTanks(990);
    // Retyping the same tonnage makes the window read the design again, now with the fuel.
    typeAndEnter(w->TTonnage, QStringLiteral("1000"));
    ASSERT_LT(w->DS->FreeTonnage, 0);
    EXPECT_EQ(w->lblFreeTonnage->text(), QString::number(w->DS->FreeTonnage));
    EXPECT_EQ(w->freeTonnageColor(), QColor(255, 0, 0));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" *"));
    // wSaved is 0 as well as the title showing " *".
    EXPECT_EQ(w->wSaved, 0);
}

// These controls are disabled in a new window. Setting their values from code still leaves the
// total and the fuel unchanged.
TEST_F(EditorWindow, InertControlsChangeNothing)
{
    newEditor();
    typeAndEnter(w->TTonnage, QStringLiteral("2000"));
    const QString total = w->lblTotalTonnage->text();
    w->scrlFuel->setValue(300);
    w->scrlHS->setValue(4);
    w->CBoxDHS->setChecked(true);
    EXPECT_EQ(w->lblTotalTonnage->text(), total);
    EXPECT_EQ(w->DS->FuelTonnage, 0);
}

} // namespace
