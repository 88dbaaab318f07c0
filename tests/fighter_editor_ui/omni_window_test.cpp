// Omni fighters in the editor: the base lock with its refusals and question,
// the configurations, saving and reopening.
#include "fighter_ui_fixture.h"

#include "database/database.h"

#include "core/loaders.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace korvath::test {
namespace {

using Answer = UserPrompt::Answer;

class OmniEditorTest : public FighterWindowTest {
protected:
    // A 50-ton Clan omni fighter, thrust 5, named, with a medium laser in the
    // nose and 2 tons of armor placed: ready to lock.
    void legalBase()
    {
        newEditor(ftrtype::Omni, 1, 2);
        typeInto(w->TName, QStringLiteral("Veyra"));
        clickUp(w->scrlTonnage, 9);
        clickUp(w->scrlThrust, 2);
        addItem(w, kMediumLaser);
        allocate(w, {{"Medium Laser (#1)", 0}});
        armorAllPlaced(w, 4);
    }

    void lock()
    {
        prompts.fake.answers = {Answer::Yes};
        click(w->CBoxBaseOmniLock);
    }

    void choose(int config) { w->cmboOmniConfig->setCurrentIndex(config); }
};

TEST_F(OmniEditorTest, LockRefusalsInOrderThenTheQuestion)
{
    newEditor(ftrtype::Omni, 1, 2);
    EXPECT_FALSE(w->cmboOmniConfig->isHidden());
    EXPECT_FALSE(w->cmboOmniConfig->isEnabled());
    EXPECT_FALSE(w->CBoxBaseOmniLock->isHidden());

    // Everything wrong at once: overweight comes first.
    addItem(w, kLargeLaser);
    clickUp(w->scrlArmorTonnage, 1);
    EXPECT_LT(w->FTR->FreeTonnage, 0);
    struct Expected {
        const char* title;
        const char* text;
    };
    auto tryLock = [&](const Expected& e) {
        const auto before = prompts.fake.shown.size();
        click(w->CBoxBaseOmniLock);
        ASSERT_EQ(prompts.fake.shown.size(), before + 1);
        EXPECT_EQ(prompts.fake.shown.back().title, QString::fromLatin1(e.title));
        EXPECT_EQ(prompts.fake.shown.back().text, QString::fromLatin1(e.text));
        EXPECT_EQ(prompts.fake.shown.back().icon, UserPrompt::Icon::Critical);
        EXPECT_FALSE(w->CBoxBaseOmniLock->isChecked());
        EXPECT_EQ(w->FTR->OmniBaseLocked, 0);
    };
    tryLock({"Overweight", "This fighter is overweight by 4 tons. You cannot lock the base configuration since "
                           "this is an illegal design."});
    clickUp(w->scrlTonnage, 1); // 10 tons
    tryLock({"Unallocated armor", "You have unallocated armor. You must allocated this before locking the base "
                                  "configuration."});
    clickUp(w->scrlArmorLoc[0], 8);
    tryLock({"Unallocated weapons", "You have unallocated weapons. You must allocate these before locking the base "
                                    "configuration."});
    allocate(w, {{"Large Laser (#1)", 3}});
    tryLock({"No Name", "You have not given this fighter a name, you must do this before locking the base "
                        "configuration."});

    typeInto(w->TName, QStringLiteral("Veyra"));
    prompts.fake.answers = {Answer::No};
    click(w->CBoxBaseOmniLock);
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Lock Base Configuration?"));
    EXPECT_EQ(prompts.fake.shown.back().text, QStringLiteral("Are you sure you want to lock the base configuration?\r\n"
                                                             "Once locked, the base configuration cannot be "
                                                             "unlocked."));
    EXPECT_EQ(prompts.fake.shown.back().buttons, UserPrompt::Buttons::YesNo);
    EXPECT_FALSE(w->CBoxBaseOmniLock->isChecked());
    EXPECT_EQ(w->FTR->OmniBaseLocked, 0);
    EXPECT_EQ(w->cmboOmniConfig->currentIndex(), 0);
}

TEST_F(OmniEditorTest, LockingFreezesTheChassisAndOpensPrimary)
{
    legalBase();
    lock();
    const Fighter& f = *w->FTR;
    EXPECT_EQ(f.OmniBaseLocked, -1);
    EXPECT_EQ(f.OmniCurrentConfig, 1);
    EXPECT_EQ(w->cmboOmniConfig->currentText(), QStringLiteral("Primary"));
    EXPECT_TRUE(w->cmboOmniConfig->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Veyra - P *"));
    EXPECT_TRUE(w->TName->isReadOnly());
    EXPECT_FALSE(w->scrlTonnage->isEnabled());
    EXPECT_FALSE(w->scrlThrust->isEnabled());
    EXPECT_FALSE(w->cmboEngType->isEnabled());
    EXPECT_FALSE(w->scrlArmorTonnage->isEnabled());
    EXPECT_FALSE(w->scrlArmorLoc[0]->isEnabled());
    EXPECT_FALSE(w->CBoxBaseOmniLock->isEnabled());
    EXPECT_TRUE(w->CBoxTC->isEnabled()); // the base has no targeting computer
    // Fuel and heat sinks may rise above the base's, never below.
    EXPECT_EQ(w->scrlFuel->minimum(), 0);
    EXPECT_EQ(w->scrlHS->minimum(), 10);
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: Medium Laser (#1)"));

    // "Base" cannot be chosen again.
    prompts.fake.beeps = 0;
    choose(0);
    EXPECT_EQ(prompts.fake.beeps, 1);
    EXPECT_EQ(w->cmboOmniConfig->currentIndex(), 1);
    EXPECT_EQ(f.OmniCurrentConfig, 1);
}

// Every configuration edited, saved and reopened intact.
TEST_F(OmniEditorTest, ConfigurationsAreEditedSavedAndReopened)
{
    const QString path = createDatabase();
    legalBase();
    clickUp(w->scrlFuel, 2);
    clickUp(w->scrlHS, 1);
    lock();
    const Fighter& f = *w->FTR;
    EXPECT_EQ(w->scrlFuel->minimum(), 2);
    EXPECT_EQ(w->scrlHS->minimum(), 11);

    // Primary: a large laser in the left wing, more fuel.
    addItem(w, kLargeLaser);
    allocate(w, {{"Large Laser (#1)", 1}});
    clickUp(w->scrlFuel, 3);
    // The base's laser stays.
    ASSERT_TRUE(selectNode(w->tvSelEQ, QStringLiteral("w%1-1").arg(kMediumLaser)));
    click(w->PButRemoveEQ);
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Unable to remove weapon"));
    EXPECT_EQ(prompts.fake.shown.back().text,
              QStringLiteral("You may not remove this weapon since it is part of the base omni configuration."));

    // Alpha starts as the base: its items and fuel, not Primary's.
    choose(2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Veyra - A *"));
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: Medium Laser (#1)"));
    EXPECT_EQ(w->LFuelTonnage->text(), QStringLiteral("2"));
    EXPECT_EQ(f.FuelTonnage, 2);
    addItem(w, kAutocannon);
    addItem(w, kACAmmo);
    allocate(w, {{"Autocannon/5 (#1)", 2}, {"Autocannon/5 Ammo (#1)", 3}});
    w->cmboTCLocation->setCurrentIndex(1); // the left wing is free in Alpha
    click(w->CBoxTC);
    EXPECT_EQ(f.HasTC, -1);
    EXPECT_EQ(f.WcUnallocatedWeapons(), 0);

    // Back to Primary: its own items, fuel and (no) targeting computer.
    choose(1);
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: Medium Laser (#1); Left Wing: Large Laser (#1)"));
    EXPECT_EQ(w->LFuelTonnage->text(), QStringLiteral("5"));
    EXPECT_FALSE(w->CBoxTC->isChecked());
    EXPECT_TRUE(w->cmboTCLocation->isHidden());
    EXPECT_EQ(f.HasTC, 0);

    click(w->PButSave);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Veyra - P"));
    std::array<std::vector<FtrWeaponEntry>, kOmniConfigs> lists;
    for (int16_t c = 0; c < kOmniConfigs; ++c)
        lists[c] = items(f, c);
    ASSERT_TRUE(zDatabase().open(path));
    delete w.data();

    // Reopened: on Primary, locked, with every configuration as saved.
    ASSERT_EQ(gFighters.count(), 1);
    openEditor(gFighters[0]);
    const Fighter& g = *w->FTR;
    EXPECT_TRUE(w->CBoxBaseOmniLock->isChecked());
    EXPECT_EQ(w->cmboOmniConfig->currentIndex(), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Veyra - P"));
    EXPECT_EQ(w->wSaved, -1);
    EXPECT_FALSE(w->scrlTonnage->isEnabled());
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: Medium Laser (#1); Left Wing: Large Laser (#1)"));
    EXPECT_EQ(w->LFuelTonnage->text(), QStringLiteral("5"));
    for (int16_t c = 0; c < kOmniConfigs; ++c)
        EXPECT_EQ(items(g, c), lists[c]) << "configuration " << c;
    choose(2);
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: Medium Laser (#1); Right Wing: Autocannon/5 (#1); Rear: "
                                                   "Autocannon/5 Ammo (#1)"));
    EXPECT_TRUE(w->CBoxTC->isChecked());
    EXPECT_EQ(w->LFuelTonnage->text(), QStringLiteral("2"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Veyra - A *"));
}

// Saving looks at every configuration used, not only the one shown.
TEST_F(OmniEditorTest, SaveRefusesAnotherConfigurationsFaults)
{
    createDatabase();
    legalBase();
    lock();
    choose(2);
    addItem(w, kLargeLaser); // left unallocated in Alpha
    choose(1);
    click(w->PButSave);
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Unallocated equipment"));
    EXPECT_EQ(prompts.fake.shown.back().text,
              QStringLiteral("There are weapons and equipment in one of the omni configurations that are not yet "
                             "allocated. Please allocate these before saving."));

    choose(2);
    for (int i = 0; i < 7; ++i)
        addItem(w, kLargeLaser);
    EXPECT_LT(w->FTR->FreeTonnage, 0);
    choose(1);
    EXPECT_GE(w->FTR->FreeTonnage, 0);
    click(w->PButSave);
    EXPECT_EQ(prompts.fake.shown.back().title, QStringLiteral("Overweight"));
    EXPECT_EQ(prompts.fake.shown.back().text,
              QStringLiteral("One of the omni configurations is overweight. You cannot save this fighter until all "
                             "configurations are legal designs."));
    EXPECT_EQ(prompts.fake.shown.back().icon, UserPrompt::Icon::Critical);
    EXPECT_EQ(w->wSaved, 0);
}

// A design saved in this run and opened again from the list (not read back
// from the file) still carries the values of the configuration its editor
// showed; opening it must not give those to the base.
TEST_F(OmniEditorTest, ReopeningInTheSameRunLeavesTheBaseAsItWas)
{
    createDatabase();
    legalBase();
    lock();
    w->cmboTCLocation->setCurrentIndex(3);
    click(w->CBoxTC); // Primary only
    clickUp(w->scrlFuel, 3);
    addItem(w, kLargeLaser);
    allocate(w, {{"Large Laser (#1)", 1}});
    click(w->PButSave);
    ASSERT_EQ(w->wSaved, -1);
    delete w.data();

    openEditor(gFighters[0]);
    const Fighter& f = *w->FTR;
    EXPECT_EQ(f.GetOmniData(0, 0), 0);  // the base has no computer
    EXPECT_EQ(f.GetOmniData(4, 0), 0);  // nor Primary's fuel
    EXPECT_EQ(items(f, 0).size(), 1u); // nor Primary's laser
    EXPECT_EQ(f.OmniCurrentConfig, 1);
    EXPECT_TRUE(w->CBoxTC->isChecked());
    EXPECT_TRUE(w->CBoxTC->isEnabled());
    EXPECT_EQ(w->LFuelTonnage->text(), QStringLiteral("3"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Veyra - P"));
}

// A configuration's targeting computer is shown, not passed back: switching
// neither moves it nor pushes the item in slot 0 of its place out.
TEST_F(OmniEditorTest, SwitchingShowsEachConfigurationsOwnComputer)
{
    legalBase();
    lock();
    addItem(w, kLargeLaser);
    allocate(w, {{"Large Laser (#1)", 1}});
    w->cmboTCLocation->setCurrentIndex(3);
    click(w->CBoxTC); // Primary: computer in the rear
    EXPECT_EQ(w->FTR->TCLocation, 3);
    choose(2);
    EXPECT_FALSE(w->CBoxTC->isChecked());
    EXPECT_TRUE(w->cmboTCLocation->isHidden());
    w->cmboTCLocation->setCurrentIndex(1); // Alpha's list now reads "Left Wing"
    choose(1);
    EXPECT_TRUE(w->CBoxTC->isChecked());
    EXPECT_EQ(w->cmboTCLocation->currentText(), QStringLiteral("Rear"));
    EXPECT_EQ(w->FTR->TCLocation, 3);
    // The large laser in slot 0 of the left wing is still there.
    EXPECT_EQ(treeText(w->tvSelEQ), QStringLiteral("Nose: Medium Laser (#1); Left Wing: Large Laser (#1)"));
}

// An omni fighter whose base is not locked opens where a new one stands: on
// its Base configuration, where items still belong to the base.
TEST_F(OmniEditorTest, ReopenedUnlockedFighterStaysOnBase)
{
    Fighter stored;
    newDesign(stored, ftrtype::Omni, 50, 5);
    stored.Name = QStringLiteral("Lark");
    stored.CalcTotalTonnage();
    openEditor(stored);
    EXPECT_EQ(w->cmboOmniConfig->currentIndex(), 0);
    EXPECT_EQ(w->FTR->OmniCurrentConfig, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Lark"));
    EXPECT_FALSE(w->CBoxBaseOmniLock->isChecked());
    EXPECT_TRUE(w->CBoxBaseOmniLock->isEnabled());
    addItem(w, kMediumLaser);
    EXPECT_EQ(items(*w->FTR).at(0).BaseConfig, -1);
}

} // namespace
} // namespace korvath::test

namespace korvath::test {
namespace {

// Every fighter of the sample database opens in the editor as it was stored
// and passes the editor's save checks.
TEST_F(OmniEditorTest, SampleDatabaseFightersOpenAndPassTheSaveChecks)
{
    const QString sample = test::builtSampleDatabase();
    if (!QFileInfo::exists(sample))
        GTEST_SKIP() << "no sample database built";
    CatalogueScope real{{}};
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(KORVATH_PROGRAM_DIR)).filePath(QStringLiteral("weapons.bin")),
                            dir.file(QStringLiteral("weapons.bin"))));
    ASSERT_EQ(zLoadWeapons(), kTrue);
    ASSERT_TRUE(zDatabase().open(sample));
    int opened = 0;
    for (int i = 0; i < gFighters.count(); ++i) {
        if (gFighters.isBlank(i))
            continue;
        openEditor(gFighters[i]);
        SCOPED_TRACE(w->FTR->Name.toStdString());
        EXPECT_EQ(w->wSaved, -1);
        EXPECT_TRUE(w->zValidateSave());
        EXPECT_FALSE(w->windowTitle().endsWith(QStringLiteral(" *")));
        ++opened;
    }
    EXPECT_GE(opened, 3);
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.front().text.toStdString();
}

} // namespace
} // namespace korvath::test
