// The vehicle editor window driven through its controls.
#include "editor_ui_fixture.h"

#include "vehicle_editor/silhouettes.h"
#include "vehicle_editor/updown.h"
#include "vehicle_editor/vehicleeditor.h"

#include "core/binio.h"
#include "core/globals.h"
#include "core/rules.h"
#include "core/settings.h"
#include "core/ui/messageboxprompt.h"

#include "gui_app.h"

#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QScreen>
#include <QScrollBar>

#include <functional>

using namespace korvath;
using namespace korvath::test;

namespace {

QStringList comboTexts(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The colour the editor has set for the label's WindowText role.
QColor textColour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

// Selects the node with a key in a tree (expanding the way there).
QTreeWidgetItem* selectKey(QTreeWidget* tree, const QString& key)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        top->setExpanded(true);
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->data(0, Qt::UserRole).toString() == key) {
                tree->setCurrentItem(top->child(j));
                return top->child(j);
            }
        }
    }
    return nullptr;
}

QStringList childTexts(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

QStringList topTexts(const QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Adds a catalogue entry through the tree and the Add button.
void addThroughTree(frmVhl* w, int16_t weapon)
{
    // PButEquipment[0] is the Add button; a failed ASSERT returns from this helper only, and the
    // click is then skipped.
    ASSERT_TRUE(selectKey(w->tvAvailEQ, QStringLiteral("w%1").arg(weapon))) << weapon;
    QTest::mouseClick(w->PButEquipment[0], Qt::LeftButton);
}

// ---- Set-up by type, tech base and level ----------------------------------------------------

TEST_F(EditorWindowTest, NewWindowIsSetUpUnsavedOnItsFirstPage)
{
    frmVhl* w = openNew(0, 0, 3);
    EXPECT_EQ(w->objectName(), QStringLiteral("frmVhl"));
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    EXPECT_EQ(w->wSaved, kFalse);
    // An unnamed design shows only the unsaved mark after its empty name.
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" *"));
    EXPECT_EQ(w->LTechBase->text(), QStringLiteral("Inner Sphere"));
    EXPECT_EQ(w->LTechLevel->text(), QStringLiteral("3"));
    EXPECT_EQ(w->LVehicleType->text(), QStringLiteral("Tracked"));
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("5"));
    EXPECT_EQ(w->TCruise->text(), QStringLiteral("1"));
    EXPECT_EQ(comboTexts(w->cmboEngType),
              (QStringList{"I.C.E.", "Fusion", "Fusion XL", "Fusion XXL", "Large I.C.E.", "Large Fusion",
                           "Large Fusion XL", "Large Fusion XXL"}));
    // zGetEngineIdx gives the position in this list, 5 for Large Fusion, and -1 for a name that is
    // not offered.
    EXPECT_EQ(w->zGetEngineIdx(QStringLiteral("Large Fusion")), 5);
    EXPECT_EQ(w->zGetEngineIdx(QStringLiteral("Warp Drive")), -1);
    EXPECT_EQ(comboTexts(w->cmboArmorType).size(), 6);
    EXPECT_TRUE(w->CBoxTC->isVisible() || !w->CBoxTC->isHidden());
    EXPECT_FALSE(w->CBoxTC->isHidden());
    EXPECT_FALSE(w->CBoxHasSponsonTurret->isHidden());
    EXPECT_FALSE(w->CBoxJJs->isHidden());
    EXPECT_FALSE(w->CBoxSupercharger->isHidden());
    EXPECT_TRUE(w->CBoxDuneBuggy->isHidden());
    EXPECT_TRUE(w->frameVTOL->isHidden());
    EXPECT_FALSE(w->tabSpecials->isHidden());
    EXPECT_TRUE(w->TAdditionalCrew->isEnabled());
    EXPECT_EQ(w->vhl->EngineType, 0);
    EXPECT_EQ(w->tvSelEQ->topLevelItemCount(), 0);
}

TEST_F(EditorWindowTest, VtolControlsByLevel)
{
    // Type 3 at level 2 has no turret box, no specials tab and no VTOL frame, but still labels
    // control row 2 Rotor; at level 3 the frame and a chin turret appear.
    frmVhl* low = openNew(3, 0, 2);
    EXPECT_TRUE(low->CBoxHasTurret->isHidden());
    EXPECT_TRUE(low->tabSpecials->isHidden());
    EXPECT_TRUE(low->frameVTOL->isHidden());
    EXPECT_FALSE(low->LControlDesc[2]->isHidden());
    EXPECT_EQ(low->LControlDesc[2]->text(), QStringLiteral("Rotor"));

    frmVhl* high = openNew(3, 0, 3);
    EXPECT_FALSE(high->frameVTOL->isHidden());
    EXPECT_EQ(high->CBoxHasTurret->text(), QStringLiteral("Chin Turret"));
    EXPECT_FALSE(high->CBoxHasTurret->isHidden());
    EXPECT_FALSE(high->CBoxHasSponsonTurret->isHidden());
    EXPECT_EQ(high->LControlDesc[2]->text(), QStringLiteral("Rotor"));
    EXPECT_EQ(comboTexts(high->cmboTCLoc), (QStringList{"Nose", "Left", "Right", "Tail", "Body"}));
}

TEST_F(EditorWindowTest, ClanAndInnerSphereOffers)
{
    // Tech base 1 at level 2 offers two armours and three engines, and keeps the extra-crew box
    // disabled.
    frmVhl* clan = openNew(1, 1, 2);
    EXPECT_EQ(comboTexts(clan->cmboArmorType), (QStringList{"Normal", "Ferro-Fibrous"}));
    EXPECT_FALSE(clan->cmboArmorType->isHidden());
    EXPECT_FALSE(clan->CBoxTC->isHidden());
    EXPECT_EQ(comboTexts(clan->cmboEngType), (QStringList{"I.C.E.", "Fusion", "Fusion XL"}));
    EXPECT_FALSE(clan->CBoxDuneBuggy->isHidden());
    EXPECT_FALSE(clan->TAdditionalCrew->isEnabled());

    frmVhl* is2 = openNew(0, 0, 2);
    EXPECT_TRUE(is2->CBoxTC->isHidden());
    // Tech base 0 at level 1 hides the armour list entirely and offers two engines.
    frmVhl* is1 = openNew(0, 0, 1);
    EXPECT_TRUE(is1->cmboArmorType->isHidden());
    EXPECT_EQ(comboTexts(is1->cmboEngType), (QStringList{"I.C.E.", "Fusion"}));

    // Type 6 relabels control row 2 Dive Equipment and hides the bulldozer and supercharger boxes.
    frmVhl* sub = openNew(6, 0, 3);
    EXPECT_EQ(sub->LControlDesc[2]->text(), QStringLiteral("Dive Equipment"));
    EXPECT_TRUE(sub->CBoxBulldozer->isHidden());
    EXPECT_FALSE(sub->CBoxMASHUnit->isHidden());
    EXPECT_TRUE(sub->CBoxSupercharger->isHidden());

    // Type 7 opens at 100 tons, with a tonnage scroll bar limited to 100..200.
    frmVhl* sht = openNew(7, 0, 3);
    EXPECT_EQ(sht->TTonnage->text(), QStringLiteral("100"));
    EXPECT_EQ(sht->scrlTonnage->minimum(), 100);
    EXPECT_EQ(sht->scrlTonnage->maximum(), 200);
    EXPECT_FALSE(sht->CBoxSupercharger->isHidden());
    EXPECT_TRUE(sht->CBoxJJs->isHidden());
}

// ---- General page -----------------------------------------------------------------------------

TEST_F(EditorWindowTest, TonnageBoxCorrectsOnLeaving)
{
    // Type 1 refuses 12 and 007 when the box is left: the text returns to the last accepted 5 and
    // each refusal beeps once. 40 is taken into the vehicle, the scroll bar and LISTonnage.
    frmVhl* w = openNew(1, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("12"));
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("5"));
    EXPECT_EQ(prompts.fake.beeps, 1);

    typeInto(w, w->TTonnage, QStringLiteral("40"));
    EXPECT_EQ(w->vhl->Tonnage, 40);
    EXPECT_EQ(w->scrlTonnage->value(), 40);
    // LISTonnage shows a tenth of the tonnage in these tests: 40 gives 4, and in the German test 5
    // gives 0,5 and 45 gives 4,5.
    EXPECT_EQ(w->LISTonnage->text(), QStringLiteral("4"));
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" *")));

    typeInto(w, w->TTonnage, QStringLiteral("007"));
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("5"));
    EXPECT_EQ(prompts.fake.beeps, 2);
}

TEST_F(EditorWindowTest, NumbersUseTheUsersDecimalSeparator)
{
    // German uses a comma as the decimal separator, so the label must be formatted through the
    // locale rather than with a fixed point.
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    frmVhl* w = openNew(0, 0, 3);
    EXPECT_EQ(w->LISTonnage->text(), QStringLiteral("0,5"));
    typeInto(w, w->TTonnage, QStringLiteral("45"));
    EXPECT_EQ(w->LISTonnage->text(), QStringLiteral("4,5"));
}

TEST_F(EditorWindowTest, CruisingSpeedKeepsTheRatingInItsBand)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("100"));
    typeInto(w, w->TCruise, QStringLiteral("5"));
    // 500 is above the cap of an I.C.E. engine: the speed steps back to 4.
    EXPECT_EQ(w->vhl->CruiseSpeed, 4);
    EXPECT_EQ(w->TCruise->text(), QStringLiteral("4"));
    // Cruise 4 on 100 tons shows rating 400 and flank speed 6.
    EXPECT_EQ(w->LEngineRating->text(), QStringLiteral("400"));
    EXPECT_EQ(w->LFlank->text(), QStringLiteral("6"));

    // A Large I.C.E. accepts the 500 rating that the small one refused.
    choose(w->cmboEngType, QStringLiteral("Large I.C.E."));
    typeInto(w, w->TCruise, QStringLiteral("5"));
    EXPECT_EQ(w->vhl->CruiseSpeed, 5);
    // Back to a small engine: the speed is lowered again.
    choose(w->cmboEngType, QStringLiteral("Fusion"));
    EXPECT_EQ(w->vhl->CruiseSpeed, 4);
    EXPECT_EQ(w->TCruise->text(), QStringLiteral("4"));

    // 0 is raised to 1, and 45 comes back as 4.
    typeInto(w, w->TCruise, QStringLiteral("0"));
    EXPECT_EQ(w->TCruise->text(), QStringLiteral("1"));
    typeInto(w, w->TCruise, QStringLiteral("45"));
    EXPECT_EQ(w->TCruise->text(), QStringLiteral("4"));
}

TEST_F(EditorWindowTest, EngineThatDoesNotFitIsRefusedAndTheListShowsTheOldOne)
{
    frmVhl* w = openNew(0, 0, 3);
    choose(w->cmboEngType, QStringLiteral("Fusion"));
    // The slots are filled through the vehicle directly until none is free, so a Fusion XL, which
    // needs free slots, has no room.
    while (w->vhl->MaxItems - w->vhl->NumItems > 0)
        ASSERT_TRUE(w->vhl->AddWeapon(MediumLaser));
    choose(w->cmboEngType, QStringLiteral("Fusion XL"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "Cannot change engine|You do not have enough free item slots to add this engine.")});
    // After the refusal the list shows the engine still fitted, and the vehicle keeps it.
    EXPECT_EQ(w->cmboEngType->currentText(), QStringLiteral("Fusion"));
    EXPECT_EQ(w->vhl->EngineType, kEngineFusion);
}

TEST_F(EditorWindowTest, FreeTonnageColourAndFlashing)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("20"));
    EXPECT_EQ(textColour(w->LTonnageFree), QColor(0, 0, 0));
    EXPECT_FALSE(w->Timer1->isActive());

    // Armor up to a free tonnage of -1 and more. The flash turns the colour
    // at each tick of the timer: the test waits for the first tick itself,
    // however late a loaded machine brings it.
    QSignalSpy tick(w->Timer1, &QTimer::timeout);
    // Each armour scroll step adds half a ton (five steps make 2.5 tons in the armour test), so
    // (free + 1.25) × 2 steps bring the free tonnage to -1 or below. With free 3.0: 4.25 × 2 =
    // 8.5, truncated to 8 steps = 4 tons, leaving -1.0; the extra 0.25 covers a free value stored
    // just under a half-ton mark.
    const double free = w->vhl->FreeTonnage;
    const int halfTons = static_cast<int>((free + 1.25) * 2);
    w->scrlArmorTonnage->setValue(w->scrlArmorTonnage->value() + halfTons);
    EXPECT_LE(w->vhl->FreeTonnage, -1);
    // A free tonnage of -1 or less starts Timer1 at 500 ms and shows red at once.
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 500);
    EXPECT_EQ(textColour(w->LTonnageFree), QColor(255, 0, 0));
    if (tick.isEmpty()) {
        ASSERT_TRUE(tick.wait(30000));
    }
    // Exactly one tick has passed, and that tick turned the label green.
    ASSERT_EQ(tick.size(), 1);
    EXPECT_EQ(textColour(w->LTonnageFree), QColor(0, 255, 0));

    // Less than a ton over: steady red.
    while (w->vhl->FreeTonnage <= -1)
        QTest::mouseClick(w->scrlArmorTonnage->downButton(), Qt::LeftButton);
    // Between -1 and 0, both excluded, the timer is stopped and the label stays red.
    ASSERT_GT(w->vhl->FreeTonnage, -1);
    ASSERT_LT(w->vhl->FreeTonnage, 0);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(textColour(w->LTonnageFree), QColor(255, 0, 0));
}

TEST_F(EditorWindowTest, NameBoxAndCaption)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TName, QStringLiteral("Scout"));
    EXPECT_EQ(w->vhl->Name, QStringLiteral("Scout"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Scout *"));
    // No longer than the record keeps.
    typeInto(w, w->TName, QString(60, QLatin1Char('x')));
    EXPECT_EQ(w->vhl->Name.size(), 50);
}

TEST_F(EditorWindowTest, FocusColoursFollowTheSettings)
{
    frmVhl* w = openNew(0, 0, 3);
    // A new editor's name box has the focus, with the active colours; it
    // takes the inactive ones when the focus leaves it.
    ASSERT_TRUE(w->TName->hasFocus());
    EXPECT_EQ(w->TName->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));
    w->SSTab1->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w->TName->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(w->TName->palette().color(QPalette::Text), QColor(0, 0, 0));
    w->TName->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w->TName->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(w->TName->palette().color(QPalette::Text), QColor(0, 0, 0x80));
    // A click into the tonnage, speed or an armor box commits it as leaving
    // it would, and leaves it with the inactive colours though it keeps the
    // focus.
    const std::pair<int, QLineEdit*> boxes[] = {{0, w->TTonnage}, {0, w->TCruise}, {2, w->TArmorLoc[0]}};
    for (auto [page, box] : boxes) {
        w->SSTab1->setCurrentIndex(page);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(box->hasFocus()) << box->objectName().toStdString();
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 255)) << box->objectName().toStdString();
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0, 0, 0)) << box->objectName().toStdString();
    }
    EXPECT_EQ(w->TName->palette().color(QPalette::Base), QColor(255, 255, 255));
}

// A new editor, and one opened on a stored vehicle, start with the focus in
// the Name box: a name typed at once is kept.
TEST_F(EditorWindowTest, FocusStartsInTheNameBox)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "new");
        // A stored design starts the same way as a new one; wSaved is set before closing so that
        // no Save? question holds the loop up.
        frmVhl* w = stored ? openStored(newDesign(0, 0, 3)) : openNew(0, 0, 3);
        ASSERT_EQ(QApplication::focusWidget(), w->TName);
        w->TName->clear();
        // Keys go to whatever widget has the focus, so the name lands in TName only if the focus
        // really starts there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Grey Wolf"));
        EXPECT_EQ(w->TName->text(), QStringLiteral("Grey Wolf"));
        w->wSaved = kTrue;
        w->close();
    }
}

// Every dialog and message box of the editor opens over the editor, and the
// focus comes back to the editor when it closes.
TEST_F(EditorWindowTest, DialogsBelongToTheEditorAndGiveTheFocusBack)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("50"));
    ASSERT_EQ(QApplication::focusWindow(), w->windowHandle());
    // Real message boxes replace the fake prompt for this test, so the message-box step opens an
    // actual modal widget that onNextModal can catch.
    MessageBoxPrompt boxes;
    ScopedPrompt real(&boxes);

    struct Step {
        const char* what;
        std::function<void()> open;
    };
    // The message-box step must run first: once the allocation step has added a laser, Allocate
    // opens the dialog instead of the no-equipment message.
    const Step steps[] = {
        {"message box", [&] { QTest::mouseClick(w->PButAllocate, Qt::LeftButton); }},
        {"weapon data", [&] {
             w->SSTab1->setCurrentIndex(1);
             ASSERT_TRUE(selectKey(w->tvAvailEQ, QStringLiteral("w%1").arg(MediumLaser)));
             w->tvAvailEQ_DblClick();
         }},
        {"allocation", [&] {
             addThroughTree(w, MediumLaser);
             QTest::mouseClick(w->PButAllocate, Qt::LeftButton);
         }},
        {"cost", [&] { QTest::mouseClick(w->PButCost, Qt::LeftButton); }},
        {"statistics", [&] { QTest::mouseClick(w->PButShowStats, Qt::LeftButton); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QWidget* parent = nullptr;
        bool shown = false;
        // The hook ends the modal loop with done(0) and hides the dialog, so the next step starts
        // from the editor alone.
        onNextModal([&](QWidget* dialog) {
            shown = true;
            parent = dialog->parentWidget();
            static_cast<QDialog*>(dialog)->done(0);
            dialog->hide();
        });
        step.open();
        // Lets pending events run, so the editor can take the activation back before it is
        // checked.
        QApplication::processEvents();
        ASSERT_TRUE(shown);
        EXPECT_EQ(parent, w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(QApplication::focusWindow(), w->windowHandle());
    }
}

// Weapon Data (from either tree), Equipment Allocation and the cost window
// open centred over the editor that asked for them, wherever that editor
// stands on the screen.
TEST_F(EditorWindowTest, DialogsOpenCentredOverTheEditor)
{
    frmVhl* w = openNew(0, 0, 3);
    // In the top-left corner, a dialog centred on the screen would land somewhere other than one
    // centred on the editor.
    w->move(0, 0);
    typeInto(w, w->TTonnage, QStringLiteral("50"));
    w->SSTab1->setCurrentIndex(1);
    addThroughTree(w, MediumLaser);
    const QRect screen = w->screen()->availableGeometry();
    // Away from the screen's middle, so that the two places differ.
    ASSERT_GT((w->frameGeometry().center() - screen.center()).manhattanLength(), 40);

    struct Step {
        const char* what;
        std::function<void()> open;
    };
    const Step steps[] = {
        {"weapon data from the catalogue", [&] {
             ASSERT_TRUE(selectKey(w->tvAvailEQ, QStringLiteral("w%1").arg(MediumLaser)));
             w->tvAvailEQ_DblClick();
         }},
        {"weapon data from the vehicle's items", [&] {
             // zExpandSelected opens the items tree; the first node with a non-empty key is a
             // mounted item, not a location node.
             w->zExpandSelected();
             QTreeWidgetItem* item = nullptr;
             for (QTreeWidgetItemIterator it(w->tvSelEQ); *it && !item; ++it)
                 if (!(*it)->data(0, Qt::UserRole).toString().isEmpty())
                     item = *it;
             ASSERT_TRUE(item);
             w->tvSelEQ->setCurrentItem(item);
             w->tvSelEQ_DblClick();
         }},
        {"allocation", [&] { QTest::mouseClick(w->PButAllocate, Qt::LeftButton); }},
        {"cost", [&] { QTest::mouseClick(w->PButCost, Qt::LeftButton); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QPoint place, centred;
        bool shown = false;
        onNextModal([&](QWidget* dialog) {
            shown = true;
            EXPECT_EQ(dialog->parentWidget(), w);
            place = dialog->pos();
            // placeOverOwner gives the expected position for a dialog of this size over w; it is
            // read while the dialog is still up.
            centred = placeOverOwner(w, dialog->size());
            static_cast<QDialog*>(dialog)->done(0);
            dialog->hide();
        });
        step.open();
        QApplication::processEvents();
        ASSERT_TRUE(shown);
        EXPECT_EQ(place, centred);
    }
}

// Opening a category of the catalogue tree from the keyboard, or showing a
// category again with its check box, leaves the focus where the user is,
// though the tree and the boxes are disabled while the tree fills.
TEST_F(EditorWindowTest, FillingTheCatalogueTreeKeepsTheFocus)
{
    frmVhl* w = openNew(0, 0, 3);
    w->SSTab1->setCurrentIndex(1);
    QTreeWidgetItem* category = w->tvAvailEQ->topLevelItem(0);
    ASSERT_TRUE(category);
    ASSERT_FALSE(category->isExpanded());
    w->tvAvailEQ->setFocus(Qt::TabFocusReason);
    w->tvAvailEQ->setCurrentItem(category);
    // Right opens the current category as a user's key press would, which fills it.
    QTest::keyClick(w->tvAvailEQ, Qt::Key_Right);
    EXPECT_TRUE(category->isExpanded());
    EXPECT_GT(category->childCount(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->tvAvailEQ);

    const QStringList categories = topTexts(w->tvAvailEQ);
    QCheckBox* box = w->CBoxShowType[0];
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space); // hides the category
    QTest::keyClick(box, Qt::Key_Space); // shows it again: the tree refills
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(topTexts(w->tvAvailEQ), categories);
    EXPECT_EQ(QApplication::focusWidget(), box);
}

// Closing an unsaved editor behind another one (as the exit does) first
// brings it forward, so the user sees which design "Save?" asks about.
TEST_F(EditorWindowTest, SaveQuestionRaisesItsOwnEditorFirst)
{
    frmVhl* first = openNew(0, 0, 3);
    frmVhl* second = openNew(1, 0, 3);
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    // Records which window is active when the question comes and answers Cancel, so close() is
    // refused and nothing is saved or deleted.
    class Watching : public UserPrompt {
    public:
        QWidget* activeAtQuestion = nullptr;
        Answer message(Icon, const QString&, const QString&, Buttons) override
        {
            activeAtQuestion = QApplication::activeWindow();
            return Answer::Cancel;
        }
        void beep() override {}
    } watching;
    ScopedPrompt scope(&watching);
    // first is the window behind second; closing it must activate it before the question is asked.
    EXPECT_FALSE(first->close());
    EXPECT_EQ(watching.activeAtQuestion, first);
}

// The equipment trees show whole names, however long: the tree scrolls
// sideways instead of cutting them.
TEST_F(EditorWindowTest, EquipmentTreesShowWholeNames)
{
    frmVhl* w = openNew(0, 0, 3);
    w->SSTab1->setCurrentIndex(1);
    QTreeWidget* tree = w->tvAvailEQ;
    EXPECT_EQ(tree->textElideMode(), Qt::ElideNone);
    tree->expandAll();
    QApplication::processEvents();
    int widest = 0;
    // The widest text plus the indentation of its depth (1 for a top node, 2 for a child),
    // measured with the tree's font after expandAll has filled every category.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int depth = (*it)->parent() ? 1 : 0;
        widest = std::max(widest, tree->indentation() * (depth + 1)
                                      + tree->fontMetrics().horizontalAdvance((*it)->text(0)));
    }
    // The column must be at least the widest entry less one indentation; when the widest entry is
    // wider than the viewport, the horizontal scroll bar must have a range.
    EXPECT_GE(tree->columnWidth(0), widest - tree->indentation());
    if (widest > tree->viewport()->width()) {
        EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
    }
    EXPECT_EQ(w->tvSelEQ->textElideMode(), Qt::ElideNone);
}

// ---- Pages ---------------------------------------------------------------------------------

TEST_F(EditorWindowTest, SilhouetteOnlyOnTheArmorPage)
{
    frmVhl* w = openNew(0, 0, 3);
    w->SSTab1->setCurrentIndex(2);
    EXPECT_TRUE(w->picVhlArm->isVisible());
    w->TArmorLoc[0]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w->LActiveArmorLoc->text(), QStringLiteral("Front"));
    w->SSTab1->setCurrentIndex(0);
    EXPECT_FALSE(w->picVhlArm->isVisible());
    EXPECT_EQ(w->LActiveArmorLoc->text(), QStringLiteral("Front"));
    w->SSTab1->setCurrentIndex(1);
    EXPECT_EQ(w->LActiveArmorLoc->text(), QStringLiteral("<none>"));
}

// ---- Equipment --------------------------------------------------------------------------------

TEST_F(EditorWindowTest, CatalogueTreeFillsOnFirstExpansion)
{
    frmVhl* w = openNew(0, 0, 2);
    EXPECT_EQ(topTexts(w->tvAvailEQ), (QStringList{"Energy Weapons", "Ballistic Weapons", "Missile Weapons",
                                                   "Equipment", "Ammunition", "Artillery"}));
    QTreeWidgetItem* energy = w->tvAvailEQ->topLevelItem(0);
    // Before its first expansion a category holds a single child, which expanding replaces with
    // the two lasers of level 2; collapsing and expanding again adds nothing.
    EXPECT_EQ(energy->childCount(), 1);
    energy->setExpanded(true);
    EXPECT_EQ(childTexts(energy), (QStringList{"Large Laser", "Medium Laser"}));
    energy->setExpanded(false);
    energy->setExpanded(true);
    EXPECT_EQ(energy->childCount(), 2);

    // Clearing a box drops its category; ticking one rebuilds the tree.
    click(w->CBoxShowType[3]);
    EXPECT_FALSE(topTexts(w->tvAvailEQ).contains(QStringLiteral("Equipment")));
    EXPECT_EQ(w->tvAvailEQ->topLevelItem(0)->childCount(), 2);
    click(w->CBoxShowType[3]);
    EXPECT_EQ(w->tvAvailEQ->topLevelItemCount(), 6);
    EXPECT_EQ(w->tvAvailEQ->topLevelItem(0)->childCount(), 1);

    // PButExpandAvail fills every category at once, so Equipment at index 3 can be counted without
    // expanding it.
    QTest::mouseClick(w->PButExpandAvail, Qt::LeftButton);
    EXPECT_EQ(w->tvAvailEQ->topLevelItem(3)->childCount(), 5); // cargo, probes, slave, searchlight
    // Clearing every ticked box leaves no category at all.
    for (QCheckBox* b : w->CBoxShowType)
        if (b->isChecked())
            click(b);
    EXPECT_EQ(w->tvAvailEQ->topLevelItemCount(), 0);
}

TEST_F(EditorWindowTest, AddRemoveAndClearItems)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("50"));
    for (int i = 0; i < 3; ++i)
        addThroughTree(w, MediumLaser);
    // Added items start under the Not Allocated top node, numbered per name in the order they were
    // added.
    QTreeWidgetItem* unallocated = w->tvSelEQ->topLevelItem(0);
    ASSERT_NE(unallocated, nullptr);
    EXPECT_EQ(unallocated->text(0), QStringLiteral("Not Allocated"));
    EXPECT_EQ(childTexts(unallocated),
              (QStringList{"Medium Laser (#1)", "Medium Laser (#2)", "Medium Laser (#3)"}));

    // After copy #2 is removed and another laser is added, the lasers read #1 to #3 again; the
    // ammunition goes straight to a Body node, not to Not Allocated.
    ASSERT_TRUE(selectKey(w->tvSelEQ, QStringLiteral("w%1-2").arg(MediumLaser)));
    QTest::mouseClick(w->PButEquipment[1], Qt::LeftButton);
    addThroughTree(w, MediumLaser);
    addThroughTree(w, AutocannonAmmo);
    EXPECT_EQ(topTexts(w->tvSelEQ), (QStringList{"Not Allocated", "Body"}));
    EXPECT_EQ(childTexts(w->tvSelEQ->topLevelItem(0)),
              (QStringList{"Medium Laser (#1)", "Medium Laser (#2)", "Medium Laser (#3)"}));

    // A category node beeps; a location node removes nothing.
    w->tvAvailEQ->setCurrentItem(w->tvAvailEQ->topLevelItem(0));
    QTest::mouseClick(w->PButEquipment[0], Qt::LeftButton);
    EXPECT_EQ(prompts.fake.beeps, 1);
    w->tvSelEQ->setCurrentItem(w->tvSelEQ->topLevelItem(0));
    QTest::mouseClick(w->PButEquipment[1], Qt::LeftButton);
    // Three lasers and one ammunition remain, so neither click removed anything.
    EXPECT_EQ(w->vhl->WeaponCount(), 4);

    // The window is marked saved first, so the title check shows that clearing all items
    // (PButEquipment[2]) marks the design changed; no confirmation is asked.
    w->zSetSaved(kTrue);
    QTest::mouseClick(w->PButEquipment[2], Qt::LeftButton);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(w->vhl->WeaponCount(), 0);
    EXPECT_EQ(w->tvSelEQ->topLevelItemCount(), 0);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" *")));
}

// Ctrl+click takes the selection away from the current node: Add and Remove
// then act on nothing.
TEST_F(EditorWindowTest, AddAndRemoveActOnTheSelectionNotTheCurrentNode)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("50"));
    w->SSTab1->setCurrentIndex(1);
    // A Ctrl+click on the current node deselects it but leaves it current, which is the case that
    // Add and Remove must treat as nothing selected.
    auto ctrlClick = [](QTreeWidget* tree, QTreeWidgetItem* node) {
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          tree->visualItemRect(node).center());
    };
    QTreeWidgetItem* laser = selectKey(w->tvAvailEQ, QStringLiteral("w%1").arg(MediumLaser));
    ASSERT_TRUE(laser);
    ctrlClick(w->tvAvailEQ, laser);
    ASSERT_EQ(w->tvAvailEQ->currentItem(), laser);
    ASSERT_TRUE(w->tvAvailEQ->selectedItems().isEmpty());
    QTest::mouseClick(w->PButEquipment[0], Qt::LeftButton);
    EXPECT_EQ(w->vhl->WeaponCount(), 0);

    addThroughTree(w, MediumLaser);
    ASSERT_EQ(w->vhl->WeaponCount(), 1);
    QTreeWidgetItem* mounted = selectKey(w->tvSelEQ, QStringLiteral("w%1-1").arg(MediumLaser));
    ASSERT_TRUE(mounted);
    ctrlClick(w->tvSelEQ, mounted);
    ASSERT_TRUE(w->tvSelEQ->selectedItems().isEmpty());
    QTest::mouseClick(w->PButEquipment[1], Qt::LeftButton);
    EXPECT_EQ(w->vhl->WeaponCount(), 1);
}

TEST_F(EditorWindowTest, NoFreeSlotRefusesAnItemButNotMoreOfCarriedAmmunition)
{
    frmVhl* w = openNew(0, 0, 3);
    addThroughTree(w, AutocannonAmmo);
    while (w->vhl->MaxItems - w->vhl->NumItems > 0)
        addThroughTree(w, MediumLaser);
    const int count = w->vhl->WeaponCount();
    addThroughTree(w, LargeLaser);
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "Cannot add item|You don't enough free item slots to add this item.")});
    EXPECT_EQ(w->vhl->WeaponCount(), count);
    // A second load of the ammunition type already carried is accepted with no slot free, while
    // the new weapon was refused.
    addThroughTree(w, AutocannonAmmo);
    EXPECT_EQ(w->vhl->WeaponCount(), count + 1);
}

TEST_F(EditorWindowTest, ExpandSelSettingExpandsTheRebuiltTree)
{
    // gExpandSel is read each time the items tree is rebuilt, so changing it between two adds
    // changes the result at once.
    gExpandSel = 1;
    frmVhl* w = openNew(0, 0, 3);
    addThroughTree(w, MediumLaser);
    EXPECT_TRUE(w->tvSelEQ->topLevelItem(0)->isExpanded());
    gExpandSel = 0;
    addThroughTree(w, MediumLaser);
    EXPECT_FALSE(w->tvSelEQ->topLevelItem(0)->isExpanded());
}

// ---- Armor ---------------------------------------------------------------------------------------

TEST_F(EditorWindowTest, ArmorTonnageAndMirroredSides)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("40"));
    w->SSTab1->setCurrentIndex(2);
    // Five half-ton steps make 2.5 tons, shown as 40 points, 16 per ton. The front may take all
    // 40, but the left scroll only 20, since each point placed on the left also goes on the right.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(w->scrlArmorTonnage->upButton(), Qt::LeftButton);
    EXPECT_EQ(w->LArmorTonnage->text(), QStringLiteral("2.5"));
    EXPECT_EQ(w->LTotalPoints->text(), QStringLiteral("40"));
    EXPECT_EQ(w->scrlArmorLoc[0]->maximum(), 40);
    EXPECT_EQ(w->scrlArmorLoc[1]->maximum(), 20);

    // The left side goes up by one: the right box mirrors it, both sides hold 1, and 40 - 2 = 38
    // points remain.
    QTest::mouseClick(w->scrlArmorLoc[1]->upButton(), Qt::LeftButton);
    EXPECT_EQ(w->TArmorLoc[2]->text(), QStringLiteral("1"));
    EXPECT_EQ(w->vhl->LeftArmor, 1);
    EXPECT_EQ(w->vhl->RightArmor, 1);
    EXPECT_EQ(w->LRemainingPoints->text(), QStringLiteral("38"));
    EXPECT_EQ(w->LActiveArmorLoc->text(), QStringLiteral("Left"));

    // 7.5 is rounded to 8; text that is not a number counts as 0, and the box then shows 0.
    typeInto(w, w->TArmorLoc[0], QStringLiteral("7.5"));
    EXPECT_EQ(w->vhl->FrontArmor, 8);
    typeInto(w, w->TArmorLoc[0], QStringLiteral("abc"));
    EXPECT_EQ(w->vhl->FrontArmor, 0);
    EXPECT_EQ(w->TArmorLoc[0]->text(), QStringLiteral("0"));
    // The pair may take all that is left, no more.
    typeInto(w, w->TArmorLoc[2], QStringLiteral("99"));
    // With the front at 0, 40 points remain for the pair: 20 each, with nothing left over.
    EXPECT_EQ(w->vhl->LeftArmor, 20);
    EXPECT_EQ(w->vhl->RightArmor, 20);
    EXPECT_EQ(w->LRemainingPoints->text(), QStringLiteral("0"));
}

TEST_F(EditorWindowTest, ArmorTypeRefusalReturnsToTheArmorInPlace)
{
    frmVhl* w = openNew(0, 0, 3);
    // Ferro-Fibrous is accepted while slots are free; the slots are then filled, so Heavy
    // Ferro-Fibrous finds none.
    choose(w->cmboArmorType, QStringLiteral("Ferro-Fibrous"));
    ASSERT_EQ(w->vhl->ArmorType, 1);
    while (w->vhl->MaxItems - w->vhl->NumItems > 0)
        ASSERT_TRUE(w->vhl->AddWeapon(MediumLaser));
    choose(w->cmboArmorType, QStringLiteral("Heavy Ferro-Fibrous"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Cannot change armor|You do not have enough free item slots "
                                                     "to add Heavy Ferro-Fibrous armor.")});
    EXPECT_EQ(w->cmboArmorType->currentText(), QStringLiteral("Ferro-Fibrous"));
    EXPECT_EQ(w->vhl->ArmorType, 1);
}

TEST_F(EditorWindowTest, SuperHeavyCornersMirror)
{
    frmVhl* w = openNew(7, 0, 3);
    w->SSTab1->setCurrentIndex(2);
    // The armour scroll counts half tons, so 4 means 2 tons. Type 7 hides side box 1 and shows
    // corner boxes 8 and 9, which mirror each other like the sides.
    w->scrlArmorTonnage->setValue(4);
    EXPECT_TRUE(w->TArmorLoc[1]->isHidden());
    EXPECT_FALSE(w->TArmorLoc[8]->isHidden());
    typeInto(w, w->TArmorLoc[8], QStringLiteral("6"));
    EXPECT_EQ(w->TArmorLoc[9]->text(), QStringLiteral("6"));
    EXPECT_EQ(w->vhl->FrontLeftArmor, 6);
    EXPECT_EQ(w->vhl->FrontRightArmor, 6);
}

TEST_F(EditorWindowTest, SilhouetteFollowsTheTurrets)
{
    frmVhl* w = openNew(0, 0, 3);
    w->SSTab1->setCurrentIndex(2);
    const QSize plain = w->picVhlArm->size();
    // 130×210 is the size listed for silhouette 0 below; a main turret plus a second one gives
    // 122×210, the size listed for silhouettes 9 and 10.
    EXPECT_EQ(plain, QSize(130, 210));
    EXPECT_TRUE(w->TArmorLoc[4]->isHidden());
    w->SSTab1->setCurrentIndex(3);
    click(w->CBoxHasTurret);
    EXPECT_FALSE(w->TArmorLoc[4]->isHidden());
    // With a turret, the front box moves to (48, 24), and its scroll bar starts one pixel inside
    // the box's right edge.
    EXPECT_EQ(w->TArmorLoc[0]->pos(), QPoint(48, 24));
    EXPECT_EQ(w->scrlArmorLoc[0]->pos().x(), w->TArmorLoc[0]->x() + w->TArmorLoc[0]->width() - 1);
    ASSERT_FALSE(w->CBoxHasSecondTurret->isHidden());
    click(w->CBoxHasSecondTurret);
    EXPECT_EQ(w->picVhlArm->size(), QSize(122, 210));
    EXPECT_EQ(w->TArmorLoc[5]->pos(), QPoint(48, 64));
    EXPECT_EQ(w->TArmorLoc[1]->pos(), QPoint(0, 104));
    // Removing the main turret also removes the second one, unticks and hides its box, and hides
    // its armour box.
    click(w->CBoxHasTurret);
    EXPECT_EQ(w->vhl->HasSecTurret, kFalse);
    EXPECT_FALSE(w->CBoxHasSecondTurret->isChecked());
    EXPECT_TRUE(w->CBoxHasSecondTurret->isHidden());
    EXPECT_TRUE(w->TArmorLoc[5]->isHidden());
    EXPECT_EQ(w->picVhlArm->size(), QSize(130, 210));
}

TEST_F(EditorWindowTest, AChinTurretTakesArmorAsSoonAsItIsMounted)
{
    frmVhl* w = openNew(3, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("20"));
    w->SSTab1->setCurrentIndex(2);
    w->scrlArmorTonnage->setValue(2); // 16 points, none placed
    EXPECT_EQ(w->scrlArmorLoc[4]->maximum(), 0); // no chin turret yet
    w->SSTab1->setCurrentIndex(3);
    click(w->CBoxHasTurret);
    ASSERT_EQ(w->vhl->HasTurret, kTrue);
    // Mounting the chin turret opens box 4 to all 16 unplaced points at once, so 6 can be typed
    // without a beep.
    EXPECT_EQ(w->scrlArmorLoc[4]->maximum(), 16);
    w->SSTab1->setCurrentIndex(2);
    typeInto(w, w->TArmorLoc[4], QStringLiteral("6"));
    EXPECT_EQ(w->vhl->TurretArmor, 6);
    EXPECT_EQ(prompts.fake.beeps, 0);

    // Taking the turret off gives its points back and closes the box again.
    w->SSTab1->setCurrentIndex(3);
    click(w->CBoxHasTurret);
    // The turret's 6 points go back, so all 16 are unplaced again.
    EXPECT_EQ(w->vhl->TurretArmor, 0);
    EXPECT_EQ(w->LRemainingPoints->text(), QStringLiteral("16"));
    EXPECT_EQ(w->scrlArmorLoc[4]->maximum(), 0);
}

TEST_F(EditorWindowTest, FourteenSilhouettesOfTheListedSizes)
{
    const QSize sizes[kSilhouetteCount] = {{130, 210}, {130, 210}, {130, 210}, {130, 210}, {123, 210},
                                           {123, 210}, {144, 200}, {110, 210}, {110, 210}, {122, 210},
                                           {122, 210}, {113, 210}, {134, 210}, {119, 210}};
    // Each picture must have its listed size and a transparent top-left pixel; index 14, one past
    // the table, gives a null pixmap.
    for (int i = 0; i < kSilhouetteCount; ++i) {
        const QImage img = picVHLArm(i).toImage();
        EXPECT_EQ(img.size(), sizes[i]) << i;
        EXPECT_TRUE(img.hasAlphaChannel()) << i;
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << i; // a transparent background
    }
    EXPECT_TRUE(picVHLArm(14).isNull());
}

// ---- Special equipment and turrets ----------------------------------------------------------

TEST_F(EditorWindowTest, RefusedSpecialEquipmentLeavesTheBoxClear)
{
    frmVhl* w = openNew(1, 0, 3);
    w->SSTab1->setCurrentIndex(3);
    w->tabSpecials->setCurrentIndex(2);
    // Dune buggy gear is mounted first; the amphibious box is then refused, left unticked and not
    // set on the vehicle, and the title still carries the unsaved mark.
    click(w->CBoxDuneBuggy);
    ASSERT_EQ(w->vhl->HasDuneBuggyEquip, kTrue);
    w->zSetSaved(kTrue);
    click(w->CBoxAmphibEquip);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Unable to mount amphibious equipment|You can not mount "
                                                     "amphibious equipment if there is dune buggy gear already "
                                                     "mounted.")});
    EXPECT_FALSE(w->CBoxAmphibEquip->isChecked());
    EXPECT_EQ(w->vhl->HasAmphibEquip, kFalse);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" *")));
}

TEST_F(EditorWindowTest, TurretAndBridgeLayerExcludeEachOtherBothWays)
{
    frmVhl* w = openNew(0, 0, 3);
    w->SSTab1->setCurrentIndex(3);
    // The bridge layer is refused while the turret is mounted, and its size list stays hidden;
    // with the turret off it is accepted, and the turret is then refused in the same way.
    click(w->CBoxHasTurret);
    click(w->CBoxBridgelayer);
    EXPECT_EQ(messages().value(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("Unable to mount Bridge Layer"));
    EXPECT_TRUE(w->cmboBridgelayer->isHidden());
    EXPECT_EQ(w->vhl->HasBridgeLayer, kFalse);

    click(w->CBoxHasTurret); // off
    click(w->CBoxBridgelayer);
    ASSERT_EQ(w->vhl->HasBridgeLayer, kTrue);
    EXPECT_FALSE(w->cmboBridgelayer->isHidden());
    choose(w->cmboBridgelayer, QStringLiteral("Heavy"));
    EXPECT_EQ(w->LBridgelayerTonnage->text(), QStringLiteral("6"));
    click(w->CBoxHasTurret);
    EXPECT_EQ(messages().value(1), QStringLiteral("Unable to mount turret|You can not mount a turret if there is "
                                                  "a bridge layer already mounted."));
    EXPECT_FALSE(w->CBoxHasTurret->isChecked());
    EXPECT_EQ(w->vhl->HasTurret, kFalse);
}

TEST_F(EditorWindowTest, JumpJetsCountFromOneAndNeverPassTheSpeed)
{
    frmVhl* w = openNew(0, 0, 3);
    w->SSTab1->setCurrentIndex(3);
    w->tabSpecials->setCurrentIndex(2);
    click(w->CBoxJJs);
    EXPECT_FALSE(w->scrlJJs->isHidden());
    EXPECT_EQ(w->LJJs->text(), QStringLiteral("1"));
    EXPECT_EQ(w->vhl->NumJumpJets, 1);
    EXPECT_NE(w->LJJTonnage->text(), QStringLiteral("0"));
    // The speed is 1 (or the lowest that rates the engine): one more beeps
    // and goes back.
    const int speed = w->vhl->CruiseSpeed;
    // Starting from 1, speed clicks raise the count to speed and one more click is refused: for
    // speed 1 the only click beeps; for speed 2 the first gives 2 and the second beeps. The count
    // ends at speed with exactly one beep.
    for (int i = 0; i < speed; ++i)
        QTest::mouseClick(w->scrlJJs->upButton(), Qt::LeftButton);
    EXPECT_EQ(w->vhl->NumJumpJets, speed);
    EXPECT_EQ(prompts.fake.beeps, 1);

    typeInto(w, w->TTonnage, QStringLiteral("20"));
    typeInto(w, w->TCruise, QStringLiteral("6"));
    // At cruise 6 the scroll bar allows 6 jets; lowering the speed to 3 cuts the 5 chosen jets to
    // 3.
    EXPECT_EQ(w->scrlJJs->maximum(), 6);
    w->scrlJJs->setValue(5);
    EXPECT_EQ(w->vhl->NumJumpJets, 5);
    typeInto(w, w->TCruise, QStringLiteral("3"));
    EXPECT_EQ(w->vhl->NumJumpJets, 3);
    EXPECT_EQ(w->LJJs->text(), QStringLiteral("3"));

    // Unticking hides the scroll bar and removes every jet along with its tonnage.
    click(w->CBoxJJs);
    EXPECT_TRUE(w->scrlJJs->isHidden());
    EXPECT_EQ(w->vhl->NumJumpJets, 0);
    EXPECT_EQ(w->LJJTonnage->text(), QStringLiteral("0"));
}

TEST_F(EditorWindowTest, MobileHqAndMashCounts)
{
    frmVhl* w = openNew(5, 0, 3);
    w->SSTab1->setCurrentIndex(3);
    w->tabSpecials->setCurrentIndex(1);
    // On type 5, the mobile HQ tonnage label follows the scroll value: 1, then 10.
    click(w->CBoxMobileHQ);
    EXPECT_EQ(w->LMobileHQTonnage->text(), QStringLiteral("1"));
    w->scrlMobileHQ->setValue(10);
    EXPECT_EQ(w->LMobileHQTonnage->text(), QStringLiteral("10"));
    click(w->CBoxMobileHQ);
    click(w->CBoxMASHUnit);
    EXPECT_EQ(w->LMASHCount->text(), QStringLiteral("1"));
    // Sixty steps up stop at 50 theatres, the most the scroll bar allows.
    for (int i = 0; i < 60; ++i)
        w->scrlMASHUnits->stepUp();
    EXPECT_EQ(w->vhl->MASHTheatres, 50);
}

TEST_F(EditorWindowTest, TargetingComputerLocationFollowsTheTurrets)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("60"));
    w->SSTab1->setCurrentIndex(3);
    click(w->CBoxHasTurret);
    // With a main turret, the computer may go in it, at index 4; Body is stored as 99 further on.
    click(w->CBoxTC);
    EXPECT_FALSE(w->cmboTCLoc->isHidden());
    EXPECT_EQ(comboTexts(w->cmboTCLoc), (QStringList{"Front", "Left", "Right", "Rear", "Main Turret", "Body"}));
    w->zSetSaved(kTrue);
    choose(w->cmboTCLoc, QStringLiteral("Main Turret"));
    EXPECT_EQ(w->vhl->TCLocation, 4);
    EXPECT_EQ(w->wSaved, kFalse);

    // Removing the turret drops Main Turret from the list, and a computer placed there falls back
    // to Front, location 0.
    click(w->CBoxHasTurret);
    EXPECT_EQ(comboTexts(w->cmboTCLoc), (QStringList{"Front", "Left", "Right", "Rear", "Body"}));
    EXPECT_EQ(w->cmboTCLoc->currentText(), QStringLiteral("Front"));
    EXPECT_EQ(w->vhl->TCLocation, 0);

    // A Body placement is kept when the turret comes back and the list is rebuilt.
    choose(w->cmboTCLoc, QStringLiteral("Body"));
    click(w->CBoxHasTurret);
    EXPECT_EQ(w->cmboTCLoc->currentText(), QStringLiteral("Body"));
    EXPECT_EQ(w->vhl->TCLocation, 99);
}

TEST_F(EditorWindowTest, CrewBoxAtLevelThree)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("40"));
    // BaseCrew is the smallest crew the box accepts for this chassis.
    const int base = w->vhl->BaseCrew;
    ASSERT_GE(base, 1);
    w->SSTab1->setCurrentIndex(3);
    // Leading zeros are dropped, so "00" followed by base + 4 is read as base + 4; four extra crew
    // show as 2 tons.
    typeInto(w, w->TAdditionalCrew, QStringLiteral("00") + QString::number(base + 4));
    EXPECT_EQ(w->TAdditionalCrew->text(), QString::number(base + 4));
    EXPECT_EQ(w->vhl->NumCrew, base + 4);
    EXPECT_EQ(w->LAdditionalCrewTonnage->text(), QStringLiteral("2"));
    // 0 is raised to the base crew, and 250 is lowered to 200.
    typeInto(w, w->TAdditionalCrew, QStringLiteral("0"));
    EXPECT_EQ(w->TAdditionalCrew->text(), QString::number(base));
    typeInto(w, w->TAdditionalCrew, QStringLiteral("250"));
    EXPECT_EQ(w->TAdditionalCrew->text(), QStringLiteral("200"));
}

TEST_F(EditorWindowTest, CrewBoxFollowsTheTonnageBackToTheChosenCrew)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TTonnage, QStringLiteral("35"));
    w->SSTab1->setCurrentIndex(3);
    typeInto(w, w->TAdditionalCrew, QStringLiteral("5"));
    w->SSTab1->setCurrentIndex(0);
    // At 100 tons the box shows 7, above the 5 chosen at 35 tons; back at 35 tons the chosen 5
    // returns, at 1 ton.
    typeInto(w, w->TTonnage, QStringLiteral("100"));
    EXPECT_EQ(w->TAdditionalCrew->text(), QStringLiteral("7"));
    typeInto(w, w->TTonnage, QStringLiteral("35"));
    EXPECT_EQ(w->vhl->NumCrew, 5);
    EXPECT_EQ(w->TAdditionalCrew->text(), QStringLiteral("5"));
    EXPECT_EQ(w->LAdditionalCrewTonnage->text(), QStringLiteral("1"));
}

TEST_F(EditorWindowTest, MastMountAndRotor)
{
    frmVhl* w = openNew(3, 0, 3);
    w->SSTab1->setCurrentIndex(3);
    click(w->CBoxMastMount);
    EXPECT_EQ(w->LMastMountTonnage->text(), QStringLiteral("0.5"));
    w->zSetSaved(kTrue);
    const QString total = w->LTonnageTotal->text();
    // The rotor arrangement marks the design changed without changing the total tonnage.
    choose(w->cmboRotorArrangement, QStringLiteral("Coaxial"));
    EXPECT_EQ(w->vhl->RotorConfig, 2);
    EXPECT_EQ(w->wSaved, kFalse);
    EXPECT_EQ(w->LTonnageTotal->text(), total);
    // The jet boosters box sets HasSupercharger, and its label shows SuperchargerTonnage.
    click(w->CBoxJetBoosters);
    EXPECT_EQ(w->vhl->HasSupercharger, kTrue);
    EXPECT_EQ(w->LJetTonnage->text(), QString::number(w->vhl->SuperchargerTonnage));
}

// ---- Saving -------------------------------------------------------------------------------------

class SaveTest : public EditorWindowTest {
protected:
    // A 20-ton tracked design that passes every check.
    frmVhl* goodDesign()
    {
        // 20 tons, and a name padded with spaces that the save checks trim. Armour scroll value 2
        // is one ton, 16 points, all typed on the front, so none remain.
        frmVhl* w = openNew(0, 0, 3);
        typeInto(w, w->TTonnage, QStringLiteral("20"));
        typeInto(w, w->TName, QStringLiteral("  Brovask  "));
        w->scrlArmorTonnage->setValue(2);
        typeInto(w, w->TArmorLoc[0], QStringLiteral("16"));
        return w;
    }
};

TEST_F(SaveTest, RefusalsInOrderWithTheirTexts)
{
    frmVhl* w = openNew(0, 0, 3);
    typeInto(w, w->TName, QStringLiteral("   "));
    w->scrlArmorTonnage->setValue(100);
    addThroughTree(w, MediumLaser);
    // Blank name, 100 half-tons of armour and an unallocated laser: only the name refusal appears,
    // since it comes first and stops the save.
    QTest::mouseClick(w->PButSave, Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("No name|You must supply a name for this vehicle!")});
    EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Critical);
    EXPECT_TRUE(stored.empty());
}

TEST_F(SaveTest, OverweightArmorAndItems)
{
    frmVhl* w = goodDesign();
    // Exactly one ton over.
    w->vhl->TotalTonnage = w->vhl->Tonnage + 1;
    // TotalTonnage is set by hand and PButSave_Click is called directly, so the overweight check
    // sees exactly 1 ton over.
    w->PButSave_Click();
    EXPECT_EQ(messages().value(0), QStringLiteral("Overweight|This vehicle is overweight by 1 tons."));
    EXPECT_EQ(w->TName->text(), QStringLiteral("Brovask")); // trimmed by the checks

    // Recomputing restores the real total; the front then takes 15 of its 16 points, leaving one
    // unplaced.
    w->vhl->CalcTotalTonnage();
    typeInto(w, w->TArmorLoc[0], QStringLiteral("15"));
    w->PButSave_Click();
    EXPECT_EQ(messages().value(1),
              QStringLiteral("Armor remaining|You have not allocated all of your armor. Please do so before saving."));

    typeInto(w, w->TArmorLoc[0], QStringLiteral("16"));
    // With the armour placed, an unallocated laser is the next refusal; none of the three refusals
    // stored anything.
    addThroughTree(w, MediumLaser);
    w->PButSave_Click();
    EXPECT_EQ(messages().value(2), QStringLiteral("Unallocated equipment|There are weapons and equipment that are "
                                                  "not yet allocated. Please allocate these before saving."));
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" *")));
}

TEST_F(SaveTest, GiftTonnageNoticeAndItsSetting)
{
    frmVhl* w = goodDesign();
    // 0.75 tons over is within the gift range: the notice is shown, the design is still stored,
    // and the title loses its mark. With gGiftMessage set, the second save stores without the
    // notice.
    w->vhl->TotalTonnage = w->vhl->Tonnage + 0.75;
    w->PButSave_Click();
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Within 'Gift' Range"));
    EXPECT_EQ(prompts.fake.shown[0].text.left(50), QStringLiteral("This vehicle is overweight by 0.75 but falls under"));
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Brovask"));

    gGiftMessage = 1;
    w->vhl->TotalTonnage = w->vhl->Tonnage + 0.75;
    w->PButSave_Click();
    EXPECT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(SaveTest, ADeclinedStoreKeepsTheWindowUnsaved)
{
    frmVhl* w = goodDesign();
    // A declined store leaves the title marked; the next, accepted store clears the mark and
    // records the name once.
    storeAnswer = false;
    QTest::mouseClick(w->PButSave, Qt::LeftButton);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" *")));
    storeAnswer = true;
    QTest::mouseClick(w->PButSave, Qt::LeftButton);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Brovask"));
    EXPECT_EQ(w->wSaved, kTrue);
    EXPECT_EQ(stored, std::vector<QString>{QStringLiteral("Brovask")});
}

// The record keeps the name in Windows-1252: the box refuses any other
// character as it is typed, with a beep, and Save refuses a name that still
// holds one (put there by the program), naming it; what is stored is what
// the box shows.
TEST_F(SaveTest, NameHoldsOnlyCharactersTheRecordCanStore)
{
    frmVhl* w = goodDesign();
    w->TName->clear();
    w->TName->setFocus();
    prompts.fake.beeps = 0;
    // Each character goes in as a key event carrying its text, so the box's input check sees it;
    // the two characters it refuses beep and are dropped, which leaves a double space.
    for (const QChar c : QString::fromUtf8("Grün \"Q\" 漢字 Tank"))
        QTest::sendKeyEvent(QTest::Click, w->TName, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(w->TName->text(), QString::fromUtf8("Grün \"Q\"  Tank"));
    EXPECT_EQ(w->vhl->Name, w->TName->text());
    EXPECT_EQ(prompts.fake.beeps, 2);

    // setText skips the typing check, so Save itself must refuse the name and list each bad
    // character with its code point.
    w->TName->setText(QString::fromUtf8("Grün 漢字 Tank"));
    w->PButSave_Click();
    EXPECT_EQ(messages(), QStringList{QString::fromUtf8(
                              "Invalid name|The name of this vehicle contains characters that cannot be stored in "
                              "the database: 漢 (U+6F22), 字 (U+5B57). Please remove them before saving.")});
    EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Critical);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(w->wSaved, kFalse);

    // A tab stored before the box refused it: Save names it too.
    prompts.fake.shown.clear();
    w->TName->setText(QStringLiteral("Grey\tWolf"));
    w->PButSave_Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "Invalid name|The name of this vehicle contains characters that cannot be stored in "
                              "the database: \t (U+0009). Please remove them before saving.")});
    EXPECT_TRUE(stored.empty());

    // A name made only of storable characters, accented letter and quotes included, is stored as
    // shown, and no new message appears.
    w->TName->setText(QString::fromUtf8("Grün \"Q\" Tank"));
    w->PButSave_Click();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(stored, std::vector<QString>{w->TName->text()});
    EXPECT_EQ(w->wSaved, kTrue);
}

TEST_F(SaveTest, CloseQuestion)
{
    frmVhl* w = openNew(0, 0, 3);
    QPointer<frmVhl> guard(w);
    // Answers are used one per question: Yes tries to save, the nameless design is refused, and
    // the window stays open.
    prompts.fake.answers = {UserPrompt::Answer::Yes};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(messages(), (QStringList{
                              QStringLiteral("Save?|This vehicle is not yet saved, would you like to save it?"),
                              QStringLiteral("No name|You must supply a name for this vehicle!")}));
    EXPECT_EQ(prompts.fake.shown[0].buttons, UserPrompt::Buttons::YesNoCancel);
    prompts.fake.answers = {UserPrompt::Answer::Cancel};
    EXPECT_FALSE(w->close());
    // No closes without saving; the window is deleted on the deferred-delete pass, as the guard
    // shows, and TearDown's QPointer then skips it.
    prompts.fake.answers = {UserPrompt::Answer::No};
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(SaveTest, PrintNeedsASavedDesign)
{
    bool printed = false;
    // The hook records the print call; it is reset at the end because it captures a local.
    frmVhl::setPrintFunction([&](frmVhl&) { printed = true; });
    frmVhl* w = goodDesign();
    EXPECT_TRUE(w->PButPrint->isEnabled());
    QTest::mouseClick(w->PButPrint, Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "Save vehicle first|This vehicle is not yet saved. You must save it before printing.")});
    EXPECT_FALSE(printed);
    QTest::mouseClick(w->PButSave, Qt::LeftButton);
    QTest::mouseClick(w->PButPrint, Qt::LeftButton);
    EXPECT_TRUE(printed);
    frmVhl::setPrintFunction({});
}

// ---- Opening a stored vehicle ------------------------------------------------------------------

TEST_F(EditorWindowTest, OpenedVehicleShowsItsValuesSaved)
{
    auto stored = newDesign(0, 0, 3);
    Vehicle& s = *stored;
    s.OverrideInteractiveMode();
    s.Name = QStringLiteral("Warden");
    s.SetTonnage(60);
    s.SetCruiseSpeed(4);
    s.CalcEngineRating();
    s.SetEngineType(kEngineFusion);
    s.SetTurret(1);
    s.SetArmorTonnage(4);
    s.SetArmorLoc(0, 12);
    s.SetArmorLoc(4, 20);
    s.SetTargComp(1);
    s.SetTCLocation(99);
    int16_t on = 1;
    s.SetSpecialEQ(special::JumpJets, on);
    s.SetJumpJets(3);
    s.SetCrew(static_cast<int16_t>(s.BaseCrew + 2));
    ASSERT_TRUE(s.AddWeapon(MediumLaser));
    s.UpdateWeaponLocation(0, 4);
    s.CalcTotalTonnage();
    const double total = s.TotalTonnage;
    const int16_t points = s.ArmorPoints;
    const int16_t crew = s.NumCrew;

    // The copy an editor opens: the stored values through the record, and
    // the targeting computer's location beside it.
    BinWriter out;
    ASSERT_TRUE(s.SaveData(out));
    auto copy = std::make_unique<Vehicle>();
    BinReader in(out.data());
    ASSERT_TRUE(copy->LoadData(in));
    copy->TCLocation = s.TCLocation;
    frmVhl* w = openStored(std::move(copy));
    const Vehicle& v = *w->vhl;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Warden"));
    EXPECT_EQ(w->wSaved, kTrue);
    EXPECT_EQ(w->TName->text(), QStringLiteral("Warden"));
    EXPECT_EQ(w->TTonnage->text(), QStringLiteral("60"));
    EXPECT_EQ(w->TCruise->text(), QStringLiteral("4"));
    EXPECT_EQ(w->cmboEngType->currentText(), QStringLiteral("Fusion"));
    EXPECT_TRUE(w->CBoxHasTurret->isChecked());
    EXPECT_TRUE(w->CBoxTC->isChecked());
    EXPECT_FALSE(w->cmboTCLoc->isHidden());
    EXPECT_EQ(w->cmboTCLoc->currentText(), QStringLiteral("Body"));
    EXPECT_TRUE(w->CBoxJJs->isChecked());
    EXPECT_EQ(w->LJJs->text(), QStringLiteral("3"));
    EXPECT_EQ(w->TArmorLoc[0]->text(), QStringLiteral("12"));
    // 12 points on the front and 20 on the turret leave points - 32 unplaced, so the front may
    // grow by that much.
    EXPECT_EQ(w->scrlArmorLoc[0]->maximum(), 12 + (points - 32));
    EXPECT_EQ(w->TAdditionalCrew->text(), QString::number(crew));
    // The laser placed at location 4 shows under Main Turret, the only top node.
    EXPECT_EQ(topTexts(w->tvSelEQ), QStringList{QStringLiteral("Main Turret")});
    // Nothing was recomputed.
    EXPECT_EQ(v.TotalTonnage, total);
    EXPECT_EQ(v.ArmorPoints, points);
    EXPECT_EQ(v.NumCrew, crew);
    EXPECT_EQ(v.TCLocation, 99);

    w->SSTab1->setCurrentIndex(2);
    EXPECT_FALSE(w->TArmorLoc[4]->isHidden());
    // Retyping the same tonnage keeps the window saved; a new value marks it changed.
    typeInto(w, w->TTonnage, QStringLiteral("60"));
    EXPECT_TRUE(w->wSaved);
    typeInto(w, w->TTonnage, QStringLiteral("65"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Warden *"));
}

TEST_F(EditorWindowTest, ReportsOpenModallyAndChangeNothing)
{
    frmVhl* w = openNew(0, 0, 3);
    addThroughTree(w, MediumLaser);
    w->zSetSaved(kTrue);
    const double total = w->vhl->TotalTonnage;
    QStringList titles;
    // Each report runs modally, so a zero timer queued before the click finds it as the active
    // modal widget and presses its Done button, found by object name.
    auto closeReport = [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        titles << d->windowTitle();
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("PButDone")), Qt::LeftButton);
    };
    QTimer::singleShot(0, closeReport);
    QTest::mouseClick(w->PButCost, Qt::LeftButton);
    w->SSTab1->setCurrentIndex(1);
    QTimer::singleShot(0, closeReport);
    QTest::mouseClick(w->PButShowStats, Qt::LeftButton);
    EXPECT_EQ(titles, (QStringList{"Battle Stats and Cost", "Vehicle Stats"}));
    EXPECT_EQ(w->wSaved, kTrue);
    EXPECT_EQ(w->vhl->TotalTonnage, total);
}

TEST_F(EditorWindowTest, AStoredValueTheWindowCannotShowStopsTheOpening)
{
    auto v = newDesign(0, 0, 2);
    v->Name = QStringLiteral("Odd");
    v->EngineType = kEngineFusionXXL; // not offered at level 2: no selection
    frmVhl* w = zOpenVehicleWindow(std::move(v));
    ASSERT_NE(w, nullptr);
    // This window does not go through show(), so it is recorded here for TearDown to delete.
    windows.emplace_back(w);
    // An engine missing from the list opens with no selection.
    EXPECT_EQ(w->cmboEngType->currentIndex(), -1);

    auto bad = newDesign(0, 0, 2);
    bad->ArmorType = 3; // only Normal and Ferro-Fibrous at level 2
    // An armour type that is not offered stops the opening: no window is returned, and one Error
    // prompt names zDoVehicleOpen.
    EXPECT_EQ(zOpenVehicleWindow(std::move(bad)), nullptr);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Function: zDoVehicleOpen")));
}

} // namespace
