// The dropship editor's equipment pages: the available-weapon tree and its
// class boxes, "Add >>", the bays list with its counts and limits, and the
// naval catalogues loaded on a fresh start.
#include "dropship_ui_fixture.h"

#include "authoring/ui/authoringcommands.h"
#include "core/globals.h"
#include "database/ui/mainwindow.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>

using namespace korvath;
using namespace korvath::dropship;
using namespace korvath::test;

namespace {

using EquipmentPages = DropshipWindowTest;

// The default window is not Clan. The refresh reports one progress step per catalogue entry. In
// treeText, roots are joined by "; " and a root's children follow a colon; a root with no weapons,
// such as "Pulse Laser", still appears.
TEST_F(EquipmentPages, AvailableTreeByClassAndTechBase)
{
    newEditor();
    EXPECT_EQ(progress.text, QStringLiteral("Refreshing weapon list..."));
    EXPECT_EQ(progress.maximum, kWeaponCount);
    EXPECT_EQ(treeText(w->tvAvailEQ),
              QStringLiteral("Laser: Large Laser, Medium Laser, Small Laser; Pulse Laser; PPC; LBX Autocannon; "
                             "Autocannon: AC/10; Point Defense: Anti-Missile System; LRM: LRM 20; SRM; "
                             "Ammunition: AC/10 Ammo, LRM 20 Ammo"));
    // Each available weapon's node carries a key made from its catalogue entry. LRM 20 has key
    // "w5", and the Clan LRM entry "w6" gets no node.
    EXPECT_EQ(nodeWithKey(w->tvAvailEQ, QStringLiteral("w5"))->text(0), QStringLiteral("LRM 20"));
    EXPECT_EQ(nodeWithKey(w->tvAvailEQ, QStringLiteral("w6")), nullptr) << "the Clan LRM is not offered";
    EXPECT_TRUE(!w->tvAvailEQ->isHidden() && w->tvAvailEQ->isEnabled());

    // Clearing Ammunition removes its root; checking it brings it back.
    click(w->CBoxShowType[8]);
    EXPECT_FALSE(treeText(w->tvAvailEQ).contains(QStringLiteral("Ammunition")));
    click(w->CBoxShowType[8]);
    // Checking the box again puts Ammunition back at the end with its children.
    EXPECT_TRUE(treeText(w->tvAvailEQ).endsWith(QStringLiteral("Ammunition: AC/10 Ammo, LRM 20 Ammo")));

    // With every box cleared the tree is empty, the progress still runs over
    // the whole catalogue.
    for (QCheckBox* box : w->CBoxShowType)
        box->setChecked(false);
    // The steps are reset so that only this refresh is counted.
    progress.steps = 0;
    w->zRefreshWeaponsAvail();
    EXPECT_EQ(w->tvAvailEQ->topLevelItemCount(), 0);
    // The refresh walks the whole catalogue even when no class is shown.
    EXPECT_EQ(progress.steps, kWeaponCount);
}

// A Clan window gets only Clan entries; the nine roots remain, most of them empty.
TEST_F(EquipmentPages, ClanDesignSeesOnlyClanWeapons)
{
    newEditor(1);
    EXPECT_EQ(treeText(w->tvAvailEQ),
              QStringLiteral("Laser: ER Medium Laser; Pulse Laser; PPC; LBX Autocannon; Autocannon; Point Defense; "
                             "LRM: LRM 20; SRM; Ammunition"));
}

TEST_F(EquipmentPages, AddWeapon)
{
    newEditor();
    w->SSTab1->setCurrentIndex(2);
    click(w->PButAddEQ);
    // With no selection, "Add >>" neither beeps nor adds.
    EXPECT_EQ(prompts.fake.beeps, 0) << "no selection: nothing";
    w->tvAvailEQ->topLevelItem(0)->setSelected(true);
    click(w->PButAddEQ);
    // A class root is no weapon, so it beeps and adds nothing.
    EXPECT_EQ(prompts.fake.beeps, 1) << "a class root beeps";
    EXPECT_EQ(w->tvSelEQ->topLevelItemCount(), 0);

    w->tvAvailEQ->clearSelection();
    nodeWithKey(w->tvAvailEQ, QStringLiteral("w5"))->setSelected(true);
    click(w->PButAddEQ);
    click(w->PButAddEQ);
    w->tvAvailEQ->clearSelection();
    nodeWithKey(w->tvAvailEQ, QStringLiteral("w3"))->setSelected(true);
    click(w->PButAddEQ);
    // Added weapons go under "Unallocated". Each copy is numbered per weapon, and AC/10 is listed
    // before the LRM 20s though it was added last.
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Unallocated: AC/10 (#1), LRM 20 (#1), LRM 20 (#2)"));
    // The second copy of w5 is keyed "w5-2".
    EXPECT_EQ(nodeWithKey(w->tvSelEQ, QStringLiteral("w5-2"))->text(0), QStringLiteral("LRM 20 (#2)"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" *"));
    EXPECT_TRUE(prompts.fake.shown.empty());

    // Expand and collapse reach every node.
    click(w->PButExpandSel);
    EXPECT_TRUE(w->tvSelEQ->topLevelItem(0)->isExpanded());
    click(w->PButCollapseSel);
    EXPECT_FALSE(w->tvSelEQ->topLevelItem(0)->isExpanded());
    click(w->PButExpandAvail);
    EXPECT_TRUE(w->tvAvailEQ->topLevelItem(0)->isExpanded());
}

// The tree still offers w9 after the catalogue is cut to five entries, so the add fails.
TEST_F(EquipmentPages, AFailedAddIsReported)
{
    newEditor();
    nodeWithKey(w->tvAvailEQ, QStringLiteral("w9"))->setSelected(true);
    gNavalWeapons.resize(5); // the entry the tree offers is gone
    click(w->PButAddEQ);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("zAddWeapon")));
    // The error prompt names zAddWeapon, and no weapon slot is taken.
    EXPECT_EQ(w->DS->weapons()[0].InUse, 0);
}

TEST_F(EquipmentPages, AClassClickDuringARefreshStartsItOver)
{
    newEditor();
    progress.steps = 0;
    bool clicked = false;
    // The guard keeps the restarted run's own step 3 from clicking again, which would turn Laser
    // back on.
    progress.onStep = [&](int16_t v) {
        if (v == 3 && !clicked) {
            clicked = true;
            // The click comes from inside the running refresh, so it re-enters it.
            w->CBoxShowType[0]->click(); // clears Laser while the tree fills
        }
    };
    w->zRefreshWeaponsAvail();
    progress.onStep = nullptr;
    EXPECT_FALSE(w->refreshing());
    // The first run stopped after 3 steps, and the second walked the whole catalogue.
    EXPECT_EQ(progress.steps, 3 + kWeaponCount);
    EXPECT_EQ(treeText(w->tvAvailEQ),
              QStringLiteral("Pulse Laser; PPC; LBX Autocannon; Autocannon: AC/10; Point Defense: Anti-Missile "
                             "System; LRM: LRM 20; SRM; Ammunition: AC/10 Ammo, LRM 20 Ammo"));
    // The finished restart leaves the tree and its buttons enabled, and the Laser root is gone.
    EXPECT_TRUE(w->tvAvailEQ->isEnabled() && w->PButExpandAvail->isEnabled());
}

TEST_F(EquipmentPages, ClosingTheWindowEndsARunningRefresh)
{
    newEditor();
    progress.steps = 0;
    progress.ends = 0;
    // Closing at step 2 stops the walk there and ends the progress display once.
    progress.onStep = [&](int16_t v) {
        if (v == 2)
            w->close();
    };
    w->zRefreshWeaponsAvail();
    progress.onStep = nullptr;
    EXPECT_EQ(progress.steps, 2);
    EXPECT_EQ(progress.ends, 1) << "the progress display is ended";
    // The window is deleted only when deferred deletes run; then the guarded pointer w becomes
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(EquipmentPages, BaysCountUpToTheirLimit)
{
    newEditor();
    w->SSTab1->setCurrentIndex(3);
    QStringList offered;
    // answerPickList chooses the named row in the next pick list and records the names it offered.
    auto add = [&](const char* name) { answerPickList([&] { click(w->PButAddBay); }, QLatin1String(name), &offered); };

    add("Fighter Bay");
    EXPECT_EQ(offered, (QStringList{"Cargo Bay", "Fighter Bay", "Repair Bay"}))
        << "sorted; Clan bays, rooms and fittings are not offered";
    add("Fighter Bay");
    add("Fighter Bay");
    add("Cargo Bay");
    add("Cargo Bay");
    EXPECT_TRUE(prompts.fake.shown.empty());
    add("Cargo Bay");
    add("Repair Bay");
    add("Repair Bay");
    // A count suffix appears only above one. Rows keep the order of their first adding, and
    // bayCount(0) reads the first row.
    EXPECT_EQ(listTexts(w->LBoxBay), (QStringList{"Fighter Bay [3]", "Cargo Bay [2]", "Repair Bay"}));
    EXPECT_EQ(w->bayCount(0), 3);
    // Only the third Cargo Bay and the second Repair Bay were refused, each with one information
    // prompt.
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Cannot add"));
    EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Information);
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("You may not add another Cargo Bay since only 2 are allowed."));
    EXPECT_EQ(prompts.fake.shown[1].text, QStringLiteral("You may not add another Repair Bay since only 1 are allowed."));

    // Cancel leaves the list; nothing marks the design unsaved.
    add("");
    EXPECT_EQ(w->LBoxBay->count(), 3);
    EXPECT_EQ(w->windowTitle(), QString());
}

TEST_F(EquipmentPages, BayCountsComeFromTheListNotTheText)
{
    // The bay catalogue now holds one entry whose own name ends in "[2]".
    gNavalItems = {{"Hangar [2]", 0, 1, 3, -1}};
    newEditor(1);
    for (int i = 0; i < 3; ++i)
        answerPickList([&] { click(w->PButAddBay); }, QStringLiteral("Hangar [2]"));
    // The count is kept with the list row, so a name that looks like a count is not misread. Three
    // adds give "[3]" without a prompt.
    EXPECT_EQ(listTexts(w->LBoxBay), QStringList{"Hangar [2] [3]"});
    EXPECT_TRUE(prompts.fake.shown.empty());
}

TEST_F(EquipmentPages, AFreshStartLoadsTheShippedCatalogues)
{
    // Resetting the catalogues makes the next window load them from the program dir.
    zResetNavalCatalogues();
    setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
    newEditor();
    EXPECT_TRUE(prompts.fake.shown.empty());
    ASSERT_EQ(w->tvAvailEQ->topLevelItemCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_GT(w->tvAvailEQ->topLevelItem(i)->childCount(), 0) << i;
    QStringList offered;
    answerPickList([&] { click(w->PButAddBay); }, QStringLiteral("Fighter Bay"), &offered);
    EXPECT_TRUE(offered.contains(QStringLiteral("Fighter Bay")));
    EXPECT_EQ(listTexts(w->LBoxBay), QStringList{"Fighter Bay"});
    // The program dir is cleared so that later tests do not read the shipped files.
    setProgramDir(QString());
}

TEST_F(EquipmentPages, AFreshStartWithoutFilesWorksEmpty)
{
    ScratchProgramDir empty;
    zResetNavalCatalogues();
    newEditor();
    // The empty scratch dir has neither catalogue file. Each one missing gives one prompt, and the
    // window still opens.
    ASSERT_EQ(prompts.fake.shown.size(), 2u) << "each missing file once";
    EXPECT_EQ(w->tvAvailEQ->topLevelItemCount(), 9);
    EXPECT_EQ(w->tvAvailEQ->topLevelItem(0)->childCount(), 0);
    // The list is filled beforehand so that isEmpty proves the pick list offered nothing.
    QStringList offered{QStringLiteral("x")};
    answerPickList([&] { click(w->PButAddBay); }, QString(), &offered);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(w->LBoxBay->count(), 0);
    // A second window loads nothing again until the catalogues are reset, so no new prompts
    // appear.
    newEditor();
    EXPECT_EQ(prompts.fake.shown.size(), 2u) << "not again for a second window";
}

TEST_F(EquipmentPages, NavalCommandsAreRefusedWhileADropshipEditorIsOpen)
{
    frmMain main;
    bindAuthoringCommands(main);
    // The check is false before and true once a dropship window is open.
    EXPECT_FALSE(dropshipEditorsOpen());
    newEditor();
    EXPECT_TRUE(dropshipEditorsOpen());
    const auto before = gNavalWeapons;
    main.command(QStringLiteral("mnuSpecialNavalWeapons"))->trigger();
    main.command(QStringLiteral("mnuSpecialNavalItems"))->trigger();
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("close every dropship editor")));
    // Both commands are refused with one prompt each, and the weapon catalogue is left as it was.
    EXPECT_EQ(gNavalWeapons, before);
}

} // namespace
