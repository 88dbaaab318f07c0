// The equipment allocation dialog, alone and opened from the editor.
#include "editor_ui_fixture.h"

#include "vehicle_editor/frmveq.h"

#include "core/numeric.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace korvath;
using namespace korvath::test;

namespace {

// Returns the entry texts from top to bottom, so comparing with a QStringList checks the order as
// well as the content; an empty list gives an empty result.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Selects an entry of the available list by its text.
void pick(frmVEQ& d, const QString& text)
{
    // ASSERT_EQ in a void helper returns from this helper only, so a missing or duplicated entry
    // leaves the current item as it was and the test's later checks report the effect.
    const auto found = d.LBoxAvail->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << qPrintable(text);
    d.LBoxAvail->setCurrentItem(found[0]);
}

// Drives the allocation dialog directly on a free-standing vehicle, without an editor window,
// using the editor fixture's prompts and settings.
class AllocationTest : public EditorWindowTest {
protected:
    // Type 3 gets 30 tons and any other type 60, on tech base 0 and level 3; items are added in
    // the order given, and a refused add is reported but does not stop the build.
    std::unique_ptr<Vehicle> vehicle(int16_t type, std::initializer_list<int16_t> items)
    {
        auto v = newDesign(type, 0, 3);
        v->SetTonnage(type == 3 ? 30 : 60);
        for (int16_t n : items)
            EXPECT_TRUE(v->AddWeapon(n));
        return v;
    }
    void open(frmVEQ& d, Vehicle& v)
    {
        // vhl must be set before zReloadData, which fills the lists from it; showing the dialog
        // afterwards gives the isVisible checks a shown window.
        d.vhl = &v;
        d.zReloadData();
        d.show();
    }
};

TEST_F(AllocationTest, AmmunitionOnlyInTheBody)
{
    auto v = vehicle(0, {AutocannonAmmo, MediumLaser});
    // Item 0, the ammunition, gets location -1, the value the laser at index 1 still shows before
    // Done, so both start in the available list.
    v->UpdateWeaponLocation(0, -1);
    frmVEQ d;
    open(d, *v);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Equipment Allocation"));
    EXPECT_EQ(texts(d.LBoxAvail), (QStringList{"Ammo AC/10 (#1)", "Medium Laser (#1)"}));
    pick(d, QStringLiteral("Ammo AC/10 (#1)"));
    // The first argument is the target location box, the second the widget the drop came from.
    d.LBoxLoc_DragDrop(0, d.LBoxAvail);
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "Unable to add item|Ammunition may only be added to the Body location on a vehicle.")});
    EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Critical);
    EXPECT_EQ(d.LBoxLoc(0)->count(), 0);
    // 99 is the Body location named in the refusal above, so the same ammunition is accepted
    // there.
    d.LBoxLoc_DragDrop(99, d.LBoxAvail);
    EXPECT_EQ(texts(d.LBoxLoc(99)), QStringList{QStringLiteral("Ammo AC/10 (#1)")});
    // A drop from anywhere else is ignored.
    pick(d, QStringLiteral("Medium Laser (#1)"));
    d.LBoxLoc_DragDrop(0, d.LBoxLoc(99));
    EXPECT_EQ(d.LBoxLoc(0)->count(), 0);
    d.LBoxLoc_DragDrop(0, d.LBoxAvail);
    EXPECT_EQ(texts(d.LBoxLoc(0)), QStringList{QStringLiteral("Medium Laser (#1)")});
    // Nothing is written before Done.
    EXPECT_EQ(v->WcUnallocatedWeapons(), 2);
    EXPECT_EQ(v->usedItems()[1].Location, -1);
    // Done writes every placement to the vehicle at once: the laser gets 0 and the ammunition 99.
    QTest::mouseClick(d.PButDone, Qt::LeftButton);
    EXPECT_EQ(v->WcUnallocatedWeapons(), 0);
    EXPECT_EQ(v->usedItems()[1].Location, 0);
    EXPECT_EQ(v->usedItems()[0].Location, 99);
}

TEST_F(AllocationTest, MastMountTakesOneListedItem)
{
    auto v = vehicle(3, {BloodhoundProbe, BeagleProbe, MediumLaser});
    // With the mast mount set on type 3, box 5 is shown and labelled Mast Mount, and location 0
    // reads Nose.
    v->SetMastMount(1);
    frmVEQ d;
    open(d, *v);
    EXPECT_FALSE(d.LBoxLoc(5)->isHidden());
    EXPECT_EQ(d.LLocDesc(5)->text(), QStringLiteral("Mast Mount"));
    EXPECT_EQ(d.LLocDesc(0)->text(), QStringLiteral("Nose"));
    pick(d, QStringLiteral("Medium Laser (#1)"));
    d.LBoxLoc_DragDrop(5, d.LBoxAvail);
    // value() gives an empty string when no message was shown, so a missing refusal fails the
    // comparison without indexing past the list; section 0 is the title before the separator.
    EXPECT_EQ(messages().value(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("Unable to add item"));
    pick(d, QStringLiteral("Bloodhound Active Probe (#1)"));
    d.LBoxLoc_DragDrop(5, d.LBoxAvail);
    EXPECT_EQ(texts(d.LBoxLoc(5)), QStringList{QStringLiteral("Bloodhound Active Probe (#1)")});
    pick(d, QStringLiteral("Beagle Active Probe (#1)"));
    d.LBoxLoc_DragDrop(5, d.LBoxAvail);
    // The second probe fails on the one-item rule, a different title from the laser's refusal, and
    // the box keeps the first probe.
    EXPECT_EQ(messages().value(1).section(QLatin1Char('|'), 0, 0), QStringLiteral("Only one item allowed"));
    EXPECT_EQ(d.LBoxLoc(5)->count(), 1);

    auto plain = vehicle(3, {MediumLaser});
    frmVEQ d2;
    open(d2, *plain);
    // Without a mast mount this type hides box 5 and box 4 as well.
    EXPECT_TRUE(d2.LBoxLoc(5)->isHidden());
    EXPECT_TRUE(d2.LBoxLoc(4)->isHidden());
}

TEST_F(AllocationTest, SecondaryTurretTakesAnyNumber)
{
    auto v = vehicle(0, {MediumLaser, MediumLaser, LargeLaser});
    // With both turrets on a type-0 vehicle, box 5 becomes the Secondary Turret and box 4 the Main
    // Turret.
    v->SetTurret(1);
    v->SetSecTurret(1);
    frmVEQ d;
    open(d, *v);
    EXPECT_EQ(d.LLocDesc(5)->text(), QStringLiteral("Secondary Turret"));
    EXPECT_EQ(d.LLocDesc(4)->text(), QStringLiteral("Main Turret"));
    for (const char* t : {"Medium Laser (#1)", "Medium Laser (#2)", "Large Laser (#1)"}) {
        pick(d, QString::fromLatin1(t));
        d.LBoxLoc_DragDrop(5, d.LBoxAvail);
    }
    EXPECT_EQ(d.LBoxLoc(5)->count(), 3);
    EXPECT_TRUE(messages().isEmpty());
    // Two copies can go to different places; a double-click sends one back.
    d.LBoxLoc(5)->setCurrentRow(0);
    d.LBoxLoc_DblClick(5);
    EXPECT_EQ(texts(d.LBoxAvail), QStringList{QStringLiteral("Medium Laser (#1)")});
    QTest::mouseClick(d.PButDone, Qt::LeftButton);
    EXPECT_EQ(v->WcUnallocatedWeapons(), 1);
}

TEST_F(AllocationTest, SponsonTurretsMustBalance)
{
    auto v = vehicle(0, {MediumLaser, HalfTonItem, HalfTonItem});
    v->SetSponsonTurrets(1);
    frmVEQ d;
    open(d, *v);
    EXPECT_FALSE(d.LBoxLoc(6)->isHidden());
    EXPECT_EQ(d.LSponsonLeftTonnage->text(), QStringLiteral("0 tons mounted"));
    pick(d, QStringLiteral("Medium Laser (#1)"));
    d.LBoxLoc_DragDrop(6, d.LBoxAvail);
    // One ton on the left sponson against none on the right is unbalanced, and the left label
    // turns red.
    EXPECT_EQ(d.LSponsonLeftTonnage->text(), QStringLiteral("1 tons mounted"));
    EXPECT_EQ(d.LSponsonLeftTonnage->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Done refuses with one prompt, keeps the dialog open and writes nothing, so all three items
    // are still unallocated.
    QTest::mouseClick(d.PButDone, Qt::LeftButton);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Unbalanced Sponson Turrets"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(v->WcUnallocatedWeapons(), 3);

    for (const char* t : {"Searchlight (#1)", "Searchlight (#2)"}) {
        pick(d, QString::fromLatin1(t));
        d.LBoxLoc_DragDrop(7, d.LBoxAvail);
    }
    // Two half-ton items make the right side 1 ton, equal to the left, and its label is black.
    EXPECT_EQ(d.LSponsonRightTonnage->text(), QStringLiteral("1 tons mounted"));
    EXPECT_EQ(d.LSponsonRightTonnage->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QTest::mouseClick(d.PButDone, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(v->WcUnallocatedWeapons(), 0);
}

TEST_F(AllocationTest, OnlyDoneCloses)
{
    auto v = vehicle(0, {MediumLaser});
    frmVEQ d;
    open(d, *v);
    // Escape normally rejects a dialog; here the dialog stays open, and close() reports that the
    // close event was refused.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.close());
    // Enter presses no button, wherever the focus is.
    EXPECT_FALSE(d.PButDone->isDefault() || d.PButDone->autoDefault());
    // Each key is tried with the focus on the list and on Done itself, where a default or
    // auto-default button would fire.
    for (QWidget* target : {static_cast<QWidget*>(d.LBoxAvail), static_cast<QWidget*>(d.PButDone)}) {
        target->setFocus();
        for (auto key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(target, key);
        EXPECT_TRUE(d.isVisible());
    }
}

TEST_F(AllocationTest, FromTheEditor)
{
    frmVhl* w = openNew(0, 0, 3);
    w->SSTab1->setCurrentIndex(1);
    QTest::mouseClick(w->PButAllocate, Qt::LeftButton);
    // With no items, Allocate shows this message instead of opening the dialog.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("No equipment|You have no equipment to allocated.")});

    // After an item was added and removed the dialog opens with empty lists.
    ASSERT_TRUE(w->vhl->AddWeapon(MediumLaser));
    w->zUpdateWeapons();
    w->vhl->RemoveWeapon(MediumLaser, 1);
    w->zUpdateWeapons();
    ASSERT_EQ(w->tvSelEQ->topLevelItemCount(), 0);
    // The Allocate click blocks while the dialog runs modally, so the check is queued first as a
    // zero timer that fires inside the dialog's event loop; seen stays -1 if it never ran.
    int seen = -1;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmVEQ*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen = d->LBoxAvail->count();
        QTest::mouseClick(d->PButDone, Qt::LeftButton);
    });
    QTest::mouseClick(w->PButAllocate, Qt::LeftButton);
    EXPECT_EQ(seen, 0);
    // Still one prompt: after the add and the remove the dialog opens, not the no-equipment
    // message.
    EXPECT_EQ(prompts.fake.shown.size(), 1u);

    // Allocating in the dialog rebuilds the editor's tree.
    ASSERT_TRUE(w->vhl->AddWeapon(MediumLaser));
    w->zUpdateWeapons();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmVEQ*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->LBoxAvail->setCurrentRow(0);
        // Location 3 shows in the editor's tree as the Rear node once Done has written it.
        d->LBoxLoc_DragDrop(3, d->LBoxAvail);
        QTest::mouseClick(d->PButDone, Qt::LeftButton);
    });
    QTest::mouseClick(w->PButAllocate, Qt::LeftButton);
    ASSERT_EQ(w->tvSelEQ->topLevelItemCount(), 1);
    EXPECT_EQ(w->tvSelEQ->topLevelItem(0)->text(0), QStringLiteral("Rear"));
}

} // namespace
