// A new vehicle designed from the main window through the editor: tonnage,
// speed and engine, armor, equipment and its allocation, save; then found in
// the database file and opened again with the same values.
#include "editor_ui_fixture.h"

#include "vehicle_editor/frmveq.h"
#include "vehicle_editor/updown.h"
#include "vehicle_editor/vehicleeditorfactory.h"

#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/editorfactory.h"
#include "database/ui/mainwindow.h"
#include "database/ui/newunitdialogs.h"
#include "database/ui/unitlistdialog.h"

#include "core/ui/windowregistry.h"
#include "gui_app.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <iostream>
#include <memory>

using namespace korvath;
using namespace korvath::test;

namespace {

// Fixture for driving the vehicle editor from the main window. Before each test it registers the
// editor, builds the main window with its DatabaseCommands, and creates an empty road.krd in a
// scratch program dir. After each test it deletes the editors and clears the globals, so no design
// or open file carries over to the next test.
class MainWindowRoad : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        registerVehicleEditor();
        main = std::make_unique<frmMain>();
        commands = new DatabaseCommands(*main);
        path = dir.file(QStringLiteral("road.krd"));
        // If creating the file fails, this fatal assertion skips the test body; every test assumes
        // path names a created database.
        ASSERT_TRUE(zDatabase().create(path));
    }
    void TearDown() override
    {
        // The editors are deleted first, while the main window they were opened from still exists.
        for (frmVhl* w : editors())
            delete w;
        main.reset();
        // The factory, open file name and unit lists are process-wide. Resetting them keeps one
        // test's database and units out of the next.
        setVehicleEditorFactory(nullptr);
        gOpenDBFile.clear();
        gVehicles.clear();
        gFighters.clear();
        EditorWindowTest::TearDown();
    }

    // Keeps the order loadedWindows() gives. lastEditor reads the back of this list as the most
    // recently opened editor.
    static std::vector<frmVhl*> editors()
    {
        std::vector<frmVhl*> out;
        for (QWidget* w : loadedWindows())
            if (auto* e = qobject_cast<frmVhl*>(w))
                out.push_back(e);
        return out;
    }

    // The editor the last command opened, shown and active.
    frmVhl* lastEditor()
    {
        const auto all = editors();
        if (all.empty())
            return nullptr;
        frmVhl* w = all.back();
        w->activateWindow();
        // EXPECT rather than ASSERT, so an activation timeout is recorded and the window is still
        // returned.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // The editor of a new vehicle of 20 t named name, from New Vehicle; null
    // after a failure the test reports.
    frmVhl* newVehicle(const QString& name)
    {
        // Registered before the trigger because the dialog is modal and trigger() does not return
        // until it closes. Create is clicked with the dialog's default choices.
        onNextModal([](QWidget* w) {
            auto* dialog = qobject_cast<frmNVhl*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->PButCreate(), Qt::LeftButton);
        });
        main->command(QStringLiteral("butVHLNew"))->trigger();
        frmVhl* w = lastEditor();
        // Fatal assertions cannot be used in a function that returns a value, so a missing editor
        // is recorded here and the caller sees null.
        EXPECT_NE(w, nullptr);
        if (w) {
            typeInto(w, w->TName, name);
            typeInto(w, w->TTonnage, QStringLiteral("20"));
        }
        return w;
    }

    // The same, saved.
    frmVhl* newSavedVehicle(const QString& name)
    {
        frmVhl* w = newVehicle(name);
        if (!w)
            return nullptr;
        QTest::mouseClick(w->PButSave, Qt::LeftButton);
        EXPECT_TRUE(w->isSaved());
        // Null when Save left the design unsaved, so the caller's ASSERT_NE stops the test.
        return w->isSaved() ? w : nullptr;
    }

    // Holds road.krd; path is set from it in SetUp.
    ScratchProgramDir dir;
    std::unique_ptr<frmMain> main;
    DatabaseCommands* commands = nullptr;
    QString path;
};

TEST_F(MainWindowRoad, DesignSaveAndReopen)
{
    EXPECT_TRUE(main->command(QStringLiteral("mnuVhlNew"))->isEnabled());
    onNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<frmNVhl*>(w);
        ASSERT_NE(dialog, nullptr);
        // First base, level "3" looked up by text rather than by index, and first type. The check
        // below expects that type to show as Tracked.
        dialog->cmboBase()->setCurrentIndex(0);
        dialog->cmboLevel()->setCurrentIndex(dialog->cmboLevel()->findText(QStringLiteral("3")));
        dialog->cmboType()->setCurrentIndex(0);
        QTest::mouseClick(dialog->PButCreate(), Qt::LeftButton);
    });
    main->command(QStringLiteral("mnuVhlNew"))->trigger();
    frmVhl* w = lastEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // A new design starts unsaved.
    EXPECT_EQ(w->wSaved, kFalse);
    EXPECT_EQ(w->LVehicleType->text(), QStringLiteral("Tracked"));

    // General page: name, tonnage, speed and engine.
    typeInto(w, w->TName, QStringLiteral("Roadmarcher"));
    typeInto(w, w->TTonnage, QStringLiteral("40"));
    typeInto(w, w->TCruise, QStringLiteral("5"));
    choose(w->cmboEngType, QStringLiteral("Fusion"));
    // A 40 t vehicle at cruise 5 with a Fusion engine is expected to show rating 200.
    EXPECT_EQ(w->LEngineRating->text(), QStringLiteral("200"));

    // Equipment: two lasers and ammunition from the catalogue tree.
    w->SSTab1->setCurrentIndex(1);
    ASSERT_TRUE(selectCatalogueEntry(w, QStringLiteral("Medium Laser")));
    // Each click adds the selected catalogue entry, so two clicks mount two Medium Lasers.
    QTest::mouseClick(w->PButEquipment[0], Qt::LeftButton);
    QTest::mouseClick(w->PButEquipment[0], Qt::LeftButton);
    // Top-level item 4 is taken as the ammunition category, and its first child is added. That
    // makes WeaponCount 3: two lasers and one ammunition entry.
    QTreeWidgetItem* ammoNode = w->tvAvailEQ->topLevelItem(4);
    ammoNode->setExpanded(true);
    w->tvAvailEQ->setCurrentItem(ammoNode->child(0));
    QTest::mouseClick(w->PButEquipment[0], Qt::LeftButton);
    EXPECT_EQ(w->vhl->WeaponCount(), 3);

    // Allocation: one laser to the front, one to the rear.
    onNextModal([](QWidget* m) {
        auto* d = qobject_cast<frmVEQ*>(m);
        ASSERT_NE(d, nullptr);
        // Only the two lasers are offered for allocation, so the ammunition does not appear in
        // this list.
        ASSERT_EQ(d->LBoxAvail->count(), 2);
        d->LBoxAvail->setCurrentRow(0);
        d->LBoxLoc_DragDrop(0, d->LBoxAvail);
        // Moving row 0 out of the list moves the second laser up to row 0, so the same row is
        // chosen again before it goes to location 3.
        d->LBoxAvail->setCurrentRow(0);
        d->LBoxLoc_DragDrop(3, d->LBoxAvail);
        QTest::mouseClick(d->PButDone, Qt::LeftButton);
    });
    QTest::mouseClick(w->PButAllocate, Qt::LeftButton);
    EXPECT_EQ(w->vhl->WcUnallocatedWeapons(), 0);

    // Armor: two tons, all 32 points placed.
    w->SSTab1->setCurrentIndex(2);
    // Four steps up give the two tons that LArmorTonnage shows after reopening. At 32 points that
    // is 16 points per ton.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(w->scrlArmorTonnage->upButton(), Qt::LeftButton);
    EXPECT_EQ(w->LTotalPoints->text(), QStringLiteral("32"));
    // Only locations 0, 1 and 3 are typed, 14+6+6 = 26 points. Remaining 0 and RightArmor 6 read
    // back mean the last 6 points sit in location 2 without being typed.
    typeInto(w, w->TArmorLoc[0], QStringLiteral("14"));
    typeInto(w, w->TArmorLoc[1], QStringLiteral("6"));
    typeInto(w, w->TArmorLoc[3], QStringLiteral("6"));
    EXPECT_EQ(w->LRemainingPoints->text(), QStringLiteral("0"));

    QTest::mouseClick(w->PButSave, Qt::LeftButton);
    // Any message shown during Save fails the test, with the texts printed one per line.
    EXPECT_TRUE(messages().isEmpty()) << qPrintable(messages().join(QLatin1Char('\n')));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Roadmarcher"));
    EXPECT_EQ(w->wSaved, kTrue);

    // The file holds it: read it back from disk.
    ASSERT_TRUE(zOpenDatabase(path));
    ASSERT_EQ(gVehicles[0].Name, QStringLiteral("Roadmarcher"));
    const Vehicle& s = gVehicles[0];
    EXPECT_EQ(s.Tonnage, 40);
    EXPECT_EQ(s.CruiseSpeed, 5);
    EXPECT_EQ(s.EngineType, 1);
    EXPECT_EQ(s.FrontArmor, 14);
    EXPECT_EQ(s.LeftArmor, 6);
    EXPECT_EQ(s.RightArmor, 6);
    EXPECT_EQ(s.RearArmor, 6);
    EXPECT_EQ(s.ArmorAllocated, 32);
    EXPECT_EQ(s.WeaponCount(), 3);
    EXPECT_EQ(s.WcUnallocatedWeapons(), 0);
    // Compared with the editor's own total rather than a fixed number.
    EXPECT_EQ(s.TotalTonnage, w->vhl->TotalTonnage);

    // Open Vehicle shows it again with the same values, saved.
    delete w;
    onNextModal([this](QWidget*) {
        QTreeWidget* list = commands->vehicleList().lvVHLs();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // Clicks the centre of the only row, as a user would, so the list's own selection handling
        // runs before Open.
        const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseClick(commands->vehicleList().PButOpen(), Qt::LeftButton);
    });
    main->command(QStringLiteral("mnuVhlOpen"))->trigger();
    frmVhl* again = lastEditor();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Roadmarcher"));
    EXPECT_EQ(again->wSaved, kTrue);
    EXPECT_EQ(again->TTonnage->text(), QStringLiteral("40"));
    EXPECT_EQ(again->TCruise->text(), QStringLiteral("5"));
    EXPECT_EQ(again->cmboEngType->currentText(), QStringLiteral("Fusion"));
    EXPECT_EQ(again->TArmorLoc[0]->text(), QStringLiteral("14"));
    EXPECT_EQ(again->TArmorLoc[2]->text(), QStringLiteral("6"));
    EXPECT_EQ(again->LArmorTonnage->text(), QStringLiteral("2"));
    QStringList locations;
    for (int i = 0; i < again->tvSelEQ->topLevelItemCount(); ++i)
        locations << again->tvSelEQ->topLevelItem(i)->text(0);
    // The selected-equipment tree lists its locations in this order after reopening.
    EXPECT_EQ(locations, (QStringList{"Front", "Rear", "Body"}));
    // Closing an unchanged window asks nothing.
    EXPECT_TRUE(again->close());
    EXPECT_TRUE(messages().isEmpty());
}

// Two vehicles with the same name are created in turn. The first saves without any question. The
// second is asked Overwrite?, answers No, and keeps its " *".
TEST_F(MainWindowRoad, ADeclinedOverwriteLeavesTheFileAndTheWindowUnsaved)
{
    for (int round = 0; round < 2; ++round) {
        frmVhl* w = newVehicle(QStringLiteral("Twin"));
        ASSERT_NE(w, nullptr);
        // The answer list is reset each round. The shown list is not cleared, so a size of 1 in
        // round 1 proves round 0 asked nothing.
        prompts.fake.answers = {UserPrompt::Answer::No};
        QTest::mouseClick(w->PButSave, Qt::LeftButton);
        if (round == 0) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Twin"));
        } else {
            ASSERT_EQ(prompts.fake.shown.size(), 1u);
            EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Overwrite?"));
            // atStake marks a question whose Yes replaces stored data.
            EXPECT_TRUE(prompts.fake.shown[0].atStake) << "Yes replaces the stored vehicle";
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Twin *"));
        }
    }
}

// Another program deleted the vehicle this editor saved: Save asks before
// storing it again, and No stores nothing and keeps the window open and
// unsaved, also when the question comes from closing the window.
TEST_F(MainWindowRoad, AVehicleAnotherProgramDeletedIsSavedAgainOnlyWhenTheUserAgrees)
{
    // QPointer becomes null if closing deletes the window, which isNull() checks below.
    QPointer<frmVhl> w = newSavedVehicle(QStringLiteral("Alpha"));
    ASSERT_NE(w, nullptr);

    UnitList<Vehicle> theirVehicles;
    UnitList<Fighter> theirFighters;
    QString theirPath;
    // A second database object with its own lists and path opens the same file, separately from
    // the globals the editor uses.
    KorvathDatabase other(theirVehicles, theirFighters, theirPath);
    ASSERT_TRUE(other.open(path));
    // The removal asks for confirmation, answered Yes. The shown prompts are then cleared so later
    // counts see only the editor's questions.
    prompts.fake.answers = {UserPrompt::Answer::Yes};
    ASSERT_TRUE(other.remove<Vehicle>(0));
    prompts.fake.shown.clear();

    const QString question =
        QStringLiteral("The vehicle named Alpha was deleted by another program since you opened it. Save it again?");
    // Changes the design so that Save has something to store.
    typeInto(w, w->TTonnage, QStringLiteral("40"));
    prompts.fake.answers = {UserPrompt::Answer::No};
    QTest::mouseClick(w->PButSave, Qt::LeftButton);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Save again?"));
    EXPECT_EQ(prompts.fake.shown[0].text, question);
    EXPECT_TRUE(prompts.fake.shown[0].atStake);
    EXPECT_FALSE(w->isSaved());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Alpha *"));

    // Closing: "Save?" Yes, then No to storing it again: the window stays.
    prompts.fake.shown.clear();
    // Answers are used in order: Yes to the close's "Save?", then No to storing the vehicle again.
    prompts.fake.answers = {UserPrompt::Answer::Yes, UserPrompt::Answer::No};
    EXPECT_FALSE(w->close());
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[1].text, question);
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    // Re-reads the file through the second database to confirm that slot 0 stayed empty.
    ASSERT_TRUE(other.open(path));
    EXPECT_TRUE(theirVehicles.isBlank(0)) << "nothing stored";

    prompts.fake.shown.clear();
    prompts.fake.answers = {UserPrompt::Answer::Yes};
    QTest::mouseClick(w->PButSave, Qt::LeftButton);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, question);
    EXPECT_TRUE(w->isSaved());
    ASSERT_TRUE(other.open(path));
    ASSERT_EQ(theirVehicles.count(), 1);
    EXPECT_EQ(theirVehicles[0].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(theirVehicles[0].Tonnage, 40);
}

// A save the file or the disk refuses changes nothing and is told as a
// refusal, never as the problem report: a database the user made
// read-only, a full disk, a disk that reports an error. The message names
// the file and why, the file keeps its bytes, the design stays unsaved
// (its editor keeps the "*") and the log has one line saying the same.
TEST_F(MainWindowRoad, ASaveTheFileOrDiskRefusesIsToldAsARefusal)
{
    // Each case makes Save fail in a different way and checks the warning text, the file bytes,
    // the editor's unsaved state and the log line.
    frmVhl* w = newSavedVehicle(QStringLiteral("Kept"));
    ASSERT_NE(w, nullptr);
    const ScopedLog log;
    struct Case {
        const char* what;
        bool readOnly;
        // The returned pointer keeps a fault object alive. The read-only case returns an empty
        // pointer because file permissions produce that fault.
        std::function<std::shared_ptr<void>()> fault;
        const char* why;
    } cases[] = {
        {"a database you made read-only", true, [] { return std::shared_ptr<void>(); }, "the file is read-only for you"},
        {"a full disk", false, [] { return std::make_shared<ScopedFullDisk>(0); }, "the disk is full"},
        {"a disk error", false, [] { return std::make_shared<ScopedDiskError>(); }, "the disk reported an error"},
    };
    // %1 takes each case's why. The same sentence is expected both in the warning and after
    // "zSaveDatabase refused: " in the log.
    const QString told = QStringLiteral("'road.krd' cannot be saved in '") + QDir::toNativeSeparators(dir.path())
        + QStringLiteral("': %1. Nothing was saved; the file is as it was.");
    // Tonnage goes 25, 26, 27, so each case changes the design and the window is unsaved before
    // Save.
    int typed = 25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file's bytes before the save, compared afterwards to show nothing was written.
        const QByteArray before = file.readAll();
        file.close();
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        // Deleting the log file leaves only this case's lines in log.text().
        QFile::remove(log.path());
        typeInto(w, w->TTonnage, QString::number(typed++));
        ASSERT_FALSE(w->isSaved());
        prompts.fake.shown.clear();
        {
            // The fault lives only inside these braces, so it covers exactly the Save click.
            const std::shared_ptr<void> fault = c.fault();
            QTest::mouseClick(w->PButSave, Qt::LeftButton);
        }
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        // Prints each refusal so the wording can be read in the test output.
        std::cout << "[ message  ] " << c.what << ": " << prompts.fake.shown[0].title.toStdString() << ": "
                  << prompts.fake.shown[0].text.toStdString() << std::endl;
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Not saved"));
        EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Warning);
        EXPECT_EQ(prompts.fake.shown[0].text, told.arg(QString::fromUtf8(c.why)));
        EXPECT_FALSE(w->isSaved());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Kept *"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        const QString logged = log.text();
        EXPECT_TRUE(logged.contains(QStringLiteral("zSaveDatabase refused: ") + told.arg(QString::fromUtf8(c.why))))
            << logged.toStdString();
        // The problem-report wording must not appear for a refusal.
        EXPECT_FALSE(logged.contains(QStringLiteral("may now be unstable"))) << logged.toStdString();
        // Gives the owner write access back after every case, so the next case starts from a
        // writable file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

} // namespace
