// The fighter editor window driven through its controls: set-up, the General
// page, the armor page, the equipment page, save with its refusals, print's
// checks, the cost report and closing.
#include "fighter_ui_fixture.h"

#include "core/errorreport.h"

#include "fighter_editor/fightereditorfactory.h"

#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "database/ui/newunitdialogs.h"
#include "database/ui/unitlistdialog.h"

#include "core/settings.h"
#include "core/ui/costdialog.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <limits>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <QToolButton>
#include <QTreeWidget>

namespace korvath::test {
namespace {

using Icon = UserPrompt::Icon;
using Answer = UserPrompt::Answer;

QStringList comboTexts(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

class FighterEditorTest : public FighterWindowTest {};

// The main road: a new aerospace fighter designed through the controls,
// its items placed into critical slots and the design saved.
TEST_F(FighterEditorTest, NewAerospaceFighterIsDesignedAllocatedAndSaved)
{
    const QString path = createDatabase();
    newEditor(ftrtype::Aerospace, 0, 2);
    const Fighter& f = *w->FTR;

    // Set-up for an Inner Sphere aerospace fighter.
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" *"));
    EXPECT_EQ(comboTexts(w->cmboEngType), (QStringList{"Fusion", "Fusion XL"}));
    EXPECT_EQ(w->cmboEngType->currentText(), QStringLiteral("Fusion"));
    EXPECT_EQ(f.EngineType, 1);
    EXPECT_EQ(f.HeatSinks, 10);
    EXPECT_EQ(f.TCLocation, 3);
    EXPECT_EQ(w->scrlArmorLoc[4]->minimum(), 10);
    EXPECT_EQ(f.CPArmor, 10);
    EXPECT_TRUE(w->CBoxTC->isHidden()); // Clan fighters only
    EXPECT_EQ(w->LTechBase->text(), QStringLiteral("Inner Sphere"));
    EXPECT_EQ(w->LFighterType->text(), QStringLiteral("Aerospace Fighter"));
    // The new design's engine is rated for the thrust shown: thrust 1 would
    // rate it below 5, so the thrust starts at 3.
    EXPECT_EQ(w->TThrust->text(), QStringLiteral("3"));
    EXPECT_EQ(f.EngineRating, 5);
    EXPECT_EQ(w->LEngineTonnage->text(), QStringLiteral("0.5"));

    typeInto(w->TName, QStringLiteral("Thalen"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Thalen *"));
    clickUp(w->scrlTonnage, 9);
    clickUp(w->scrlThrust, 2);
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("50"));
    EXPECT_EQ(f.Tonnage, 50);
    EXPECT_EQ(w->LOThrust->text(), QStringLiteral("8"));
    EXPECT_EQ(f.EngineRating, 150);
    EXPECT_EQ(w->LSIRating->text(), QStringLiteral("5"));

    w->SSTab1->setCurrentIndex(1);
    addItem(w, kISMediumLaser);
    addItem(w, kISMediumLaser);
    addItem(w, kISAC5Ammo);
    addItem(w, kISAC5Ammo);
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Not Allocated: AC/5 Ammo (#1), AC/5 Ammo (#2), Medium Laser "
                                                   "(#1), Medium Laser (#2)"));
    EXPECT_EQ(w->LWeaponTonnage->text(), QStringLiteral("4"));
    EXPECT_EQ(w->LWeaponHeat->text(), QStringLiteral("6"));

    w->SSTab1->setCurrentIndex(2);
    armorAllPlaced(w, 4);
    EXPECT_EQ(w->LArmorPoints->text(), QStringLiteral("32"));
    EXPECT_EQ(w->LArmorRemaining->text(), QStringLiteral("0"));
    EXPECT_EQ(w->LArmorAllocated->text(), QStringLiteral("32 + 10"));

    w->SSTab1->setCurrentIndex(1);
    allocate(w, {{"Medium Laser (#1)", 1}, {"Medium Laser (#2)", 2}, {"AC/5 Ammo (#1)", 0}, {"AC/5 Ammo (#2)", 0}});
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: AC/5 Ammo (#1), AC/5 Ammo (#2); Left Wing: Medium Laser "
                                                   "(#1); Right Wing: Medium Laser (#2)"));
    // Both tons of ammunition share the nose's first slot.
    const auto placed = items(f);
    ASSERT_EQ(placed.size(), 4u);
    for (const FtrWeaponEntry& e : placed) {
        if (e.WeaponIdx == kISAC5Ammo)
            EXPECT_EQ(std::make_pair(e.Location, e.CritSlot), std::make_pair(int16_t(0), int16_t(0)));
        else
            EXPECT_EQ(e.CritSlot, 0);
    }
    EXPECT_EQ(w->LTonnageFree->text(), QStringLiteral("35.5"));
    EXPECT_EQ(w->freeTonnageColor(), QColor(0, 0, 0));

    click(w->PButSave);
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.front().text.toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Thalen"));
    EXPECT_EQ(w->wSaved, -1);

    // The file holds the design with its slots.
    ASSERT_TRUE(zDatabase().open(path));
    ASSERT_GE(gFighters.count(), 1);
    const Fighter& stored = gFighters[0];
    EXPECT_EQ(stored.Name, QStringLiteral("Thalen"));
    EXPECT_EQ(stored.Tonnage, 50);
    EXPECT_EQ(items(stored), placed);
}

TEST_F(FighterEditorTest, ConventionalFighterSetUp)
{
    newEditor(ftrtype::Conventional, 0, 1);
    EXPECT_EQ(comboTexts(w->cmboEngType), (QStringList{"I.C.E.", "Fusion"}));
    EXPECT_EQ(w->FTR->EngineType, 0);
    EXPECT_TRUE(w->scrlHS->isHidden());
    EXPECT_FALSE(w->CBoxVTOLJets->isHidden());
    EXPECT_FALSE(w->LPowerAmpDesc->isHidden());
    EXPECT_EQ(w->LCockpitDesc->text(), QStringLiteral("Controls"));
    EXPECT_EQ(w->LWeaponHeatDesc->text(), QStringLiteral("Energy Weapon Heat"));
    EXPECT_EQ(w->scrlTonnage->maximum(), 50);
    EXPECT_EQ(w->scrlArmorLoc[4]->minimum(), 0);
    EXPECT_TRUE(w->cmboArmorType->isHidden()); // tech level 1: normal armor only
    clickUp(w->scrlTonnage, 20);
    EXPECT_EQ(w->FTR->Tonnage, 50);

    // Typed tonnage stops at 50; "007" is no multiple of 5.
    prompts.fake.beeps = 0;
    typeInto(w->TTonnage, QStringLiteral("75"));
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("50"));
    EXPECT_EQ(prompts.fake.beeps, 1);
    typeInto(w->TTonnage, QStringLiteral("007"));
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("5"));
    EXPECT_EQ(w->FTR->Tonnage, 5);
    EXPECT_EQ(prompts.fake.beeps, 2);
    typeInto(w->TTonnage, QStringLiteral("010"));
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("10"));
    EXPECT_EQ(w->FTR->Tonnage, 10);
    EXPECT_EQ(prompts.fake.beeps, 2);
}

TEST_F(FighterEditorTest, ThrustIsSteppedToKeepTheEngineRatingLegal)
{
    newEditor(ftrtype::Aerospace, 1, 2);
    clickUp(w->scrlTonnage, 9); // 50 tons
    typeInto(w->TThrust, QStringLiteral("10"));
    EXPECT_EQ(w->FTR->EngineRating, 400);
    // 55 tons at thrust 10 would rate the engine at 440: the thrust comes
    // down one step, to 9 (rating 385).
    clickUp(w->scrlTonnage);
    EXPECT_EQ(w->FTR->CruiseSpeed, 9);
    EXPECT_EQ(w->TThrust->text(), QStringLiteral("9"));
    EXPECT_EQ(w->LOThrust->text(), QStringLiteral("14"));
    EXPECT_EQ(w->FTR->EngineRating, 385);
    // Thrust 2 rates it at 0: back to 3.
    typeInto(w->TThrust, QStringLiteral("2"));
    EXPECT_EQ(w->FTR->CruiseSpeed, 3);
    // Typed thrust stops at 30, although the spinner reaches 45.
    prompts.fake.beeps = 0;
    typeInto(w->TThrust, QStringLiteral("40"));
    EXPECT_EQ(w->TThrust->text(), QStringLiteral("9")); // 30, then stepped down to a legal rating
    EXPECT_EQ(prompts.fake.beeps, 1);
    EXPECT_EQ(w->scrlThrust->maximum(), 45);
}

TEST_F(FighterEditorTest, NumbersUseTheUsersDecimalSeparator)
{
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    newEditor(ftrtype::Aerospace, 0, 2);
    clickUp(w->scrlTonnage); // 10 tons: engine 0.5, cockpit 3
    clickUp(w->scrlFuel, 6);
    EXPECT_EQ(w->LTonnageFree->text(), QStringLiteral("0,5"));
    EXPECT_EQ(w->LEngineTonnage->text(), QStringLiteral("0,5"));
    w->SSTab1->setCurrentIndex(2);
    clickUp(w->scrlArmorTonnage, 2);
    EXPECT_EQ(w->LArmorTonnage->text(), QStringLiteral("1"));
    EXPECT_EQ(w->LTonnageFree->text(), QStringLiteral("-0,5"));
    w->TName->setText(QStringLiteral("Komma"));
    w->zValidateSave();
    ASSERT_FALSE(prompts.fake.shown.empty());
    EXPECT_TRUE(prompts.fake.shown.back().text.contains(QStringLiteral("overweight by 0,5")))
        << prompts.fake.shown.back().text.toStdString();
}

// A stored armor tonnage the spinner cannot show stops the opening: no
// window is left, and the open command reports the failure once.
TEST_F(FighterEditorTest, ArmorTonnageTheWindowCannotShowStopsTheOpening)
{
    for (double tons : {std::numeric_limits<double>::quiet_NaN(), 1e30, -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(tons);
        Fighter stored;
        newDesign(stored, ftrtype::Aerospace, 50, 5);
        stored.Name = QStringLiteral("Odd");
        stored.ArmorTonnage = tons;
        const auto before = QApplication::topLevelWidgets().size();
        FighterEditorWindows windows;
        try {
            windows.createFighterEditor(zCopyFighter(stored), false);
            ADD_FAILURE() << "the window opened";
        } catch (const std::exception& e) {
            EXPECT_EQ(fighterErrorInfo(e).number, ErrorInfo(err::Overflow).number);
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// The equipment trees show whole names: no "…", the column as wide as its
// widest text.
TEST_F(FighterEditorTest, EquipmentTreesShowWholeNames)
{
    newEditor(ftrtype::Aerospace, 0, 2);
    w->SSTab1->setCurrentIndex(1);
    for (QTreeWidget* tree : {w->tvAvailEQ, w->tvSelEQ})
        EXPECT_EQ(tree->textElideMode(), Qt::ElideNone);
    QTreeWidget* tree = w->tvAvailEQ;
    tree->expandAll();
    QApplication::processEvents();
    int widest = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
            widest = std::max(widest, tree->fontMetrics().horizontalAdvance(tree->topLevelItem(i)->child(j)->text(0)));
    EXPECT_GE(tree->columnWidth(0), widest + tree->indentation());
}

// The name box takes what the record keeps, as the vehicle's does.
TEST_F(FighterEditorTest, NameBoxTakesFiftyCharacters)
{
    newEditor(ftrtype::Aerospace, 0, 2);
    w->TName->setFocus();
    QTest::keyClicks(w->TName, QString(60, QLatin1Char('x')));
    EXPECT_EQ(w->TName->text().size(), 50);
    EXPECT_EQ(w->FTR->Name.size(), 50);
}

TEST_F(FighterEditorTest, FreeTonnageRedWhenOverAndFlashingFromATon)
{
    newEditor(ftrtype::Aerospace, 0, 2);
    clickUp(w->scrlTonnage); // 10 tons: engine 0.5, cockpit 3
    clickUp(w->scrlFuel, 6);
    EXPECT_EQ(w->LTonnageFree->text(), QStringLiteral("0.5"));
    EXPECT_EQ(w->freeTonnageColor(), QColor(0, 0, 0));
    w->SSTab1->setCurrentIndex(2);
    clickUp(w->scrlArmorTonnage, 1);
    EXPECT_EQ(w->LTonnageFree->text(), QStringLiteral("0"));
    EXPECT_EQ(w->freeTonnageColor(), QColor(0, 0, 0));
    clickUp(w->scrlArmorTonnage, 1);
    EXPECT_EQ(w->LTonnageFree->text(), QStringLiteral("-0.5"));
    EXPECT_EQ(w->freeTonnageColor(), QColor(255, 0, 0));
    EXPECT_FALSE(w->Timer1->isActive());
    // The flash turns the colour at each tick of the timer: the test waits
    // for the first tick itself, however late a loaded machine brings it.
    QSignalSpy tick(w->Timer1, &QTimer::timeout);
    clickUp(w->scrlArmorTonnage, 1);
    EXPECT_EQ(w->LTonnageFree->text(), QStringLiteral("-1"));
    EXPECT_TRUE(w->Timer1->isActive());
    if (tick.isEmpty()) {
        ASSERT_TRUE(tick.wait(30000));
    }
    ASSERT_EQ(tick.size(), 1);
    EXPECT_EQ(w->freeTonnageColor(), QColor(0, 255, 0));
    clickDown(w->scrlArmorTonnage, 3);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w->freeTonnageColor(), QColor(0, 0, 0));
}

TEST_F(FighterEditorTest, ArmorPageMirrorsTheWingsAndKeepsTheCockpitFloor)
{
    newEditor(ftrtype::Aerospace, 1, 2);
    w->SSTab1->setCurrentIndex(2);
    clickUp(w->scrlArmorTonnage, 4); // 2 tons: 32 points
    EXPECT_EQ(w->LArmorTonnage->text(), QStringLiteral("2"));
    EXPECT_EQ(w->LArmorAllocated->text(), QStringLiteral("0 + 10"));
    EXPECT_EQ(w->LArmorRemaining->text(), QStringLiteral("32"));

    clickUp(w->scrlArmorLoc[1]);
    EXPECT_EQ(w->FTR->LeftArmor, 1);
    EXPECT_EQ(w->FTR->RightArmor, 1);
    EXPECT_EQ(w->TArmorLoc[2]->text(), QStringLiteral("1"));
    EXPECT_EQ(w->LArmorAllocated->text(), QStringLiteral("2 + 10"));
    EXPECT_EQ(w->LActiveArmorLoc->text(), QStringLiteral("Left Wing"));

    // The cockpit cannot go below its 10 free points.
    clickDown(w->scrlArmorLoc[4]);
    EXPECT_EQ(w->FTR->CPArmor, 10);
    EXPECT_EQ(w->LActiveArmorLoc->text(), QStringLiteral("Cockpit"));
    // Changing the page names no location.
    w->SSTab1->setCurrentIndex(0);
    EXPECT_EQ(w->LActiveArmorLoc->text(), QStringLiteral("<none>"));
    w->SSTab1->setCurrentIndex(2);

    // 30 points left: the nose may take them all, each wing 15.
    EXPECT_EQ(w->scrlArmorLoc[0]->maximum(), 30);
    EXPECT_EQ(w->scrlArmorLoc[1]->maximum(), 16);
    prompts.fake.beeps = 0;
    typeInto(w->TArmorLoc[0], QStringLiteral("99"));
    EXPECT_EQ(w->TArmorLoc[0]->text(), QStringLiteral("30"));
    EXPECT_EQ(w->FTR->FrontArmor, 30);
    EXPECT_EQ(prompts.fake.beeps, 1);
    // Nothing left: a wing cannot rise; a cockpit typed as "x" takes its floor.
    clickUp(w->scrlArmorLoc[2]);
    EXPECT_EQ(w->FTR->RightArmor, 1);
    typeInto(w->TArmorLoc[4], QStringLiteral("x"));
    EXPECT_EQ(w->TArmorLoc[4]->text(), QStringLiteral("10"));
    EXPECT_EQ(prompts.fake.beeps, 2);
    EXPECT_EQ(w->LArmorRemaining->text(), QStringLiteral("0"));

    // Less armor leaves more placed than bought: the spinners keep their
    // values, the cockpit keeps its floor.
    clickDown(w->scrlArmorTonnage, 4);
    EXPECT_EQ(w->LArmorRemaining->text(), QStringLiteral("-32"));
    EXPECT_EQ(w->scrlArmorLoc[0]->value(), 30);
    EXPECT_EQ(w->scrlArmorLoc[4]->minimum(), 10);
    EXPECT_EQ(w->scrlArmorLoc[4]->maximum(), 10);
}

// Double heat sinks are stored and priced, and the targeting computer's place
// decides which slot it takes: both are changes to save.
TEST_F(FighterEditorTest, DoubleHeatSinksAndComputerPlaceMarkTheDesignUnsaved)
{
    newEditor(ftrtype::Aerospace, 1, 2);
    click(w->CBoxTC);
    EXPECT_FALSE(w->cmboTCLocation->isHidden());
    EXPECT_EQ(w->FTR->HasTC, -1);
    EXPECT_EQ(w->FTR->TCLocation, 3);
    w->zSetSaved(true);
    w->SSTab1->setCurrentIndex(2);
    click(w->CBoxDHS);

    EXPECT_EQ(w->FTR->HeatSinkType, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" *"));
    w->zSetSaved(true);
    w->SSTab1->setCurrentIndex(0);
    w->cmboTCLocation->setCurrentIndex(1);
    EXPECT_EQ(w->FTR->TCLocation, 1);
    EXPECT_EQ(w->wSaved, 0);
    click(w->CBoxTC);
    EXPECT_TRUE(w->cmboTCLocation->isHidden());
    EXPECT_EQ(w->FTR->HasTC, 0);
}

TEST_F(FighterEditorTest, EquipmentPageOffersWhatTheFighterMayCarry)
{
    newEditor(ftrtype::Aerospace, 0, 2);
    w->SSTab1->setCurrentIndex(1);
    // Inner Sphere up to level 2, restriction 0 or 3: the laser, the
    // ammunition and the LRM; never the Clan entries or the naval gun.
    EXPECT_EQ(treeText(w->tvAvailEQ), QStringLiteral("Energy Weapons: Medium Laser; Ballistic Weapons: ; Missile "
                                                     "Weapons: LRM 10; Equipment: ; Ammunition: AC/5 Ammo"));
    click(w->CBoxShowEQ[2]);
    EXPECT_EQ(treeText(w->tvAvailEQ), QStringLiteral("Energy Weapons: Medium Laser; Ballistic Weapons: ; Equipment: ; "
                                                     "Ammunition: AC/5 Ammo"));
    click(w->CBoxShowEQ[2]);
    EXPECT_TRUE(treeText(w->tvAvailEQ).startsWith(QStringLiteral("Energy Weapons: Medium Laser; Ballistic Weapons: ; "
                                                                  "Missile Weapons: LRM 10;")));

    // A category node beeps; no selection does nothing.
    prompts.fake.beeps = 0;
    ASSERT_TRUE(selectNode(w->tvAvailEQ, QStringLiteral("Energy Weapons")));
    click(w->PButAddEQ);
    EXPECT_EQ(prompts.fake.beeps, 1);
    w->tvAvailEQ->clearSelection();
    click(w->PButAddEQ);
    EXPECT_EQ(w->FTR->WeaponCount(), 0);

    // Nothing to allocate.
    click(w->PButAllocatedEQ);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("No equipment"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("You have no equipment to allocated."));

    // Copies number from 1; a removed copy's number is taken again.
    for (int i = 0; i < 3; ++i)
        addItem(w, kISMediumLaser);
    ASSERT_TRUE(selectNode(w->tvSelEQ, QStringLiteral("w%1-1").arg(kISMediumLaser)));
    click(w->PButRemoveEQ);
    addItem(w, kISMediumLaser);
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Not Allocated: Medium Laser (#1), Medium Laser (#2), Medium Laser "
                                                   "(#3)"));
    click(w->PButClearEQ);
    EXPECT_EQ(w->tvSelEQ->topLevelItemCount(), 0);
}

// The record keeps the name in Windows-1252: the box refuses any other
// character as it is typed, with a beep, and Save refuses a name that still
// holds one (put there by the program), naming it; nothing is stored then,
// and what is stored is what the box shows.
TEST_F(FighterEditorTest, NameHoldsOnlyCharactersTheRecordCanStore)
{
    const QString path = createDatabase();
    newEditor(ftrtype::Aerospace, 0, 2);
    clickUp(w->scrlTonnage); // 10 tons: a design that saves
    w->TName->setFocus();
    const QString typed = QString::fromUtf8("Grün \"Q\" 漢字 Tank");
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, w->TName, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(w->TName->text(), QString::fromUtf8("Grün \"Q\"  Tank"));
    EXPECT_EQ(w->FTR->Name, w->TName->text());
    EXPECT_EQ(prompts.fake.beeps, 2);

    w->TName->setText(QString::fromUtf8("Grün 漢字 Tank"));
    click(w->PButSave);
    ASSERT_FALSE(prompts.fake.shown.empty());
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Invalid name"));
    EXPECT_EQ(prompts.fake.shown.back().icon, Icon::Critical);
    EXPECT_EQ(prompts.fake.shown.back().text,
              QString::fromUtf8("The name of this fighter contains characters that cannot be stored in the database: "
                                "漢 (U+6F22), 字 (U+5B57). Please remove them before saving."));
    EXPECT_EQ(w->wSaved, 0);

    // A line break stored before the box refused it: Save names it too.
    w->TName->setText(QStringLiteral("Grey\nWolf"));
    click(w->PButSave);
    EXPECT_EQ(prompts.fake.shown.back().text,
              QStringLiteral("The name of this fighter contains characters that cannot be stored in the database: "
                             "\n (U+000A). Please remove them before saving."));
    EXPECT_EQ(w->wSaved, 0);

    // The one design in the file is the one saved next, under the name shown.
    w->TName->setText(QString::fromUtf8("Grün \"Q\" Tank"));
    const auto before = prompts.fake.shown.size();
    click(w->PButSave);
    EXPECT_EQ(prompts.fake.shown.size(), before);
    EXPECT_EQ(w->wSaved, -1);
    ASSERT_TRUE(zDatabase().open(path));
    ASSERT_EQ(gFighters.count(), 1);
    EXPECT_EQ(gFighters[0].Name, w->TName->text());
}

// An item stored at a location the editor can neither list nor move (a
// weapon at the internal location, which only cargo takes) opens
// unallocated with a log line, and can then be placed. The window opens
// changed (" *"), so that the user is asked to store the correction rather
// than meeting it and its log line again at every opening; a fighter
// without such an item opens saved.
TEST_F(FighterEditorTest, ItemAtALocationTheEditorCannotMoveOpensUnallocatedAndUnsaved)
{
    struct Case {
        const char* what;
        int16_t type;
        bool misplaced;
    };
    const Case cases[] = {
        {"aerospace", ftrtype::Aerospace, true},
        {"omni", ftrtype::Omni, true},
        {"aerospace, every item in its place", ftrtype::Aerospace, false},
        {"omni, every item in its place", ftrtype::Omni, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLogFile() = dir.file(QStringLiteral("test.log"));
        QFile::remove(gLogFile());
        Fighter stored;
        newDesign(stored, c.type, 50, 5);
        stored.Name = QStringLiteral("Tern");
        stored.AddWeapon(kMediumLaser);
        stored.UpdateWeaponLocation(0, c.misplaced ? ftrloc::Internal : ftrloc::Nose, c.misplaced ? -1 : 0);
        stored.AddWeapon(kCargoSpace);
        stored.CalcTotalTonnage();
        openEditor(stored);
        QFile log(gLogFile());
        gLogFile().clear();
        if (!c.misplaced) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Tern"));
            EXPECT_EQ(w->wSaved, -1);
            EXPECT_FALSE(log.exists());
            continue;
        }
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Tern *"));
        EXPECT_EQ(w->wSaved, 0);
        EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Not Allocated: Medium Laser (#1); Internal: Cargo Space (#1)"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), QByteArray("Open Fighter: 'Medium Laser (#1)' of 'Tern' is not allocated: location 6 "
                                            "(internal) holds only cargo.\r\n"));

        allocate(w, {{"Medium Laser (#1)", 0}});
        EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: Medium Laser (#1); Internal: Cargo Space (#1)"));
        EXPECT_EQ(w->FTR->WcUnallocatedWeapons(), 0);
    }
}

TEST_F(FighterEditorTest, CargoGoesInternalAndTheSettingExpandsTheTree)
{
    newEditor(ftrtype::Aerospace, 1, 2);
    const int16_t saved = gExpandSel;
    gExpandSel = 1;
    addItem(w, kCargoSpace);
    addItem(w, kMediumLaser);
    gExpandSel = saved;
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Not Allocated: Medium Laser (#1); Internal: Cargo Space (#1)"));
    EXPECT_TRUE(w->tvSelEQ->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(w->tvSelEQ->topLevelItem(1)->isExpanded());
}

TEST_F(FighterEditorTest, SaveRefusalsInOrderWithTheirTexts)
{
    createDatabase();
    newEditor(ftrtype::Aerospace, 0, 2);
    clickUp(w->scrlTonnage); // 10 tons; engine 0.5 and cockpit 3
    auto lastShown = [&] { return prompts.fake.shown.back(); };

    typeInto(w->TName, QStringLiteral("   "));
    click(w->PButSave);
    EXPECT_EQ(w->TName->text(), QString());
    EXPECT_EQ(lastShown().title, QStringLiteral("No name"));
    EXPECT_EQ(lastShown().text, QStringLiteral("You must supply a name for this fighter!"));
    EXPECT_EQ(lastShown().icon, Icon::Critical);

    typeInto(w->TName, QStringLiteral(" Gull "));
    clickUp(w->scrlFuel, 7); // 10.5 tons
    click(w->PButSave);
    EXPECT_EQ(w->TName->text(), QStringLiteral("Gull"));
    EXPECT_EQ(lastShown().title, QStringLiteral("Overweight"));
    EXPECT_EQ(lastShown().text, QStringLiteral("This fighter is overweight by 0.5 tons."));
    EXPECT_EQ(lastShown().icon, Icon::Information);

    clickDown(w->scrlFuel, 2);
    clickUp(w->scrlArmorTonnage); // 8 points, none placed
    click(w->PButSave);
    EXPECT_EQ(lastShown().title, QStringLiteral("Armor remaining"));
    EXPECT_EQ(lastShown().text, QStringLiteral("You have not allocated all of your armor. Please do so before saving."));

    clickUp(w->scrlArmorLoc[0], 8);
    clickDown(w->scrlArmorTonnage); // 8 placed, none bought
    click(w->PButSave);
    EXPECT_EQ(lastShown().title, QStringLiteral("Armor over-allocated"));

    clickDown(w->scrlArmorLoc[0], 8);
    addItem(w, kISMediumLaser);
    click(w->PButSave);
    EXPECT_EQ(lastShown().title, QStringLiteral("Unallocated equipment"));
    EXPECT_EQ(lastShown().text, QStringLiteral("There are weapons and equipment that are not yet allocated. Please "
                                               "allocate these before saving."));
    EXPECT_EQ(w->wSaved, 0);

    allocate(w, {{"Medium Laser (#1)", 3}});
    const auto before = prompts.fake.shown.size();
    click(w->PButSave);
    EXPECT_EQ(prompts.fake.shown.size(), before);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Gull"));
}

TEST_F(FighterEditorTest, PrintNeedsASavedDesignWithEveryItemAllocated)
{
    int printed = 0;
    frmFtr::setPrintRoutine([&](Fighter&, QWidget*) { ++printed; });
    // A stored design with an item left unallocated (an older file may hold
    // one): it opens saved.
    Fighter stored;
    newDesign(stored, ftrtype::Aerospace, 50, 5, 0, 2);
    stored.Name = QStringLiteral("Wren");
    stored.AddWeapon(kISMediumLaser);
    stored.CalcTotalTonnage();
    openEditor(stored);
    ASSERT_TRUE(w->PButPrint->isEnabled());
    EXPECT_EQ(w->wSaved, -1);
    click(w->PButPrint);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Unallocated equipment"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("There are weapons and equipment that are not yet allocated. "
                                                         "Please allocate these before printing."));
    w->zSetSaved(false);
    click(w->PButPrint);
    EXPECT_EQ(prompts.fake.shown[1].title, QStringLiteral("Save fighter"));
    EXPECT_EQ(prompts.fake.shown[1].text, QStringLiteral("Please save this fighter before printing."));
    EXPECT_EQ(printed, 0);

    // Without a print routine the button is disabled.
    frmFtr::setPrintRoutine({});
    frmFtr other;
    EXPECT_FALSE(other.PButPrint->isEnabled());
}

TEST_F(FighterEditorTest, OpenedFighterShowsItsStoredValues)
{
    Fighter stored;
    newDesign(stored, ftrtype::Aerospace, 45, 5, 1, 2);
    stored.Name = QStringLiteral("Heron");
    stored.SetHeatSinks(20);
    stored.SetFuelTonnage(4);
    stored.SetTCStatus(1);
    stored.SetTCLocation(1);
    stored.SetArmorTonnage(2);
    stored.SetArmorLoc(4, 12);
    stored.SetArmorLoc(1, 15);
    stored.SetArmorLoc(2, 15);
    stored.CalcTotalTonnage();
    openEditor(stored);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Heron"));
    EXPECT_EQ(w->wSaved, -1);
    EXPECT_EQ(w->scrlHS->value(), 20);
    EXPECT_EQ(w->LHS->text(), QStringLiteral("20"));
    EXPECT_EQ(w->LFuelTonnage->text(), QStringLiteral("4"));
    EXPECT_TRUE(w->CBoxTC->isChecked());
    EXPECT_EQ(w->cmboTCLocation->currentText(), QStringLiteral("Left Wing"));
    EXPECT_FALSE(w->cmboTCLocation->isHidden());
    EXPECT_EQ(w->FTR->TCLocation, 1);
    EXPECT_EQ(w->TThrust->text(), QStringLiteral("5"));
    EXPECT_EQ(w->scrlArmorTonnage->value(), 4);
    EXPECT_EQ(w->TArmorLoc[1]->text(), QStringLiteral("15"));
    EXPECT_EQ(w->LArmorAllocated->text(), QStringLiteral("32 + 10"));
    // The next click on the heat-sink spinner goes from the stored count.
    clickUp(w->scrlHS);
    EXPECT_EQ(w->FTR->HeatSinks, 21);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Heron *"));
}

TEST_F(FighterEditorTest, CostReportOfAnAerospaceFighter)
{
    newEditor(ftrtype::Aerospace, 0, 2);
    clickUp(w->scrlTonnage, 9);
    clickUp(w->scrlThrust, 2);
    clickUp(w->scrlArmorTonnage, 10);
    QStringList parts;
    QString multiplier, total, caption;
    bool cvShown = true;
    frmFtr::setCostShower([&](frmCost& dlg) {
        for (int i = 0; i < dlg.lvParts->topLevelItemCount(); ++i)
            parts << dlg.lvParts->topLevelItem(i)->text(0) + QLatin1Char('=') + dlg.lvParts->topLevelItem(i)->text(1);
        multiplier = dlg.lVhlMultiplier->text();
        total = dlg.lTotalCost->text();
        caption = dlg.Label26->text();
        cvShown = !dlg.lCV->isHidden();
    });
    click(w->PButCost);
    EXPECT_EQ(parts, (QStringList{"150 power rated fusion power plant=500000", "Cockpit=200000",
                                  "Structural Integrity=250000", "10 heat sinks=0", "5 tons armor (normal)=100000",
                                  "Sensors=100000", "Life Support=50000"}));
    EXPECT_EQ(multiplier, QStringLiteral("x 1.25"));
    EXPECT_EQ(total, QStringLiteral("1500000"));
    EXPECT_EQ(caption, QStringLiteral("Fighter Cost:"));
    EXPECT_FALSE(cvShown);
}

TEST_F(FighterEditorTest, ClosingAnUnsavedWindowAsks)
{
    createDatabase();
    newEditor(ftrtype::Aerospace, 0, 2);
    prompts.fake.answers = {Answer::Cancel};
    EXPECT_FALSE(w->close());
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Save?"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("This fighter is not yet saved, would you like to save it?"));
    EXPECT_EQ(prompts.fake.shown[0].buttons, UserPrompt::Buttons::YesNoCancel);
    EXPECT_TRUE(prompts.fake.shown[0].atStake) << "No discards the design";

    // Yes on a design without a name: the name message, and it stays open.
    prompts.fake.answers = {Answer::Yes};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("No name"));
    ASSERT_FALSE(w.isNull());

    prompts.fake.answers = {Answer::No};
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

} // namespace
} // namespace korvath::test

namespace korvath::test {
namespace {

// A new editor, and one opened on a stored fighter, start with the focus in
// the Name box: a name typed at once is kept.
TEST_F(FighterEditorTest, FocusStartsInTheNameBox)
{
    Fighter stored;
    newDesign(stored, ftrtype::Aerospace, 50, 5);
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "stored" : "new");
        frmFtr* editor = opened ? openEditor(stored) : newEditor(ftrtype::Aerospace, 0, 2);
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        ASSERT_EQ(QApplication::focusWidget(), editor->TName);
        editor->TName->clear();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Swift"));
        EXPECT_EQ(editor->TName->text(), QStringLiteral("Swift"));
    }
}

// The Equipment Allocation dialog and the Weapon Data window open over their
// editor, centred on it and transient for it, however many editors shared
// the Weapon Data window before, and give the focus back to it as they go.
TEST_F(FighterEditorTest, DialogsOpenOverTheirEditor)
{
    newEditor(ftrtype::Aerospace, 0, 2);
    QPointer<frmFtr> first = w;
    w = nullptr; // the fixture's next window must not delete the first
    newEditor(ftrtype::Aerospace, 0, 2);
    QPointer<frmFtr> second = w;
    second->move(first->x() + 200, first->y() + 150);
    for (frmFtr* editor : {first.data(), second.data(), first.data()}) {
        ASSERT_TRUE(editor);
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        addItem(editor, kISMediumLaser);
        struct Step {
            const char* what;
            std::function<void()> open;
        };
        const Step steps[] = {
            {"allocation", [&] { click(editor->PButAllocatedEQ); }},
            {"weapon data", [&] {
                 ASSERT_TRUE(selectNode(editor->tvAvailEQ, QStringLiteral("w%1").arg(kISMediumLaser)));
                 emit editor->tvAvailEQ->itemDoubleClicked(editor->tvAvailEQ->currentItem(), 0);
             }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            bool shown = false;
            QPoint place, centred;
            QWidget* parent = nullptr;
            QWindow* transientFor = nullptr;
            QWidget* activeAsItWent = nullptr;
            onNextModal([&](QWidget* dialog) {
                shown = true;
                // Which window is active once the dialog's window is about
                // to leave the screen, with the window system's answers in.
                QObject::connect(dialog->windowHandle(), &QWindow::visibleChanged, dialog, [&](bool visible) {
                    if (visible)
                        return;
                    QCoreApplication::processEvents();
                    activeAsItWent = QApplication::activeWindow();
                });
                parent = dialog->parentWidget();
                transientFor = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
                place = dialog->pos();
                centred = placeOverOwner(editor, dialog->size());
                static_cast<QDialog*>(dialog)->done(0);
                dialog->hide();
            });
            step.open();
            QApplication::processEvents();
            ASSERT_TRUE(shown);
            EXPECT_EQ(parent, editor);
            EXPECT_EQ(transientFor, editor->windowHandle());
            EXPECT_EQ(place, centred);
            // The editor has the focus before the dialog's window is gone:
            // a window manager finds no focus to hand to another window
            // (openbox gave it to the main window).
            EXPECT_EQ(activeAsItWent, editor);
        }
    }
    for (frmFtr* editor : {first.data(), second.data()}) {
        editor->wSaved = kTrue;
        editor->close();
    }
}

// The main window's New Fighter and Open Fighter commands get their windows
// from the fighter editor once it is registered.
TEST_F(FighterEditorTest, MainWindowCommandsGetTheFighterEditor)
{
    setFighterEditorFactory(nullptr);
    frmMain main;
    auto* commands = new DatabaseCommands(main);
    EXPECT_FALSE(main.command(QStringLiteral("mnuFIghterNew"))->isEnabled());
    registerFighterEditor();
    commands->refreshCommands();
    for (const char* name : {"mnuFIghterNew", "butNewFtr", "mnuFighterOpen", "butOpenFtr"})
        EXPECT_TRUE(main.command(QLatin1String(name))->isEnabled()) << name;

    // A new design: set up, unsaved, not yet shown.
    QWidget* made = fighterEditorFactory()->createFighterEditor(zCreateFighter(ftrtype::Aerospace, 0, 2), true);
    w = qobject_cast<frmFtr*>(made);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" *"));
    EXPECT_EQ(w->FTR->HeatSinks, 10);
    EXPECT_EQ(w->FTR->frm, static_cast<FighterEditorLink*>(w.data()));

    // An opened one: filled and saved.
    Fighter stored;
    newDesign(stored, ftrtype::Conventional, 30, 6, 0, 2);
    stored.Name = QStringLiteral("Swift");
    stored.CalcTotalTonnage();
    delete w.data();
    w = qobject_cast<frmFtr*>(fighterEditorFactory()->createFighterEditor(zCopyFighter(stored), false));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Swift"));
    EXPECT_EQ(w->wSaved, -1);
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("30"));
    setFighterEditorFactory(nullptr);
}

// The whole road through the main window: New Fighter with its dialog, the
// design saved from its editor, Open Fighter with the fighter list.
TEST_F(FighterEditorTest, NewAndOpenFighterThroughTheMainWindow)
{
    frmMain main;
    registerFighterEditor();
    new DatabaseCommands(main);
    const QString path = dir.file(QStringLiteral("road.krd"));
    ASSERT_TRUE(zDatabase().create(path));
    auto editors = [] {
        QList<frmFtr*> out;
        for (QWidget* win : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<frmFtr*>(win); e && e->isVisible())
                out << e;
        return out;
    };

    onNextModal([](QWidget* dlg) {
        auto* dialog = qobject_cast<frmNFtr*>(dlg);
        ASSERT_NE(dialog, nullptr);
        dialog->cmboBase()->setCurrentIndex(1);
        dialog->cmboType()->setCurrentIndex(1);
        QTest::mouseClick(dialog->PButCreate(), Qt::LeftButton);
    });
    main.command(QStringLiteral("butNewFtr"))->trigger();
    ASSERT_EQ(editors().size(), 1);
    w = editors().first();
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" *"));
    EXPECT_EQ(w->LTechBase->text(), QStringLiteral("Clan"));
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    typeInto(w->TName, QStringLiteral("Petrel"));
    click(w->PButSave);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Petrel"));
    ASSERT_EQ(gFighters.count(), 1);

    onNextModal([](QWidget* dlg) {
        auto* list = qobject_cast<frmFOpen*>(dlg);
        ASSERT_NE(list, nullptr);
        QTreeWidget* rows = list->lvFTRs();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualItemRect(rows->topLevelItem(0)).center());
        QTest::mouseClick(list->PButOpen(), Qt::LeftButton);
    });
    main.command(QStringLiteral("butOpenFtr"))->trigger();
    const QList<frmFtr*> open = editors();
    ASSERT_EQ(open.size(), 2);
    frmFtr* second = open.first() == w ? open.last() : open.first();
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Petrel"));
    EXPECT_EQ(second->wSaved, -1);
    EXPECT_NE(second->FTR, w->FTR);
    delete second;
    setFighterEditorFactory(nullptr);
}

// Open Fighter on a stored design with an armor tonnage that is not a
// number: one report, and no editor.
TEST_F(FighterEditorTest, OpenFighterWithNaNArmorTonnageReportsOnce)
{
    frmMain main;
    registerFighterEditor();
    new DatabaseCommands(main);
    ASSERT_TRUE(zDatabase().create(dir.file(QStringLiteral("nan.krd"))));
    Fighter odd;
    newDesign(odd, ftrtype::Aerospace, 50, 5);
    odd.Name = QStringLiteral("Odd");
    odd.ArmorTonnage = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(zDatabase().store(odd));
    prompts.fake.shown.clear();

    onNextModal([](QWidget* dlg) {
        auto* list = qobject_cast<frmFOpen*>(dlg);
        ASSERT_NE(list, nullptr);
        QTreeWidget* rows = list->lvFTRs();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualItemRect(rows->topLevelItem(0)).center());
        QTest::mouseClick(list->PButOpen(), Qt::LeftButton);
    });
    main.command(QStringLiteral("butOpenFtr"))->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* win : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<frmFtr*>(win), nullptr);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
    setFighterEditorFactory(nullptr);
}

} // namespace
} // namespace korvath::test
