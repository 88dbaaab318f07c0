// The critical-slot allocation dialog: its rows, drops from the available
// list (through the drag events), taking items out, Done and Cancel.
#include "fighter_ui_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace korvath::test {
namespace {

// Reads every row's text in list order, so comparing the result with a QStringList checks both the
// number of rows and their texts; an empty list gives an empty QStringList.
QStringList rowsOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Each test gets its own Fighter, made fresh in the constructor, and builds the dialog over it
// through open(); the dialog only points at ftr, which outlives it as a fixture member.
class AllocationDialogTest : public FighterWindowTest {
protected:
    AllocationDialogTest()
    {
        // Every test starts from a new aerospace design made with 50 and 5; a test that needs
        // another type, such as the omni test, calls newDesign again before open().
        newDesign(ftr, ftrtype::Aerospace, 50, 5);
    }

    // Opens the dialog over ftr as the editor's button does.
    std::unique_ptr<frmFEQ> open()
    {
        auto dlg = std::make_unique<frmFEQ>();
        // FTR must be set before zReloadData, because the reload fills the location lists and the
        // available list from that fighter.
        dlg->FTR = &ftr;
        dlg->zReloadData();
        return dlg;
    }

    void select(QListWidget* list, const QString& text)
    {
        const auto hit = list->findItems(text, Qt::MatchExactly);
        // Inside this void helper, a failed ASSERT only returns from the helper, so the test
        // carries on with whatever item was selected before.
        ASSERT_FALSE(hit.isEmpty()) << text.toStdString();
        // Both the current item and the selection are set, so the drag source has a selected row
        // to carry whichever one it reads.
        list->setCurrentItem(hit.first());
        hit.first()->setSelected(true);
    }

    void dropOn(frmFEQ& dlg, const QString& item, int location)
    {
        select(dlg.LBoxAvail, item);
        // dragAndDrop is the fixture's helper: it carries the selected available item to location
        // list number location.
        dragAndDrop(dlg, location);
    }

    void doubleClickRow(frmFEQ& dlg, int location, int row)
    {
        QListWidget* list = dlg.LBoxLoc[location];
        list->setCurrentRow(row);
        // The slot is called directly with the location index rather than through a mouse event;
        // it acts on the current row, so that row is set first.
        dlg.LBoxLoc_DblClick(location);
    }

    Fighter ftr;
};

// The text the dialog shows in a free slot.
const QString kEmpty = QStringLiteral("----------");

TEST_F(AllocationDialogTest, EmptyFighterShowsTwentyEmptySlots)
{
    ftr.AddWeapon(kMediumLaser);
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Equipment Allocation"));
    // The four locations give 6 + 6 + 6 + 2 = 20 rows.
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[0]), QStringList(6, kEmpty));
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[1]), QStringList(6, kEmpty));
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[2]), QStringList(6, kEmpty));
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[3]), QStringList(2, kEmpty));
    EXPECT_EQ(rowsOf(dlg->LBoxAvail), (QStringList{"Medium Laser (#1)"}));
    EXPECT_TRUE(dlg->LHowTo->text().startsWith(QStringLiteral("To allocate an item, drag it")));
    EXPECT_FALSE(dlg->Image1->pixmap().isNull());
}

TEST_F(AllocationDialogTest, DraggingOverALocationTurnsItGreen)
{
    ftr.AddWeapon(kMediumLaser);
    auto dlg = open();
    QMimeData data;
    // Only data in the available list's own drag format is meant to be accepted.
    data.setData(fighterui::AvailListBox::dragFormat(), QByteArray("0"));
    QWidget* target = dlg->LBoxLoc[2]->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(dlg->LBoxLoc[2]->palette().color(QPalette::Base), frmFEQ::dragOverColor());
    // Leaving the list must give back the normal location colour.
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    EXPECT_EQ(dlg->LBoxLoc[2]->palette().color(QPalette::Base), frmFEQ::locationColor());

    // Anything that is not an item of the available list is not taken.
    QMimeData text;
    text.setText(QStringLiteral("Medium Laser (#1)"));
    QDragEnterEvent other(QPoint(5, 5), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &other);
    // Plain text is refused, and the list keeps its normal colour because no drag-over colour was
    // set.
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(dlg->LBoxLoc[2]->palette().color(QPalette::Base), frmFEQ::locationColor());
}

TEST_F(AllocationDialogTest, DropsFillTheFirstFreeRowAndStackAmmunition)
{
    ftr.AddWeapon(kMediumLaser);
    for (int i = 0; i < 4; ++i)
        ftr.AddWeapon(kACAmmo);
    auto dlg = open();
    // Dropped low in the list, the laser still takes the first free row.
    dropOn(*dlg, QStringLiteral("Medium Laser (#1)"), 0);
    // The three ammunition drops into location 0 share one row, shown as "(3 tons)"; the fourth
    // goes to location 1 and, alone in its row, keeps its "(#4)" name.
    dropOn(*dlg, QStringLiteral("Autocannon/5 Ammo (#1)"), 0);
    dropOn(*dlg, QStringLiteral("Autocannon/5 Ammo (#2)"), 0);
    dropOn(*dlg, QStringLiteral("Autocannon/5 Ammo (#3)"), 0);
    dropOn(*dlg, QStringLiteral("Autocannon/5 Ammo (#4)"), 1); // another location starts its own row
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[0]),
              (QStringList{"Medium Laser (#1)", "Autocannon/5 Ammo (3 tons)", kEmpty, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[1]).first(), QStringLiteral("Autocannon/5 Ammo (#4)"));
    EXPECT_EQ(dlg->LBoxAvail->count(), 0);
    EXPECT_EQ(dlg->LBoxLoc[0]->palette().color(QPalette::Base), frmFEQ::locationColor());

    // Double-clicking the stacked row returns a ton at a time.
    doubleClickRow(*dlg, 0, 1);
    EXPECT_EQ(dlg->LBoxLoc[0]->item(1)->text(), QStringLiteral("Autocannon/5 Ammo (2 tons)"));
    doubleClickRow(*dlg, 0, 1);
    EXPECT_EQ(dlg->LBoxLoc[0]->item(1)->text(), QStringLiteral("Autocannon/5 Ammo (#3)"));
    doubleClickRow(*dlg, 0, 1);
    EXPECT_EQ(dlg->LBoxLoc[0]->item(1)->text(), kEmpty);
    EXPECT_EQ(rowsOf(dlg->LBoxAvail), (QStringList{"Autocannon/5 Ammo (#1)", "Autocannon/5 Ammo (#2)",
                                                   "Autocannon/5 Ammo (#3)"}));
    // An empty row only beeps.
    prompts.fake.beeps = 0;
    doubleClickRow(*dlg, 0, 4);
    EXPECT_EQ(prompts.fake.beeps, 1);
}

TEST_F(AllocationDialogTest, FixedRowsOfFerroArmorAndTargetingComputer)
{
    // Ferro-aluminum armour fills the first two rows of location 1, and the targeting computer
    // placed at 3 fills the rear's first row, leaving four free rows in the wing and one in the
    // rear.
    ftr.SetArmorType(1);
    ftr.SetTCStatus(1);
    ftr.SetTCLocation(3);
    for (int i = 0; i < 6; ++i)
        ftr.AddWeapon(kMediumLaser);
    auto dlg = open();
    const QString ferro = QStringLiteral("Ferro-Aluminum Armor");
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[1]), (QStringList{ferro, ferro, kEmpty, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[3]), (QStringList{"Targeting Computer", kEmpty}));

    // Each wing takes four items; a fifth is refused.
    for (int i = 1; i <= 4; ++i)
        dropOn(*dlg, QStringLiteral("Medium Laser (#%1)").arg(i), 1);
    dropOn(*dlg, QStringLiteral("Medium Laser (#5)"), 1);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Cannot add"));
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("There are no empty slots to add this item to."));
    // The refused laser stays in the available list beside the one not yet dropped.
    EXPECT_EQ(rowsOf(dlg->LBoxAvail), (QStringList{"Medium Laser (#5)", "Medium Laser (#6)"}));
    // The rear keeps one free slot beside the computer.
    dropOn(*dlg, QStringLiteral("Medium Laser (#5)"), 3);
    EXPECT_EQ(dlg->LBoxLoc[3]->item(1)->text(), QStringLiteral("Medium Laser (#5)"));

    // Row 0 of the rear holds the targeting computer, a fixed row, so the dialog shows a critical
    // prompt instead of removing it.
    doubleClickRow(*dlg, 3, 0);
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Cannot remove"));
    EXPECT_EQ(prompts.fake.shown.back().text,
              QStringLiteral("Targeting Computers and Ferro-Aluminum Armor cannot be removed or moved around."));
    EXPECT_EQ(prompts.fake.shown.back().icon, UserPrompt::Icon::Critical);
}

TEST_F(AllocationDialogTest, DoneWritesTheSlotsBackAndCancelChangesNothing)
{
    ftr.AddWeapon(kMediumLaser);
    ftr.AddWeapon(kLargeLaser);
    // Weapon 1, the large laser, starts in the nose, slot 0; weapon 0, the medium laser, starts
    // unallocated.
    ftr.UpdateWeaponLocation(1, ftrloc::Nose, 0);
    {
        auto dlg = open();
        dropOn(*dlg, QStringLiteral("Medium Laser (#1)"), 2);
        doubleClickRow(*dlg, 0, 0); // the large laser goes back to the list
        click(dlg->PButCancel);
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
    }
    // After Cancel the fighter still has its opening locations, even though the dialog had moved
    // both items.
    EXPECT_EQ(items(ftr).at(0).Location, -1);
    EXPECT_EQ(items(ftr).at(1).Location, 0);

    auto dlg = open();
    EXPECT_EQ(dlg->LBoxLoc[0]->item(0)->text(), QStringLiteral("Large Laser (#1)"));
    doubleClickRow(*dlg, 0, 0);
    // The large laser is dropped first and takes row 0 of location 2; the medium laser takes row
    // 1.
    dropOn(*dlg, QStringLiteral("Large Laser (#1)"), 2);
    dropOn(*dlg, QStringLiteral("Medium Laser (#1)"), 2);
    click(dlg->PButDone);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const auto placed = items(ftr);
    // items(ftr) keeps the order in which the weapons were added, so index 0 is the medium laser,
    // written to location 2, slot 1.
    EXPECT_EQ(std::make_pair(placed[0].Location, placed[0].CritSlot), std::make_pair(int16_t(2), int16_t(1)));
    EXPECT_EQ(std::make_pair(placed[1].Location, placed[1].CritSlot), std::make_pair(int16_t(2), int16_t(0)));
}

// Enter keeps the dialog open with every move in it; Escape cancels.
TEST_F(AllocationDialogTest, EnterPressesNoButtonAndEscapeCancels)
{
    ftr.AddWeapon(kMediumLaser);
    auto dlg = open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    for (QPushButton* b : {dlg->PButCancel, dlg->PButDone})
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->text().toStdString();
    dropOn(*dlg, QStringLiteral("Medium Laser (#1)"), 2);
    // The casts give the initializer list a single element type.
    for (QWidget* target : {static_cast<QWidget*>(dlg->LBoxLoc[2]), static_cast<QWidget*>(dlg->PButCancel)}) {
        target->setFocus();
        for (auto key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(target, key);
        EXPECT_TRUE(dlg->isVisible());
    }
    EXPECT_EQ(dlg->LBoxLoc[2]->item(0)->text(), QStringLiteral("Medium Laser (#1)"));
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // Escape rejects the dialog, so the drop into location 2 never reaches the fighter.
    EXPECT_EQ(items(ftr).at(0).Location, -1);
}

// After Done the editor lists the locations written back and the design is
// marked unsaved; a cancelled dialog (Cancel, Escape or the window's close
// box) changes nothing, the saved mark included.
TEST_F(AllocationDialogTest, EditorRefreshesAfterDoneAndStaysAsItWasAfterCancel)
{
    Fighter stored;
    newDesign(stored, ftrtype::Aerospace, 50, 5);
    stored.Name = QStringLiteral("Tern");
    stored.AddWeapon(kMediumLaser);
    stored.CalcTotalTonnage();
    openEditor(stored);
    ASSERT_EQ(w->windowTitle(), QStringLiteral("Tern"));

    // The three ways of closing without Done, each to be run inside the editor's dialog runner.
    const std::vector<std::pair<const char*, std::function<void(frmFEQ&)>>> cancels = {
        {"Cancel", [](frmFEQ& dlg) { click(dlg.PButCancel); }},
        {"Escape", [](frmFEQ& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }},
        {"close box",
         [](frmFEQ& dlg) {
             dlg.show();
             dlg.close();
         }},
    };
    for (const auto& [how, cancel] : cancels) {
        SCOPED_TRACE(how);
        // The init-capture copies the std::function, because a C++17 lambda cannot capture a
        // structured binding.
        frmFtr::setFEQRunner([&, cancel = cancel](frmFEQ& dlg) {
            dlg.LBoxAvail->setCurrentRow(0);
            dlg.LBoxAvail->item(0)->setSelected(true);
            dragAndDrop(dlg, 0);
            ASSERT_EQ(dlg.LBoxLoc[0]->item(0)->text(), QStringLiteral("Medium Laser (#1)"));
            cancel(dlg);
        });
        click(w->PButAllocatedEQ);
        // The runner is cleared so that later allocations run the dialog normally.
        frmFtr::setFEQRunner({});
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Tern"));
        // wSaved -1 goes with the title without " *", that is, the design still counts as saved.
        EXPECT_EQ(w->wSaved, -1);
        EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Not Allocated: Medium Laser (#1)"));
        EXPECT_EQ(items(*w->FTR).at(0).Location, ftrloc::Unallocated);
    }

    // allocate drives the dialog through to Done, so the editor refreshes its tree and marks the
    // design unsaved.
    allocate(w, {{"Medium Laser (#1)", 0}});
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: Medium Laser (#1)"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tern *"));
    EXPECT_EQ(w->wSaved, 0);
}

TEST_F(AllocationDialogTest, OmniBaseItemsStayInTheirSlots)
{
    newDesign(ftr, ftrtype::Omni, 50, 5);
    ftr.AddWeapon(kACAmmo);
    // The first ton of ammunition is placed in the rear before the base configuration is locked,
    // which makes it a base item; the ton and the laser added after the switch to configuration 1
    // are not.
    ftr.UpdateWeaponLocation(0, ftrloc::Rear, 0);
    ftr.OmniBaseLocked = -1;
    ftr.ChangeOmniConfig(1);
    ftr.AddWeapon(kACAmmo);
    ftr.AddWeapon(kMediumLaser);
    auto dlg = open();
    dropOn(*dlg, QStringLiteral("Autocannon/5 Ammo (#2)"), 3);
    // The configuration's ton stacks onto the base ton in the rear's first row.
    EXPECT_EQ(dlg->LBoxLoc[3]->item(0)->text(), QStringLiteral("Autocannon/5 Ammo (2 tons)"));
    // Only the ton added in this configuration comes out; then none.
    doubleClickRow(*dlg, 3, 0);
    EXPECT_EQ(dlg->LBoxLoc[3]->item(0)->text(), QStringLiteral("Autocannon/5 Ammo (#1)"));
    // Only the base ton is left, so removing it is refused with the base-configuration message.
    doubleClickRow(*dlg, 3, 0);
    EXPECT_EQ(prompts.fake.shown.back().text,
              QStringLiteral("You may not remove this item since it is part of the base configuration."));
    dropOn(*dlg, QStringLiteral("Autocannon/5 Ammo (#2)"), 3);
    dropOn(*dlg, QStringLiteral("Medium Laser (#1)"), 3);
    // The ton stacks again, and the laser takes the rear's second row because the first still
    // holds ammunition.
    EXPECT_EQ(rowsOf(dlg->LBoxLoc[3]), (QStringList{"Autocannon/5 Ammo (2 tons)", "Medium Laser (#1)"}));
}

} // namespace
} // namespace korvath::test
