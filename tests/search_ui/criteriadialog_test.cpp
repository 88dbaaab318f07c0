// The criteria dialog: its loading state, its lists per kind and type, the
// comparison buttons, moving items, Advanced, Help and the Done checks.
#include "search/ui/frmcriteria.h"

#include "core/ui/widgetutil.h"

#include "gui_app.h"
#include "searchfiles.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace korvath::search {
namespace {

using test::PromptScope;

// Gathers a combo box's item texts in display order, so a whole drop-down can be checked against
// one expected list.
QStringList entries(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Gathers a list widget's item texts in display order. The tests compare these lists whole or in
// slices with mid and last.
QStringList entries(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// A user's choice in a drop-down list.
void choose(QComboBox* c, int index)
{
    c->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, because Qt sends that signal only for user
    // interaction. Emitting it here runs the dialog's handlers, which refill lists and enable
    // buttons, just as a real pick would.
    emit c->activated(index);
}

void doubleClick(QListWidget* list, const QString& text)
{
    // An item must match exactly once, or the double click could land on the wrong entry.
    // ASSERT_EQ in a void helper returns from this helper only, so the calling test goes on, and
    // its next list checks catch the failure.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    // Items are painted in the viewport, and visualItemRect gives viewport coordinates. So both
    // clicks go to the viewport at the item's centre, not to the list widget itself.
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

class CriteriaDialog : public ::testing::Test {
protected:
    // One GUI application must exist before any widget is built. It is set up once for the whole
    // suite.
    static void SetUpTestSuite() { test::ensureGuiApp(); }
    void SetUp() override
    {
        // Each test gets a new dialog, so choices made in one test never carry into the next. The
        // exposure wait lets simulated clicks reach a mapped window.
        dialog = std::make_unique<frmCriteria>();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Near the left edge: a check box or option button answers a click on
    // its box or its caption only.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

    // Collects every message the dialog shows in prompts.fake.shown, with its title and text.
    // Members are destroyed in reverse order, so the dialog goes before this scope ends.
    PromptScope prompts;
    std::unique_ptr<frmCriteria> dialog;
};

TEST_F(CriteriaDialog, LoadingState)
{
    frmCriteria& d = *dialog;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New Criteria"));
    EXPECT_TRUE(d.RButMoveType(0)->isChecked());
    EXPECT_EQ(d.cmboMovementType()->currentText(), QStringLiteral("All Vehicles"));
    EXPECT_EQ(entries(d.LBoxAvail()), offeredItems(kKindVehicle, 0));
    // The vehicle kind with type 0 ("All Vehicles") offers 36 items, none of them selected at
    // first.
    EXPECT_EQ(d.LBoxAvail()->count(), 36);
    EXPECT_EQ(d.LBoxSel()->count(), 0);
    // Index 0 is "Any". The later picks show the steps: index 8 gives tonnage 40 and speed index 6
    // gives 6. So 61 tonnage entries end at 300 and 21 speed entries end at 20.
    EXPECT_EQ(d.cmboTonnage()->count(), 61);
    EXPECT_EQ(entries(d.cmboTonnage()).last(), QStringLiteral("300"));
    EXPECT_EQ(d.cmboSpeed()->count(), 21);
    EXPECT_EQ(entries(d.cmboSpeed()).last(), QStringLiteral("20"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(d.RButTonnage(i)->isEnabled());
        EXPECT_FALSE(d.RButSpeed(i)->isEnabled());
        EXPECT_FALSE(d.CBoxLevel(i)->isChecked());
    }
    EXPECT_TRUE(d.RButTonnage(1)->isChecked());
    EXPECT_TRUE(d.RButSpeed(1)->isChecked());
    EXPECT_FALSE(d.CBoxBase(0)->isChecked());
    EXPECT_FALSE(d.CBoxBase(1)->isChecked());
    EXPECT_EQ(d.outerWidthTwips(), 5460);
    // wCancel stays 0 unless Cancel is pressed. The Cancel test below sees it become -1.
    EXPECT_EQ(d.wCancel, 0);
    // "Any" with the buttons untouched: tonnage 0, compared "equal".
    const SearchCritRec c = d.criterion();
    EXPECT_EQ(c.Tonnage, 0);
    EXPECT_EQ(c.TonnageCmp, kEqualTo);
    EXPECT_EQ(c.UnitType, -1);
    EXPECT_EQ(c.ExtraItems, QStringList{QString()});
}

TEST_F(CriteriaDialog, DoneNeedsATechBaseAndALevel)
{
    frmCriteria& d = *dialog;
    click(d.PButDone());
    // Done checks the tech base before the level. Each failed check shows exactly one message and
    // leaves the dialog open.
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("No Tech Base Chosen"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("You have not chosen a technology base to search."));
    EXPECT_TRUE(d.isVisible());
    click(d.CBoxBase(1));
    click(d.PButDone());
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[1].title, QStringLiteral("No Tech Level Chosen"));
    EXPECT_TRUE(d.isVisible());
    click(d.CBoxLevel(2));
    click(d.PButDone());
    // With a base and a level ticked, Done closes the dialog without adding any message, and
    // wCancel stays 0.
    EXPECT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.wCancel, 0);
    const SearchCritRec c = d.criterion();
    EXPECT_EQ(c.TechBase, (std::array<int16_t, 2>{0, -1}));
    EXPECT_EQ(c.TechLevel, (std::array<int16_t, 3>{0, 0, -1}));
}

TEST_F(CriteriaDialog, CancelAndTheNextOpeningStartsAfresh)
{
    click(dialog->RButMoveType(1));
    click(dialog->PButCancel());
    EXPECT_FALSE(dialog->isVisible());
    // Cancel hides the dialog and marks wCancel -1. A second dialog built afterwards shows the
    // loading defaults, so no choice is shared between instances.
    EXPECT_EQ(dialog->wCancel, -1);
    frmCriteria next;
    EXPECT_TRUE(next.RButMoveType(0)->isChecked());
    EXPECT_EQ(next.LBoxAvail()->count(), 36);
    EXPECT_EQ(next.wCancel, 0);
}

// ResetControls from a vehicle and from a fighter state: both item lists
// empty, "Vehicle" selected, "Inner Sphere" and "Level 1" alone ticked;
// tonnage and speed untouched.
TEST_F(CriteriaDialog, ResetControlsEmptiesTheItemsAndTicksInnerSphereLevel1)
{
    struct Case {
        const char* what;
        bool fighter;
    };
    // The same steps run from a vehicle start and from a fighter start. SCOPED_TRACE names the
    // failing case in the report.
    for (const Case& k : {Case{"vehicle", false}, Case{"fighter", true}}) {
        SCOPED_TRACE(k.what);
        // A local dialog, separate from the fixture's, so each case starts from the loading state.
        frmCriteria d;
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        if (k.fighter) {
            click(d.RButMoveType(1));
            choose(d.cmboMovementType(), 1);
        }
        // Clicks toggle the boxes. From the unticked loading state this ticks both bases and all
        // three levels, so the reset has something to clear.
        click(d.CBoxBase(0));
        click(d.CBoxBase(1));
        for (int i = 0; i < 3; ++i)
            click(d.CBoxLevel(i));
        doubleClick(d.LBoxAvail(), d.LBoxAvail()->item(0)->text());
        ASSERT_EQ(d.LBoxSel()->count(), 1);
        choose(d.cmboTonnage(), 4);
        choose(d.cmboSpeed(), 3);
        ASSERT_TRUE(d.CBoxBase(1)->isChecked());
        ASSERT_TRUE(d.CBoxLevel(2)->isChecked());

        d.ResetControls();
        EXPECT_EQ(d.LBoxAvail()->count(), 0);
        EXPECT_EQ(d.LBoxSel()->count(), 0);
        EXPECT_TRUE(d.RButMoveType(0)->isChecked());
        EXPECT_FALSE(d.RButMoveType(1)->isChecked());
        EXPECT_TRUE(d.CBoxBase(0)->isChecked());
        EXPECT_FALSE(d.CBoxBase(1)->isChecked());
        EXPECT_TRUE(d.CBoxLevel(0)->isChecked());
        EXPECT_FALSE(d.CBoxLevel(1)->isChecked());
        EXPECT_FALSE(d.CBoxLevel(2)->isChecked());
        // The reset keeps tonnage index 4 and speed index 3, as the test's name states.
        EXPECT_EQ(d.cmboTonnage()->currentIndex(), 4);
        EXPECT_EQ(d.cmboSpeed()->currentIndex(), 3);
        const SearchCritRec c = d.criterion();
        EXPECT_EQ(c.Kind, kKindVehicle);
        EXPECT_EQ(c.TechBase, (std::array<int16_t, 2>{-1, 0}));
        EXPECT_EQ(c.TechLevel, (std::array<int16_t, 3>{-1, 0, 0}));
        EXPECT_EQ(c.ExtraItems, QStringList{QString()});
    }
}

TEST_F(CriteriaDialog, FighterTypesAndTheOmniRule)
{
    frmCriteria& d = *dialog;
    click(d.RButMoveType(1));
    EXPECT_EQ(entries(d.cmboMovementType()),
              (QStringList{"All Fighters", "Conventional", "Aerospace", "OmniFighters"}));
    // Picking "OmniFighters" forces the second base box on and disables both base boxes. It also
    // cuts the offered items to four and the tonnage list to 100.
    choose(d.cmboMovementType(), 3);
    EXPECT_FALSE(d.CBoxBase(0)->isChecked());
    EXPECT_FALSE(d.CBoxBase(0)->isEnabled());
    EXPECT_TRUE(d.CBoxBase(1)->isChecked());
    EXPECT_FALSE(d.CBoxBase(1)->isEnabled());
    EXPECT_EQ(entries(d.LBoxAvail()), (QStringList{"Engine - Fusion", "Engine - Fusion XL", "Standard Armor",
                                                  "Ferro-Aluminum Armor"}));
    EXPECT_EQ(entries(d.cmboTonnage()).last(), QStringLiteral("100"));
    // Moving to "Aerospace" enables the base boxes again but leaves the forced tick in place.
    choose(d.cmboMovementType(), 2);
    EXPECT_TRUE(d.CBoxBase(0)->isEnabled());
    EXPECT_TRUE(d.CBoxBase(1)->isEnabled());
    EXPECT_TRUE(d.CBoxBase(1)->isChecked());
    EXPECT_FALSE(d.CBoxBase(0)->isChecked());
    choose(d.cmboMovementType(), 1);
    EXPECT_EQ(d.LBoxAvail()->count(), 6);
    EXPECT_EQ(d.LBoxAvail()->item(0)->text(), QStringLiteral("V.T.O.L. Jets"));
    EXPECT_EQ(entries(d.cmboTonnage()).last(), QStringLiteral("50"));
    const SearchCritRec c = d.criterion();
    EXPECT_EQ(c.Kind, kKindFighter);
    // UnitType is the drop-down index minus one. "Conventional" at index 1 gives 0, and an "All"
    // entry at index 0 gives -1, as in the loading state.
    EXPECT_EQ(c.UnitType, 0);
}

TEST_F(CriteriaDialog, VehicleTypesRefillTheListsAndEmptyTheChoice)
{
    frmCriteria& d = *dialog;
    choose(d.cmboMovementType(), 2); // Wheeled
    // "Wheeled" has 17 tonnage entries, "Any" plus steps up to 80.
    EXPECT_EQ(d.cmboTonnage()->count(), 17);
    EXPECT_EQ(entries(d.cmboTonnage()).last(), QStringLiteral("80"));
    choose(d.cmboMovementType(), 5); // Hydrofoil
    EXPECT_EQ(d.LBoxAvail()->count(), 16);
    EXPECT_EQ(entries(d.LBoxAvail()).mid(0, 2), (QStringList{"No Turret", "Turret"}));
    choose(d.cmboMovementType(), 1); // Tracked
    doubleClick(d.LBoxAvail(), QStringLiteral("Jump Jets"));
    doubleClick(d.LBoxAvail(), QStringLiteral("No Turret"));
    EXPECT_EQ(entries(d.LBoxSel()), (QStringList{"Jump Jets", "No Turret"}));
    // Tracked offered 31 items. After two are moved to the selection, 29 are left.
    EXPECT_EQ(d.LBoxAvail()->count(), 29);
    // ExtraItems follows the order in which items were chosen.
    EXPECT_EQ(d.criterion().ExtraItems, (QStringList{"Jump Jets", "No Turret"}));
    // Back to the end of the offered list, not to its former place.
    doubleClick(d.LBoxSel(), QStringLiteral("Jump Jets"));
    EXPECT_EQ(d.LBoxAvail()->item(d.LBoxAvail()->count() - 1)->text(), QStringLiteral("Jump Jets"));
    EXPECT_EQ(entries(d.LBoxSel()), QStringList{"No Turret"});

    // Tonnage and speed choices enable their buttons; a type change puts the
    // tonnage back to "Any" and keeps the speed, the comparisons and ticks.
    choose(d.cmboTonnage(), 8);
    EXPECT_TRUE(d.RButTonnage(0)->isEnabled());
    click(d.RButTonnage(2));
    choose(d.cmboSpeed(), 6);
    click(d.RButSpeed(0));
    click(d.CBoxLevel(1));
    const SearchCritRec c = d.criterion();
    // Tonnage index 8 gives 40 and speed index 6 gives 6. The third button compares "greater" and
    // the first compares "less"; the middle one, checked at load, compares "equal".
    EXPECT_EQ(c.Tonnage, 40);
    EXPECT_EQ(c.TonnageCmp, kGreaterThan);
    EXPECT_EQ(c.Speed, 6);
    EXPECT_EQ(c.SpeedCmp, kLessThan);
    // A type change empties the selection, refills the offered list and puts tonnage back to index
    // 0. Its buttons turn disabled but keep the third one checked.
    choose(d.cmboMovementType(), 4); // V.T.O.L.
    EXPECT_EQ(d.LBoxSel()->count(), 0);
    EXPECT_EQ(entries(d.LBoxAvail()).mid(0, 4),
              (QStringList{"No Turret", "Chin Turret", "Sponson Turrets", "Jet Boosters"}));
    EXPECT_EQ(d.cmboTonnage()->currentIndex(), 0);
    EXPECT_FALSE(d.RButTonnage(0)->isEnabled());
    EXPECT_TRUE(d.RButTonnage(2)->isChecked());
    click(d.RButMoveType(1));
    // Switching to fighters keeps the speed pick, its enabled buttons and the level tick.
    EXPECT_EQ(d.cmboSpeed()->currentIndex(), 6);
    EXPECT_TRUE(d.RButSpeed(0)->isEnabled());
    EXPECT_TRUE(d.CBoxLevel(1)->isChecked());
    // "Any" again disables the buttons and keeps their choice.
    choose(d.cmboSpeed(), 0);
    EXPECT_FALSE(d.RButSpeed(0)->isEnabled());
    EXPECT_TRUE(d.RButSpeed(0)->isChecked());
}

TEST_F(CriteriaDialog, AdvancedTogglesTheWidthAndMovesDoneAndCancel)
{
    frmCriteria& d = *dialog;
    // The frame's added width is measured once. This lets the client width plus frame be compared
    // with the outer width the dialog keeps in twips.
    const int frame = d.frameGeometry().width() - d.width();
    click(d.PButAdvanced());
    EXPECT_EQ(d.outerWidthTwips(), 8800);
    EXPECT_EQ(d.width() + frame, twipsToPixels(8800));
    // Done's left edge is at 8800 - 1335 = 7465 twips and Cancel's at 8800 - 2550 = 6250. In the
    // narrow width Done sits at 5460 - 1335 = 4125.
    EXPECT_EQ(d.PButDone()->x(), twipsToPixels(8800 - 1095 - 240));
    EXPECT_EQ(d.PButCancel()->x(), twipsToPixels(8800 - 1095 - 240 - 1095 - 120));
    click(d.PButAdvanced());
    EXPECT_EQ(d.outerWidthTwips(), 5460);
    EXPECT_EQ(d.PButDone()->x(), twipsToPixels(5460 - 1095 - 240));
    // A window that would pass the screen's right edge ends on it.
    d.move(twipsToPixels(screenWidthTwips() - 6000), d.y());
    click(d.PButAdvanced());
    EXPECT_NEAR(d.frameGeometry().right() + 1, twipsToPixels(screenWidthTwips()), 2);
}

TEST_F(CriteriaDialog, HelpText)
{
    click(dialog->PButHelp());
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("How does this work?"));
    const QString text = prompts.fake.shown[0].text;
    // Only the opening, two inner phrases and the closing are checked, not the whole text. The
    // text uses CR-LF line breaks and tabs, and keeps its spelling as written.
    EXPECT_TRUE(text.startsWith(QStringLiteral("The search criteria works in the following way:\r\n\r\n\tA vehicle")));
    EXPECT_TRUE(text.contains(QStringLiteral("atleast one of the items chosen.")));
    EXPECT_TRUE(text.contains(QStringLiteral("must be either level.")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("section. \r\n\r\n\tNOTE: If more that one search criteria is made, then the "
                                             "results from each search are added together to get the file results.")));
}

} // namespace
} // namespace korvath::search
